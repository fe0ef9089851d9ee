/*
 * Keeps a journal entry's four attachment slots, their thumbnails and one shared image window.
 * Load copies the stored attachments into the fixed slot array and then fetches their bodies.
 * Thumbnails and IndexOf identify a slot by the address of its element in that array; copying is
 * deleted, so those addresses stay fixed for the object's life. Position ranks the used slots by
 * FileOrder, and OpenPosition and StepImage go from positions back to slots through SlotAt.
 */
#include "views/planning/AttachmentSlots.h"

#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "views/planning/ImageViewer.h"

CAttachmentSlots::CAttachmentSlots(QWidget* parent, bool editable, bool focusBorder)
    : m_parent(parent), m_editable(editable), m_focusBorder(focusBorder)
{
}

CAttachmentSlots::~CAttachmentSlots()
{
    CloseImageWindow();
}

int CAttachmentSlots::IndexOf(const CPlogFile* file) const
{
    for (int i = 0; i < kSlotCount; ++i) {
        // Compares addresses, so only a pointer into this object's slots matches; a copy of a slot
        // gives -1.
        if (&m_slots[size_t(i)] == file)
            return i;
    }
    return -1;
}

void CAttachmentSlots::Clear()
{
    // Thumbnails go first, since each one points at a slot that is about to be reset.
    DestroyThumbs();
    for (CPlogFile& slot : m_slots)
        slot = CPlogFile();
}

int CAttachmentSlots::Load(const CBaseData* plog, int* unreadable)
{
    if (unreadable)
        *unreadable = 0;
    // A missing document or record, or a record without a GUID key, returns 0 with the slots
    // untouched.
    if (!theDoc || !plog || plog->GetGUIDKey().isEmpty())
        return 0;
    CRecordPtrList files;
    if (theDoc->GetFileDataInfo(plog, files) != 0)
        return 0;
    int i = 0;
    // Only DT_PLOGFILE records are taken, in list order and at most four; other records are
    // skipped without using a slot.
    for (RecordPos pos = files.GetHeadPosition(); pos && i < kSlotCount;) {
        CBaseData* record = files.GetNext(pos);
        if (record && record->GetDataType() == DT_PLOGFILE)
            m_slots[size_t(i++)] = *static_cast<CPlogFile*>(record);
    }
    // Bodies are read in a second call on copies of the filled slots, and each stream is copied
    // back in order, so the k-th returned file feeds slot k.
    if (i > 0 && !m_slots[0].GetGUIDKey().isEmpty()) {
        CRecordPtrList bodies;
        for (int k = 0; k < i; ++k)
            bodies.AddTail(new CPlogFile(m_slots[size_t(k)]));
        theDoc->GetPlogFiles(const_cast<CBaseData*>(plog), bodies);
        int k = 0;
        for (RecordPos pos = bodies.GetHeadPosition(); pos && k < i; ++k)
            m_slots[size_t(k)].FileStream = static_cast<CPlogFile*>(bodies.GetNext(pos))->FileStream;
    }
    if (unreadable) {
        for (int k = 0; k < i; ++k) {
            const CPlogFile& f = m_slots[size_t(k)];
            if (!f.HasContent() && !(f.GetStorageState() & 1))
                ++*unreadable;
        }
    }
    // Returns 1 even when the record has no attachments.
    return 1;
}

int CAttachmentSlots::Position(int slot) const
{
    const int order = m_slots[size_t(slot)].FileOrder;
    // Example: FileOrder 5, -1, 2, 9 in slots 0-3 gives positions 1, -1, 0, 2. Equal orders share
    // a position, and SlotAt then returns the lower slot.
    if (order == -1)
        return -1;
    int position = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        const int other = m_slots[size_t(i)].FileOrder;
        if (i != slot && other != -1 && other < order)
            ++position;
    }
    return position;
}

int CAttachmentSlots::SlotAt(int position) const
{
    if (position < 0)
        return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        if (Position(i) == position)
            return i;
    }
    return -1;
}

int CAttachmentSlots::LastPosition() const
{
    // In the example above the last position is 2, while HighestOrder gives 9.
    int last = -1;
    for (int i = 0; i < kSlotCount; ++i)
        last = qMax(last, Position(i));
    return last;
}

int CAttachmentSlots::HighestOrder() const
{
    int highest = -1;
    for (const CPlogFile& slot : m_slots)
        highest = qMax(highest, slot.FileOrder);
    return highest;
}

CImageViewer* CAttachmentSlots::ThumbOf(int slot) const
{
    for (CImageViewer* thumb : m_thumbs) {
        if (thumb->GetFile() == &m_slots[size_t(slot)])
            return thumb;
    }
    return nullptr;
}

CImageViewer* CAttachmentSlots::ThumbById(UINT id) const
{
    for (CImageViewer* thumb : m_thumbs) {
        if (thumb->GetDlgCtrlID() == id)
            return thumb;
    }
    return nullptr;
}

int CAttachmentSlots::SlotOfThumb(const CImageViewer* thumb) const
{
    return thumb ? IndexOf(thumb->GetFile()) : -1;
}

bool CAttachmentSlots::AnyShown() const
{
    for (const CPlogFile& slot : m_slots) {
        if (slot.State != CPlogFile::StateNone && slot.State != CPlogFile::StateReplaced
            && slot.State != CPlogFile::StateHidden)
            return true;
    }
    return false;
}

bool CAttachmentSlots::ShowThumb(int slot)
{
    CPlogFile* file = &m_slots[size_t(slot)];
    // An existing thumbnail for the slot is reused and only reloaded.
    if (CImageViewer* thumb = ThumbOf(slot))
        return thumb->SetFile(file, FALSE) != 0;
    // Takes the first free id from IDC_THUMBNAIL_FIRST: with that id and the one two above it in
    // use, the new thumbnail takes the id between them.
    UINT id = IDC_THUMBNAIL_FIRST;
    while (ThumbById(id))
        ++id;
    auto* thumb = new CImageViewer(m_parent, id);
    thumb->hide();
    thumb->resize(kThumbSize, kThumbSize);
    thumb->SetEditable(m_editable);
    thumb->SetFocusBorder(m_focusBorder);
    // A thumbnail that cannot load is deleted and never enters m_thumbs.
    if (!thumb->SetFile(file, FALSE)) {
        delete thumb;
        return false;
    }
    m_thumbs.push_back(thumb);
    return true;
}

void CAttachmentSlots::DestroyThumb(CImageViewer* thumb)
{
    const auto it = std::find(m_thumbs.begin(), m_thumbs.end(), thumb);
    // Pointers not held here are ignored.
    if (it == m_thumbs.end())
        return;
    m_thumbs.erase(it);
    thumb->Clear();
    delete thumb;
}

void CAttachmentSlots::DestroyThumbs()
{
    for (CImageViewer* thumb : m_thumbs)
        delete thumb;
    m_thumbs.clear();
}

int CAttachmentSlots::OpenPosition(int position, BOOL forceShell, BOOL fallback)
{
    const int slot = SlotAt(position);
    // Returns 0 when no used slot has that position.
    if (slot < 0)
        return 0;
    return m_slots[size_t(slot)].Open(&m_imageWindow, m_parent, forceShell, fallback);
}

void CAttachmentSlots::StepImage(const CPlogFile* from, bool forward)
{
    // qMax keeps Position from indexing with -1; the check below then returns for a file that is
    // not in the slots.
    const int start = Position(qMax(0, IndexOf(from)));
    if (IndexOf(from) < 0 || start < 0)
        return;
    int position = start;
    // Bounded at eight steps. Forward wraps after position 3, and backward wraps from 0 to the
    // last used position. Empty positions and non-pictures (negative image type) are passed over.
    for (int guard = 0; guard < kSlotCount * 2; ++guard) {
        if (forward)
            position = position >= 3 ? 0 : position + 1;
        else
            position = position < 1 ? LastPosition() : position - 1;
        if (position == start)
            return;
        const int slot = SlotAt(position);
        if (slot >= 0 && m_slots[size_t(slot)].GetImageType() >= 0) {
            m_slots[size_t(slot)].Open(&m_imageWindow, m_parent, FALSE, FALSE);
            return;
        }
    }
}

void CAttachmentSlots::CloseImageWindow()
{
    // The QPointer is null once the window has gone, so a window that is already closed is not
    // closed again.
    if (m_imageWindow)
        m_imageWindow->close();
}
