#pragma once
// The entry dialog of one journal entry: its date, group and text, and up to
// four attached files taken from a picker or dropped from the file manager
// (dropping one file on a thumbnail replaces it). The caller stores the
// record on IDOK and then calls SaveAttachedFiles, which stores the slots
// under the record's key.
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "dialogs/TextRecordDlg.h"
#include "platform/OleDateTime.h"
#include "ui/ShellHooks.h"
#include "views/planning/AttachmentSlots.h"

class CContentEdit;
class CGroupBox;
class CImageRgnButton;
class CImageViewer;
class CPlog;
class CPlogGroup;
class CQDDateTimeCtrl;
class QComboBox;
class QLabel;

class CAddHistoryDlg : public CTextRecordDlg, public IPlogEntryDlg
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 329;
    static constexpr int kMinHeight = 330;
    static constexpr int kMaxDroppedFiles = 4;

    CAddHistoryDlg(QWidget* parent, BOOL newRecord);
    ~CAddHistoryDlg() override;

    // IPlogEntryDlg
    void SetPlog(CBaseData* plog) override;
    void SetDate(const COleDateTime& date) override { m_date = date; }
    void SetGroupName(const QString& name) override { m_groupName = name; }
    int DoModal() override { return exec(); }
    void SaveAttachedFiles() override;

    // Attaches the file at path; with a point inside a thumbnail (dialog
    // coordinates) it replaces that thumbnail's file.
    void AddFile(const QString& path, const QPoint& point = QPoint());
    // Removes the current thumbnail's attachment with state 5, 11 or 12.
    void RemoveCurrent(int state);

    CAttachmentSlots& Slots() { return m_slots; }
    QComboBox* GroupBox() const { return m_group; }
    CContentEdit* TextBox() const { return m_text; }
    CQDDateTimeCtrl* DatePicker() const { return m_picker; }
    CImageViewer* CurrentThumb() const;
    void SetCurrentThumb(UINT id) { m_currentThumbId = id; }

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCommand(UINT id, UINT code) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadGroups();
    void LoadAttachments();
    void Layout();
    void ExportCurrent();
    QString ChooseFile();
    // The storage mode of the attachment setting (a missing or 0 value is 1).
    void ReadStorageMode();

    CPlog* m_plog = nullptr;
    QString m_groupName;
    // The group shown for an entry stored without one ("" otherwise).
    QString m_shownForNoGroup;
    COleDateTime m_date;
    int m_storageMode = 1;
    UINT m_currentThumbId = 0;
    bool m_layingOut = false;

    QLabel* m_dateLabel;
    QLabel* m_groupLabel;
    QLabel* m_textLabel;
    CQDDateTimeCtrl* m_picker;
    QComboBox* m_group;
    CContentEdit* m_text;
    CGroupBox* m_frame;
    CImageRgnButton* m_import;
    CImageRgnButton* m_export;
    CImageRgnButton* m_delete;
    std::vector<std::unique_ptr<CPlogGroup>> m_groups;
    CAttachmentSlots m_slots;
};
