#pragma once
// The four attachment slots of a journal entry and their thumbnails, as the
// daily-record pane and the entry dialog hold them: loading the slots from
// the store, the position of a slot (its rank by FileOrder among the used
// slots), one thumbnail per shown slot with the first free control id from
// 7057, opening by position and stepping through the pictures.
#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

#include "data/PlogFile.h"

class CBaseData;
class CImageViewer;

class CAttachmentSlots
{
public:
    static constexpr int kSlotCount = 4;
    static constexpr int kThumbSize = 90;

    // Thumbnails are children of parent; editable ones offer replace and
    // delete in their menu.
    CAttachmentSlots(QWidget* parent, bool editable, bool focusBorder);
    ~CAttachmentSlots();
    CAttachmentSlots(const CAttachmentSlots&) = delete;
    CAttachmentSlots& operator=(const CAttachmentSlots&) = delete;

    CPlogFile& Slot(int index) { return m_slots[size_t(index)]; }
    const CPlogFile& Slot(int index) const { return m_slots[size_t(index)]; }
    // The slot a file object is, or -1.
    int IndexOf(const CPlogFile* file) const;

    // Empties every slot and destroys every thumbnail.
    void Clear();
    // Fills the slots with the record's stored attachments and their bodies.
    // 0 when nothing could be read. unreadable counts the attachments whose
    // bytes are neither held nor at their path.
    int Load(const CBaseData* plog, int* unreadable = nullptr);

    // The rank of the slot among the used slots by FileOrder; -1 for an empty
    // slot.
    int Position(int slot) const;
    // The slot at a position, or -1.
    int SlotAt(int position) const;
    // The highest position in use, -1 when none.
    int LastPosition() const;
    // The highest FileOrder of the slots, -1 when none.
    int HighestOrder() const;

    // The thumbnail showing the slot is reloaded, or a new one made (hidden;
    // the holder lays it out). False when it could not load.
    bool ShowThumb(int slot);
    void DestroyThumb(CImageViewer* thumb);
    void DestroyThumbs();
    const std::vector<CImageViewer*>& Thumbs() const { return m_thumbs; }
    CImageViewer* ThumbOf(int slot) const;
    CImageViewer* ThumbById(UINT id) const;
    // The slot a thumbnail shows, or -1.
    int SlotOfThumb(const CImageViewer* thumb) const;
    bool AnyShown() const;

    // Opens the slot at the position (the holder's image window is shared).
    int OpenPosition(int position, BOOL forceShell, BOOL fallback);
    // The next (or previous) picture from the attachment's position, opened
    // in the image window; nothing when the search comes back to the start.
    void StepImage(const CPlogFile* from, bool forward);
    QPointer<QWidget>& ImageWindow() { return m_imageWindow; }
    // Closes the image window (it deletes itself).
    void CloseImageWindow();

private:
    QWidget* m_parent;
    bool m_editable;
    bool m_focusBorder;
    std::array<CPlogFile, kSlotCount> m_slots;
    std::vector<CImageViewer*> m_thumbs;
    QPointer<QWidget> m_imageWindow;
};
