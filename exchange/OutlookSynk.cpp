/*
 * Converts the items of an item source's four default folders into plain import records. The four
 * Take functions share Take, each passing a Kind that holds its folder, item type, message and log
 * texts. Take walks a folder item by item, skips items of other kinds and passes each item to the
 * matching FromItem overload, appending the non-null results. Any failure logs, shows the kind's
 * message over the message parent and ends the read with 0, leaving records appended earlier in
 * place.
 */
#include "exchange/OutlookSynk.h"

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

#include <type_traits>

// What differs between the four reads.
struct COutlookSynk::Kind {
    const char* function;
    int folder;
    int itemType;
    int messageId;
    const char* noFolderLog;
    const char* wrongTypeLog;
};

namespace {

// Country, state, city and street in one text, "(null)" parts removed.
QString JoinAddress(const QString& country, const QString& state, const QString& city, const QString& street)
{
    // Parts are joined with single spaces before "(null)" is removed, so only outer spaces are
    // trimmed: ("A", "(null)", "C", "D") gives "A  C D" with two inner spaces.
    QString text = country + u' ' + state + u' ' + city + u' ' + street;
    text.remove(QStringLiteral("(null)"));
    return text.trimmed();
}

} // namespace

COutlookSynk::COutlookSynk(IOutlookItemSource& source, QObject* messageParent)
    : m_source(source), m_parent(messageParent)
{
}

COutlookSynk::~COutlookSynk() = default;

std::unique_ptr<COutlookAppointment> COutlookSynk::FromItem(const OutlookAppointmentItem& item)
{
    if (item.Subject == QLatin1String("NOTITLE"))
        return nullptr;
    auto record = std::make_unique<COutlookAppointment>();
    record->CreationTime = item.CreationTime;
    record->LastModificationTime = item.LastModificationTime;
    record->Subject = item.Subject;
    record->Body = item.Body;
    record->AllDay = item.AllDayEvent ? 1 : 0;
    record->Start = item.Start;
    // Duration / 1440 counts whole days, and the end is set to the last second of the last day.
    // For example, 1440 gives 1 day, reduced to 0, so the event ends on its start day at 23:59:59;
    // 2880 ends on the next day.
    if (record->AllDay) {
        int days = item.Duration / 1440;
        if (days > 0)
            --days;
        record->End = MakeDateTime(AddDays(item.Start, days), 23, 59, 59);
    } else {
        record->End = item.End;
    }
    record->ReminderSet = item.ReminderSet ? 1 : 0;
    record->ReminderMinutes = item.ReminderMinutesBeforeStart;
    record->IsRecurring = item.IsRecurring;
    if (record->IsRecurring == 0)
        return record;
    const OutlookRecurrencePattern& p = item.Pattern;
    record->RecurrenceType = short(p.RecurrenceType);
    // For recurrence types 5 and 6 the interval is divided by 12 as unsigned: 24 becomes 2, 13
    // becomes 1.
    record->Interval = p.RecurrenceType == 5 || p.RecurrenceType == 6 ? int(unsigned(p.Interval) / 12u) : p.Interval;
    record->HasEndDate = p.NoEndDate == 0 ? 1 : 0;
    record->PatternStartDate = p.PatternStartDate;
    if (record->HasEndDate)
        record->PatternEndDate = p.PatternEndDate;
    // The weekday mask is copied only for type 1 and the instance only for types 3 and 6; other
    // types leave them at their defaults.
    if (p.RecurrenceType == 1)
        record->DayOfWeekMask = short(p.DayOfWeekMask);
    if (p.RecurrenceType == 3 || p.RecurrenceType == 6)
        record->Instance = p.Instance;
    return record;
}

std::unique_ptr<COutlookTask> COutlookSynk::FromItem(const OutlookTaskItem& item)
{
    auto record = std::make_unique<COutlookTask>();
    record->CreationTime = item.CreationTime;
    record->LastModificationTime = item.LastModificationTime;
    const QString body = item.Body.trimmed();
    // The body is trimmed first, so a body of only blanks gives the subject alone; otherwise the
    // subject and trimmed body are joined by CR LF.
    record->Text = body.isEmpty() ? item.Subject : item.Subject + QStringLiteral("\r\n") + body;
    return record;
}

std::unique_ptr<COutlookMemo> COutlookSynk::FromItem(const OutlookNoteItem& item)
{
    // Only an empty body drops the note; a body of blanks alone still makes a record.
    if (item.Body.isEmpty())
        return nullptr;
    auto record = std::make_unique<COutlookMemo>();
    record->CreationTime = item.CreationTime;
    record->Body = item.Body;
    record->LastModificationTime = item.LastModificationTime;
    return record;
}

std::unique_ptr<COutlookAddress> COutlookSynk::FromItem(const OutlookContactItem& item)
{
    auto record = std::make_unique<COutlookAddress>();
    COutlookAddress& r = *record;
    r.CreationTime = item.CreationTime;
    r.LastModificationTime = item.LastModificationTime;
    r.FullName = item.FullName;
    r.NickName = item.NickName;
    // The first of the three addresses that is not blank wins; the third is taken untrimmed and
    // may be empty.
    r.Email = item.Email1Address.trimmed();
    if (r.Email.isEmpty())
        r.Email = item.Email2Address.trimmed();
    if (r.Email.isEmpty())
        r.Email = item.Email3Address;
    r.Category = item.Categories;
    r.CompanyName = item.CompanyName;
    r.Department = item.Department;
    r.JobTitle = item.JobTitle;
    r.HomePostalCode = item.HomeAddressPostalCode;
    r.HomeAddress = JoinAddress(item.HomeAddressCountry, item.HomeAddressState, item.HomeAddressCity,
                                item.HomeAddressStreet);
    r.BusinessPostalCode = item.BusinessAddressPostalCode;
    r.BusinessAddress = JoinAddress(item.BusinessAddressCountry, item.BusinessAddressState, item.BusinessAddressCity,
                                    item.BusinessAddressStreet);
    r.Solar = 1;
    r.BirthYear = QString::number(item.Birthday.GetYear());
    // A birthday year of 4400 or later clears the year and leaves month and day empty; otherwise
    // all three are kept as text.
    if (r.BirthYear.toInt() >= 4400) {
        r.BirthYear.clear();
    } else {
        r.BirthMonth = QString::number(item.Birthday.GetMonth());
        r.BirthDay = QString::number(item.Birthday.GetDay());
    }
    r.WebPage = item.WebPage;
    r.Body = item.Body;
    r.MobilePhone = item.MobileTelephoneNumber;
    r.BusinessPhone = item.BusinessTelephoneNumber;
    r.HomePhone = item.HomeTelephoneNumber;
    r.Fax = item.BusinessFaxNumber.isEmpty() ? item.HomeFaxNumber : item.BusinessFaxNumber;
    // Only the first category of a comma-separated list is kept, so "A,B" becomes "A"; no category
    // gives string table text 10222.
    if (r.Category.isEmpty())
        r.Category = StringTableText(10222);
    else if (const qsizetype comma = r.Category.indexOf(u','); comma >= 0)
        r.Category = r.Category.left(comma);
    r.WebPage.remove(u'<');
    r.WebPage.remove(u'>');
    return record;
}

void COutlookSynk::Fail(const Kind& kind, int line, const char* logText)
{
    // A null logText skips the log line, as after a read error that was already logged in detail.
    if (logText)
        theLog.Log(kind.function, line, 2, "%s", logText);
    // m_parent is a QPointer, so a deleted parent yields null here.
    CUserPrompt::Current().ShowMessage(kind.messageId, CUserPrompt::LayoutOk, m_parent.data());
}

template <typename Item, typename Record>
int COutlookSynk::Take(const Kind& kind, OutlookList<Record>& list)
{
    theLog.Log(kind.function, __LINE__, 1, "%s", "");
    std::unique_ptr<IOutlookFolder> folder = m_source.GetDefaultFolder(kind.folder);
    if (!folder) {
        Fail(kind, __LINE__, kind.noFolderLog);
        return 0;
    }
    // A folder whose default item type differs from the kind's is refused as a whole.
    if (folder->DefaultItemType() != kind.itemType) {
        Fail(kind, __LINE__, kind.wrongTypeLog);
        return 0;
    }
    // Set only after an appointment is read, so on a failure it holds the last appointment read
    // successfully, not the one that failed.
    QString subject; // of the appointment being read, for the error report
    OutlookItem item;
    for (IOutlookFolder::WalkResult r = folder->GetFirst(item); r != IOutlookFolder::End; r = folder->GetNext(item)) {
        if (r == IOutlookFolder::Failed) {
            const OutlookReadError error = folder->LastError();
            theLog.LogComError(kind.function, __LINE__, error.message, error.description, error.source);
            if (kind.itemType == olAppointmentItem)
                theLog.LogW(kind.function, __LINE__, 3, QStringLiteral("Error Data Subject [%1]").arg(subject));
            Fail(kind, __LINE__, nullptr);
            return 0;
        }
        // An item of another kind (a contact group) is passed over.
        const Item* data = std::get_if<Item>(&item.data);
        // Both the item's kind and the variant's held type must match; a mismatch on either is
        // passed over, not treated as a failure.
        if (item.kind != kind.itemType || !data)
            continue;
        if constexpr (std::is_same_v<Item, OutlookAppointmentItem>)
            subject = data->Subject;
        // The FromItem overload is picked by Item; a null result, meaning a dropped item, is not
        // appended.
        if (std::unique_ptr<Record> record = FromItem(*data))
            list.push_back(std::move(record));
    }
    // Reached only after GetFirst or GetNext reported End; an empty folder also gives 1.
    return 1;
}

int COutlookSynk::TakeAppointment(OutlookList<COutlookAppointment>* list)
{
    static const Kind kind{"COutlookSynk::TakeAppointment", olFolderCalendar, olAppointmentItem, 10124,
                           "Taek Outlook Schedule Fail", "Taek Outlook Schedule Fail"};
    // The Kind is built once; a null list sends the records to this object's own appointment list.
    return Take<OutlookAppointmentItem>(kind, list ? *list : m_appointments);
}

int COutlookSynk::TakeTask(OutlookList<COutlookTask>* list)
{
    static const Kind kind{"COutlookSynk::TakeTask", olFolderTasks, olTaskItem, 10123, "Taek Outlook Task Fail",
                           "Taek Outlook Task Fail"};
    return Take<OutlookTaskItem>(kind, list ? *list : m_tasks);
}

int COutlookSynk::TakeNote(OutlookList<COutlookMemo>* list)
{
    // Unlike the other kinds, a missing notes folder and a notes folder of the wrong type log
    // different texts.
    static const Kind kind{"COutlookSynk::TakeNote", olFolderNotes, olNoteItem, 10098, "Outlook Dont Import",
                           "Taek Outlook Memo Fail"};
    return Take<OutlookNoteItem>(kind, list ? *list : m_memos);
}

int COutlookSynk::TakeAddress(OutlookList<COutlookAddress>* list)
{
    static const Kind kind{"COutlookSynk::TakeAddress", olFolderContacts, olContactItem, 10125,
                           "Taek Outlook Address Fail", "Taek Outlook Address Fail"};
    return Take<OutlookContactItem>(kind, list ? *list : m_addresses);
}
