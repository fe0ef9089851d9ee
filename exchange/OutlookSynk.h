#pragma once
// Reads the four default folders of an Outlook item source (calendar, tasks,
// notes, contacts), one way only, into the import's plain records. Each
// Take reads one folder to its end and appends one record per accepted item;
// a failure is shown (the kind's message) and logged, and the Take answers
// 0, keeping the records appended before it.
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "exchange/OutlookAddress.h"
#include "exchange/OutlookAppointment.h"
#include "exchange/OutlookItemSource.h"
#include "exchange/OutlookMemo.h"
#include "exchange/OutlookTask.h"

template <typename T>
using OutlookList = std::vector<std::unique_ptr<T>>;

class COutlookSynk
{
public:
    // Messages are shown over messageParent (null: the main window).
    explicit COutlookSynk(IOutlookItemSource& source, QObject* messageParent = nullptr);
    virtual ~COutlookSynk();
    COutlookSynk(const COutlookSynk&) = delete;
    COutlookSynk& operator=(const COutlookSynk&) = delete;

    // Each appends to list, or to the object's own list when it is null.
    // 1 when the folder was read to its end, 0 on a failure.
    int TakeAppointment(OutlookList<COutlookAppointment>* list = nullptr);
    int TakeTask(OutlookList<COutlookTask>* list = nullptr);
    int TakeNote(OutlookList<COutlookMemo>* list = nullptr);
    int TakeAddress(OutlookList<COutlookAddress>* list = nullptr);

    OutlookList<COutlookAppointment>& GetAppointmentList() { return m_appointments; }
    OutlookList<COutlookTask>& GetTaskList() { return m_tasks; }
    OutlookList<COutlookMemo>& GetMemoList() { return m_memos; }
    OutlookList<COutlookAddress>& GetAddressList() { return m_addresses; }

    // The conversions of one item, as each Take applies them; null when the
    // item is dropped (an appointment titled "NOTITLE", an empty note).
    static std::unique_ptr<COutlookAppointment> FromItem(const OutlookAppointmentItem& item);
    static std::unique_ptr<COutlookTask> FromItem(const OutlookTaskItem& item);
    static std::unique_ptr<COutlookMemo> FromItem(const OutlookNoteItem& item);
    static std::unique_ptr<COutlookAddress> FromItem(const OutlookContactItem& item);

private:
    struct Kind;
    template <typename Item, typename Record>
    int Take(const Kind& kind, OutlookList<Record>& list);
    void Fail(const Kind& kind, int line, const char* logText);

    IOutlookItemSource& m_source;
    QPointer<QObject> m_parent;
    OutlookList<COutlookAppointment> m_appointments;
    OutlookList<COutlookTask> m_tasks;
    OutlookList<COutlookMemo> m_memos;
    OutlookList<COutlookAddress> m_addresses;
};
