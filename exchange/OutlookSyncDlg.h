#pragma once
// The Outlook import: four boxes choose what to take (appointments, tasks,
// notes, contacts) from the files the user exported from Outlook. OK asks
// for the files, reads the chosen kinds, converts every item into a planner
// record and keeps those not yet stored in four lists; the frame's import
// command stores them once the dialog closed with OK.
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/RecordPtrList.h"
#include "ui/QDDialog.h"
#include "ui/ShellHooks.h"

class CBaseData;
class CImageRgnButton;
class CWaitDlg;
class IOutlookItemSource;
class QCheckBox;

class COutlookSyncDlg : public CQDDialog, public IOutlookSyncDlg
{
    Q_OBJECT
public:
    enum {
        IDD = 159,
        IDC_CHK_SCHEDULE = 1182,
        IDC_CHK_TASK = 1183,
        IDC_CHK_MEMO = 1184,
        IDC_BTN_OK = 1185,
        IDC_BTN_CANCEL = 1186,
        IDC_CHK_ADDRESS = 1187,
    };
    static constexpr int kWidth = 410;
    static constexpr int kHeight = 450;

    // Makes the item source of the chosen paths.
    using SourceFactory = std::function<std::unique_ptr<IOutlookItemSource>(const QStringList& paths)>;

    explicit COutlookSyncDlg(QWidget* parent = nullptr);
    ~COutlookSyncDlg() override;

    // The exported files by default; tests give a scripted source.
    void SetSourceFactory(SourceFactory factory) { m_sourceFactory = std::move(factory); }

    // IOutlookSyncDlg
    int DoModal() override;
    QList<CBaseData*> GetScheduleList() override { return Raw(m_lists[0]); }
    QList<CBaseData*> GetTaskList() override { return Raw(m_lists[1]); }
    QList<CBaseData*> GetMemoList() override { return Raw(m_lists[2]); }
    QList<CBaseData*> GetAddressList() override { return Raw(m_lists[3]); }

    // 1 when a stored record of dataType, or a record kept earlier in this
    // run, equals record by the import's rules; else 0.
    int IsAlreadyStored(const CBaseData* record, int dataType);
    // The stored records of dataType, read once per run into a list the
    // dialog owns; null (after message 10070, once per run) when they cannot
    // be had.
    CRecordPtrList* GetStoredList(int dataType);
    // The text the duplicate test compares: the compared fields of the
    // record, schedule times cut to the minute.
    static QString DuplicateKey(const CBaseData* record);

    QCheckBox* GetCheckBox(int id) const;
    CImageRgnButton* GetOkButton() const { return m_ok; }
    CImageRgnButton* GetCancelButton() const { return m_cancel; }
    // How many wait notices the OK handler has shown so far.
    int GetNoticeCount() const { return m_noticeCount; }

    void OnBnClickedBtnIdcBtnTakeOutlookOk();

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    void DrawSkin(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    static QList<CBaseData*> Raw(const std::vector<std::unique_ptr<CBaseData>>& list);
    void Layout();
    // Reads the chosen kinds; false when a read failed.
    bool ReadChosen(IOutlookItemSource& source, const bool chosen[4]);
    void Keep(std::unique_ptr<CBaseData> record, int kindIndex, int dataType);

    QCheckBox* m_boxes[4] = {};
    CImageRgnButton* m_ok = nullptr;
    CImageRgnButton* m_cancel = nullptr;
    std::vector<std::unique_ptr<CBaseData>> m_lists[4];
    SourceFactory m_sourceFactory;
    std::map<int, CRecordPtrList> m_stored;
    QHash<int, QSet<QString>> m_keys;
    QSet<int> m_storedFailed;
    bool m_storedMessageShown = false;
    int m_noticeCount = 0;
    bool m_laying = false;
};
