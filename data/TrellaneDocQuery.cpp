// The SELECT of each kind under the query conditions (date range, text
// search with paging, group filter), the weekly sheets with their links, the
// counts, and the special reads: attachment lists, overdue tasks, the
// records that replace occurrences, and the carry-over of tasks.
//
// Search texts are bound as '%' || text || '%' with ESCAPE '\' (the text
// comes escaped from CQueryCondition::EscapeSearchText), so a search is
// literal whatever it holds.
#include "data/TrellaneDoc.h"

#include <QSet>

#include <optional>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "common/DateUtil.h"
#include "data/PrimaryTask.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/RecordFactory.h"
#include "data/Schema.h"
#include "data/SpecialChars.h"
#include "data/WLLink.h"
#include "data/WeeklyVellicor.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

// The links of weekly sheets with their roles, under aliases the row reader
// knows ("MGUIDKey" ...).
const QString kLinkSelect = QStringLiteral(
    "Select l.*, r.GUIDKey as MGUIDKey, r.CreateTime as MCreateTime, r.ModifyTime as MModifyTime, "
    "r.Content as MContent, r.IsDelete as MIsDelete From WLLink l Left Join WLRole r On l.RoleGUIDKey=r.GUIDKey");

// The pattern that follows a column: the bound search text anywhere in it.
const QString kLike = QStringLiteral(" Like '%' || ? || '%' ESCAPE '\\'");

const QString kAsc = QStringLiteral(" ASC");
const QString kDesc = QStringLiteral(" DESC");

// The twenty columns of the contact search.
const char* const kAddressSearchColumns[] = {
    "Name", "NickName", "Content", "Company", "Department", "Position", "Email", "HomePostalCode", "HomeAddress",
    "CompanyPostalCode", "CompanyAddress", "BirthYear", "BirthMonth", "BirthDay", "Homepage", "MobilePhone",
    "CompanyPhone", "HomePhone", "Fax", "Memo",
};

// Sort columns of the contact read by card field index (16-18 are part of
// the birthday, which sorts as year, month, day).
const char* const kAddressSortColumns[] = {
    "Name", "Email", "MobilePhone", "HomePhone", "g.Content", "NickName", "Company", "Department",
    "Position", "CompanyPhone", "Fax", "HomeAddress", "HomePostalCode", "CompanyAddress", "CompanyPostalCode",
    "BirthYear", "BirthMonth", "BirthDay", "Solar", "Homepage", "Memo",
};
static_assert(std::size(kAddressSortColumns) == CQueryCondition::kAddressFieldCount);

// Table alias of the kinds read with joins.
QString Prefix(int dataType)
{
    switch (dataType) {
    case DT_PLOG: return QStringLiteral("p.");
    case DT_ADDRESSBOOK: return QStringLiteral("a.");
    case DT_GOAL: return QStringLiteral("g1.");
    // The link read joins its role, which has an IsDelete of its own.
    case DT_WLLINK:
    case DT_GOOGLESCHEDULE:
    case DT_QDCALENDER: return QStringLiteral("l.");
    default: return QString();
    }
}

// Kinds whose SELECT asks for the top rows of a page.
bool IsPagedKind(int dataType)
{
    switch (dataType) {
    case DT_PRIMARYTASK:
    case DT_SCHEDULE:
    case DT_WLROLE:
    case DT_MAINTASK:
    case DT_MISSION:
    case DT_PLOGFILE:
    case DT_MASK:
    case DT_MASK_TASK:
    case DT_MASK_SCHEDULE:
    case DT_GOOGLEINFO:
    case DT_GOOGLESCHEDULE:
    case DT_QDCALENDER:
    case DT_PLOG:
    case DT_ADDRESSBOOK:
    case DT_WEEKLYVELLICOR:
        return true;
    default:
        return false;
    }
}

// The order of a search read: the text column first, or the date column
// when the first sort key is 2; the first key's direction, then that of key
// 2 (text first) or key 1 (date first); 1 means ascending.
QString SearchOrder(const CQueryCondition& cond, const QString& textColumn, const QString& dateColumn,
                    const QString& prefix = QString())
{
    const bool dateFirst = cond.taskSort1 == 2;
    const QString& c1 = dateFirst ? dateColumn : textColumn;
    const QString& c2 = dateFirst ? textColumn : dateColumn;
    const QString d1 = cond.SortOrder(cond.taskSort1) == 1 ? kAsc : kDesc;
    const QString d2 = cond.SortOrder(dateFirst ? 1 : 2) == 1 ? kAsc : kDesc;
    return QStringLiteral(" Order By ") + prefix + c1 + d1 + QStringLiteral(", ") + prefix + c2 + d2;
}

// The order of the contact search: a column of the sort table by the first
// key (ids outside it sort by name), then the name or, when the first key
// is 0, the group; here 1 means descending.
QString AddressOrder(const CQueryCondition& cond)
{
    // The column names come from the table only; a key outside it sorts by
    // name.
    const int key = cond.taskSort1 >= 0 && cond.taskSort1 < CQueryCondition::kAddressFieldCount ? cond.taskSort1 : 0;
    const QString dx = cond.AddressSortOrder(key) == 1 ? kDesc : kAsc;
    QString x;
    if (key == 15) // the birthday field sorts by its three parts
        x = QStringLiteral("BirthYear") + dx + QStringLiteral(", BirthMonth") + dx + QStringLiteral(", BirthDay") + dx;
    else
        x = QLatin1StringView(kAddressSortColumns[key]) + dx;
    const QString y = key != 0 ? QStringLiteral("Name") : QStringLiteral("Content");
    const QString dy = cond.AddressSortOrder(key != 0 ? 0 : 4) == 1 ? kDesc : kAsc;
    return QStringLiteral(" Order By ") + x + QStringLiteral(", ") + y + dy + QStringLiteral(", a.GUIDKey ASC");
}

// "(Name Like ... Or NickName Like ... )" over the twenty contact columns.
QString AddressSearch(const QString& text, CSqlParams& params)
{
    QString sql = QStringLiteral("(");
    bool first = true;
    for (const char* column : kAddressSearchColumns) {
        if (!first)
            sql += QStringLiteral(" Or ");
        first = false;
        sql += u'[' + QLatin1StringView(column) + u']' + kLike;
        params.append(text);
    }
    return sql + u')';
}

// The order of goal reads: the rows of one goal must follow each other (the
// row reader takes a goal's steps from consecutive rows), so the key comes
// before the step date.
const QString kGoalRowOrder = QStringLiteral(", g1.GUIDKey ASC, g2.LimitDateStep ASC");

// The paging of a read: rows rows from row first on. The statement asks
// SQLite for those rows alone ("Top" becomes a LIMIT), with an OFFSET for
// the rows before them: SQLite steps over those itself, where asking for
// the top first + rows rows would copy every earlier page into the record
// set only to pass over it. A page that starts at the top needs no offset.
struct Paging
{
    QString top;  // "Top n " after "Select "
    QString tail; // " LIMIT n OFFSET m" at the end of the statement
    int cap = -1; // the rows read at most
};

Paging PageOf(int first, int rows)
{
    Paging paging;
    if (first + rows <= 0) // no paging: every row
        return paging;
    if (first > 0)
        paging.tail = QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::max(rows, 0)).arg(first);
    else
        paging.top = QStringLiteral("Top ") + QString::number(first + rows) + u' ';
    paging.cap = rows > 0 ? rows : -1;
    return paging;
}

// One read: its statement, values and the condition part for the log.
struct ReadPlan
{
    QString sql;
    CSqlParams params;
    QString condition;
    BOOL joined = FALSE;
    int skip = 0;
    int cap = -1;
    // A later page of contacts: the statement that counts the rows read,
    // and the read in the reverse order with "%1" for its LIMIT and "%2"
    // for its OFFSET; the page's first row.
    QString countSql;
    QString reversedSql;
    int first = 0;
};

// order (" Order By a ASC, b DESC") with every direction turned.
QString Reversed(const QString& order)
{
    QString out = order;
    out.replace(kDesc, QStringLiteral(" \x01"));
    out.replace(kAsc, kDesc);
    out.replace(QStringLiteral(" \x01"), kAsc);
    return out;
}

// The WHERE and ORDER part of a read outside search mode.
// The longest span (EndTime less StartTime, in days) of any appointment, read
// through its own index; none when it cannot be read or there are no rows.
// A non-numeric end counts as endless, so it never narrows the bound.
std::optional<double> LongestScheduleSpan(CQDDatabase& db)
{
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select Max") + QLatin1StringView(kScheduleSpanExpression)
                                   + QStringLiteral(" AS [Span] From Schedule"));
    if (!rs || rs->IsEOF())
        return std::nullopt;
    const CSqlValue span = rs->GetValue("Span");
    if (span.IsNull())
        return std::nullopt;
    return span.ToDouble();
}

// The WHERE and ORDER part of a read outside search mode. longestSpan (the
// appointments' longest, when known) bounds an overlapping appointment's
// start from below, so that the read goes through the index on StartTime
// instead of every row: a row that ends at or after the range's start began
// at most the longest span before it (a day more against rounding).
QString PlainCondition(int dataType, const CQueryCondition& cond, const QString& where, CSqlParams& params,
                       const std::optional<double>& longestSpan = std::nullopt)
{
    QString range;
    if (cond.HasRange()) {
        switch (dataType) {
        case DT_PRIMARYTASK:
            range = QStringLiteral(
                " And ((TaskDate <= ? And TaskDate >= ?) or ((Repeat <> 0) And (RepeatStartDate <= ? And "
                "(IsSetRepeatEndTime = 0 or RepeatEndDate >= ?))))");
            params = {cond.rangeEnd, cond.rangeStart, cond.rangeEnd, cond.rangeStart};
            break;
        case DT_SCHEDULE:
        case DT_GOOGLESCHEDULE:
            if (dataType == DT_SCHEDULE && longestSpan) {
                const CSqlValue start(cond.rangeStart);
                range = QStringLiteral(
                    " And ((StartTime <= ? And StartTime >= ? And EndTime >= ?) or ((Repeat <> 0) And "
                    "(RepeatStartDate <= ? And (IsSetRepeatEndDate = 0 or RepeatEndDate >= ?))))");
                params = {cond.rangeEnd, start.IsNull() ? CSqlValue() : CSqlValue(start.ToDouble() - *longestSpan - 1.0),
                          cond.rangeStart, cond.rangeEnd, cond.rangeStart};
                break;
            }
            range = QStringLiteral(
                " And ((StartTime <= ? And EndTime >= ?) or ((Repeat <> 0) And (RepeatStartDate <= ? And "
                "(IsSetRepeatEndDate = 0 or RepeatEndDate >= ?))))");
            params = {cond.rangeEnd, cond.rangeStart, cond.rangeEnd, cond.rangeStart};
            break;
        case DT_PLOG:
            range = QStringLiteral(" And ((p.CreateTime <= ? And p.CreateTime >= ?))");
            params = {cond.rangeEnd, cond.rangeStart};
            break;
        default:
            break;
        }
    }

    switch (dataType) {
    case DT_PRIMARYTASK: {
        // Then the two chosen sort keys and the lowest remaining one; here a
        // non-zero direction means ascending.
        auto term = [&cond](int id) {
            const QString column = id == 0 ? QStringLiteral("Status")
                                   : id == 1 ? QStringLiteral("Priority")
                                             : QStringLiteral("Content");
            return column + (cond.SortOrder(id) != 0 ? kAsc : kDesc);
        };
        int third = 0;
        while (third == cond.taskSort1 || third == cond.taskSort2)
            ++third;
        return where + u' ' + range + QStringLiteral("  Order By TaskDate DESC, ") + term(cond.taskSort1)
               + QStringLiteral(", ") + term(cond.taskSort2) + QStringLiteral(", ") + term(third);
    }
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE:
        return where + u' ' + range;
    case DT_PLOG:
        return where + range + QStringLiteral(" Order By p.CreateTime DESC");
    case DT_MAINTASK:
    case DT_MISSION:
        return where + QStringLiteral(" Order By CreateTime DESC,Content ASC");
    case DT_WLROLE:
    case DT_ADDRESSGROUP:
    case DT_PLOGGROUP:
        return where + QStringLiteral("  Order By Content ASC");
    case DT_MASK_TASK:
        // The exception rows of one kind of repeating record.
        return where + QStringLiteral(" And DataType = 1");
    case DT_MASK_SCHEDULE:
        return where + QStringLiteral(" And DataType = 2");
    case DT_GOAL:
        return where + QStringLiteral(" Order By g1.CreateTime DESC, g1.Content DESC") + kGoalRowOrder;
    default:
        return where;
    }
}

// The WHERE and ORDER part of a search read; empty when the kind has no
// search of its own (it then reads like outside search mode, without range).
QString SearchCondition(int dataType, const CQueryCondition& cond, const QString& where, const QString& andLive,
                        CSqlParams& params)
{
    const QString& t = cond.searchText;
    const QString w = QStringLiteral(" Where ") + andLive;
    switch (dataType) {
    case DT_PRIMARYTASK:
        if (t.isEmpty())
            return where + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("TaskDate"));
        params = {t};
        return w + QStringLiteral("Content") + kLike + u' '
               + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("TaskDate"));
    case DT_SCHEDULE:
        if (t.isEmpty())
            return where + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("StartTime"));
        params = {t};
        return w + QStringLiteral("Content") + kLike + u' '
               + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("StartTime"));
    case DT_GOOGLESCHEDULE:
        if (t.isEmpty())
            return where + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("StartTime"));
        params = {t, t, t};
        return w + QStringLiteral("(Content") + kLike + QStringLiteral(" Or l.description") + kLike
               + QStringLiteral(" Or id") + kLike + QStringLiteral(") ")
               + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("StartTime"));
    case DT_PLOG:
        if (t.isEmpty())
            return where + SearchOrder(cond, QStringLiteral("p.Content"), QStringLiteral("p.CreateTime"));
        params = {t, t};
        return w + QStringLiteral("(p.Content") + kLike + QStringLiteral(" Or g.Content") + kLike + QStringLiteral(") ")
               + SearchOrder(cond, QStringLiteral("p.Content"), QStringLiteral("p.CreateTime"));
    case DT_MAINTASK:
        if (t.isEmpty())
            return where + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("CreateTime"));
        params = {t};
        return w + QStringLiteral("Content") + kLike + u' '
               + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("CreateTime"));
    case DT_MISSION:
        if (t.isEmpty())
            return where + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("CreateTime"));
        params = {t};
        return w + QStringLiteral("(Content") + kLike + QStringLiteral(") ")
               + SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("CreateTime"));
    case DT_GOAL: {
        const QString order =
            SearchOrder(cond, QStringLiteral("Content"), QStringLiteral("CreateTime"), QStringLiteral("g1."))
            + kGoalRowOrder;
        if (t.isEmpty())
            return where + order;
        params = {t, t, t};
        return w + QStringLiteral("(g1.Content") + kLike + QStringLiteral(" or g1.Mission") + kLike
               + QStringLiteral(" Or g2.Content") + kLike + QStringLiteral(") ") + order;
    }
    case DT_ADDRESSBOOK:
        if (t.isEmpty())
            return where + AddressOrder(cond);
        return w + AddressSearch(t, params) + u' ' + AddressOrder(cond);
    default:
        return QString();
    }
}

// The whole read of a kind (not the weekly sheet) under the conditions;
// false for a kind without a read.
bool PlanRead(int dataType, const CQueryCondition& cond, ReadPlan& plan, CQDDatabase* source = nullptr)
{
    const QString table = GetTableName(dataType);
    const QString prefix = Prefix(dataType);
    // Only appointments of calendars in use.
    const QString live = prefix + QStringLiteral("IsDelete = 0")
                         + (dataType == DT_GOOGLESCHEDULE ? QStringLiteral(" And used = 1") : QString());
    const QString where = QStringLiteral(" Where ") + live;

    QString condition;
    CSqlParams params;
    if (cond.searchMode)
        condition = SearchCondition(dataType, cond, where, live + QStringLiteral(" And "), params);
    if (condition.isEmpty()) {
        CQueryCondition plain = cond;
        if (cond.searchMode) // search mode ignores the range
            plain.rangeStart = plain.rangeEnd = COleDateTime(0.0);
        std::optional<double> longestSpan;
        if (source && dataType == DT_SCHEDULE && plain.HasRange())
            longestSpan = LongestScheduleSpan(*source);
        condition = PlainCondition(dataType, plain, where, params, longestSpan);
    }

    if (dataType == DT_GOOGLESCHEDULE && cond.googleSync) {
        // Rows waiting to be sent, deleted ones and those of calendars not
        // in use included.
        condition = QStringLiteral(" Where sync=1");
        params.clear();
    }

    // Journal entries and contacts of one group only.
    if ((dataType == DT_PLOG || dataType == DT_ADDRESSBOOK) && !cond.groupFilter.isEmpty()
        && cond.groupFilter != StringTableText(IDS_10221)) {
        const QString whereWord = QStringLiteral(" Where ");
        if (condition.startsWith(whereWord))
            condition.insert(whereWord.size(), QStringLiteral("g.Content = ? And "));
        else
            condition = whereWord + QStringLiteral("g.Content = ? ") + condition;
        params.prepend(cond.groupFilter);
    }

    // A page of a search.
    Paging paging;
    if (cond.searchMode && IsPagedKind(dataType)) {
        int first = 0;
        int rows = 0;
        if (dataType == DT_ADDRESSBOOK) {
            first = (cond.page - 1) * cond.pageSize;
            rows = cond.pageSize;
        } else {
            cond.GetPageRange(first, rows);
        }
        paging = PageOf(first, rows);
        plan.cap = paging.cap;
    }
    const QString top = paging.top;

    switch (dataType) {
    case DT_GOOGLESCHEDULE:
        plan.sql = QStringLiteral("Select ") + top
                   + QStringLiteral(
                       "l.*, r.Alarm1, r.AlarmTime1, r.Alarm2, r.AlarmTime2, r.Alarm3, r.AlarmTime3, r.Alarm4, "
                       "r.AlarmTime4, r.Alarm5, r.AlarmTime5 From (GoogleSchedule l Left Join GoogleAlarm r ON "
                       "l.GAlarm = r.GUIDKey) Left Join QDCalender c ON l.id = c.GUIDKey ")
                   + condition;
        plan.joined = TRUE;
        break;
    case DT_QDCALENDER:
        plan.sql = QStringLiteral("Select ") + top
                   + QStringLiteral(
                       "l.*, r.kind, r.Content, r.Option1, r.Option2, r.Option3, c.Alarm1, c.AlarmTime1, c.Alarm2, "
                       "c.AlarmTime2, c.Alarm3, c.AlarmTime3, c.Alarm4, c.AlarmTime4, c.Alarm5, c.AlarmTime5 From "
                       "(QDCalender l Left Join GoogleInfo r ON l.ForeignKey = r.GUIDKey) Left Join GoogleAlarm c ON "
                       "l.GAlarm = c.GUIDKey ")
                   + condition;
        plan.joined = TRUE;
        break;
    case DT_PLOG:
        // SQLite names both Content columns "Content": name them as the row
        // reader asks for them.
        plan.sql = QStringLiteral("Select ") + top
                   + QStringLiteral("p.*, p.Content AS [p.Content], g.Content AS [g.Content] From Plog p Left Join "
                                    "PlogGroup g ON p.GroupGUID = g.GUIDKey ")
                   + condition;
        plan.joined = TRUE;
        break;
    case DT_ADDRESSBOOK: {
        const QString from =
            QStringLiteral("AddressBook a Left Join AddressGroup g ON a.GroupGUID = g.GUIDKey ");
        if (paging.cap > 0) {
            // A page: its rows are picked and ordered by their keys alone,
            // then read whole in that order. Sorting whole rows would copy
            // every long text of them (a memo of megabytes) a few times
            // more.
            const QString limit = paging.tail.isEmpty()
                                      ? QStringLiteral(" LIMIT %1").arg(paging.cap)
                                      : paging.tail;
            const auto read = [&from](const QString& picked) {
                return QStringLiteral("Select a.*, g.Content From (Select a.rowid As pageRow From ") + from
                       + picked
                       + QStringLiteral(") p Join AddressBook a On a.rowid = p.pageRow Left Join AddressGroup g "
                                        "ON a.GroupGUID = g.GUIDKey");
            };
            plan.sql = read(condition + limit);
            const qsizetype orderAt = condition.lastIndexOf(QStringLiteral(" Order By "));
            if (!paging.tail.isEmpty() && orderAt >= 0) {
                // A page past the middle is the top rows of the reverse
                // order: SQLite keeps every row before an OFFSET in order.
                plan.first = (cond.page - 1) * cond.pageSize;
                plan.countSql = QStringLiteral("Select Count(*) From ") + from + condition.left(orderAt);
                plan.reversedSql = read(condition.left(orderAt) + Reversed(condition.mid(orderAt))
                                        + QStringLiteral(" LIMIT %1 OFFSET %2"));
            }
            paging.tail.clear();
        } else {
            plan.sql = QStringLiteral("Select ") + top + QStringLiteral("a.*, g.Content From ") + from + condition;
        }
        plan.joined = TRUE;
        break;
    }
    case DT_GOALMIDDLESTEP:
        // Deleted steps too: the goal editor shows what was removed.
        plan.sql = QStringLiteral("Select * From GoalMiddleStep");
        params.clear();
        break;
    case DT_WLLINK:
        plan.sql = kLinkSelect + condition + QStringLiteral(" Order By RoleOrder ASC");
        plan.joined = TRUE;
        break;
    case DT_GOAL:
        plan.sql = QStringLiteral(
                       "Select g1.*, g2.GUIDKey as MGUIDKey, g2.CreateTime as MCreateTime, g2.ModifyTime as "
                       "MModifyTime, g2.Content as MContent, g2.LimitDateStep, g2.IsDelete as MIsDelete From Goal g1 "
                       "Left Join GoalMiddleStep g2 ON g1.GUIDKey=g2.GoalGUIDKey ")
                   + condition;
        plan.joined = TRUE;
        break;
    default:
        // Kinds read whole from their table; query-only codes have none.
        if (table.isEmpty() || !std::unique_ptr<CBaseData>(::CreateDataCopy(dataType)))
            return false;
        plan.sql = QStringLiteral("Select ") + top + QStringLiteral("* From ") + table + u' ' + condition;
        break;
    }
    plan.sql += paging.tail;
    plan.params = params;
    plan.condition = condition;
    return true;
}

} // namespace

// ---- GetData -----------------------------------------------------------------

int CTrellaneDoc::GetDataList(int dataType, CRecordPtrList*& out, CQDDatabase* db)
{
    out = &m_resultList;
    return GetData(dataType, m_resultList, db);
}

int CTrellaneDoc::GetData(int dataType, CRecordPtrList& out, CQDDatabase* db)
{
    // The conditions hold for this read only.
    CQueryCondition cond = m_cond;
    m_cond.ClearForNextRead();
    // The Google-sync flag is set by the sync worker for its own read of
    // Google appointments; other reads leave it for that one.
    cond.googleSync = m_googleSyncFlag.load();
    if (dataType == DT_GOOGLESCHEDULE)
        m_googleSyncFlag.store(0);
    return GetData(dataType, out, db, cond);
}

int CTrellaneDoc::ForEachData(int dataType, const CQueryCondition& condition,
                              const std::function<bool(CBaseData*)>& visit)
{
    // Rows per batch: enough to keep the statement overhead small, few
    // enough that a batch of records is small beside what is written.
    constexpr int kBatchRows = 256;
    ReadPlan plan;
    const bool batched = dataType != DT_WEEKLYVELLICOR && dataType != DT_GOAL && dataType != DT_WLLINK
                         && PlanRead(dataType, condition, plan, &Connection(dataType, nullptr)) && plan.skip <= 0 && plan.cap < 0;
    if (!batched) {
        CRecordPtrList records;
        if (GetData(dataType, records, nullptr, condition) != 0)
            return -1;
        for (CBaseData* record : records) {
            if (record && !visit(record))
                break;
        }
        return 0;
    }
    CQDDatabase& source = Connection(dataType, nullptr);
    if (ReadRecordsInBatches(dataType, plan.sql, plan.params, source, plan.joined, kBatchRows, visit) != 0) {
        theLog.LogW("CTrellaneDoc::GetData", __LINE__, 3,
                    QStringLiteral("Type [%1] Where [%2]").arg(QString::number(dataType), plan.condition));
        ReadFailureMessage(source);
        return -1;
    }
    return 0;
}

void CTrellaneDoc::ReadFailureMessage(const CQDDatabase& source)
{
    // The start named the general-data file it could not open: every read
    // of it would only say so again.
    if (m_generalFileReported && &source == &m_db && !m_db.IsOpen())
        return;
    // Nor of a file gone while the planner ran, which the user was told of,
    // nor of one whose folder is gone or out of reach (the claim's message,
    // or the planner's notice of the folder, tells).
    if (!source.IsOpen()
        && (m_heldFileGoneSaid || CDataFolderWriteGate::Lost() || !CDataFolderWriteGate::OutOfReach().isEmpty()))
        return;
    Message(IDS_10244, CUserPrompt::LayoutOk);
}

int CTrellaneDoc::GetData(int dataType, CRecordPtrList& out, CQDDatabase* db, const CQueryCondition& condition)
{
    CQDDatabase& source = Connection(dataType, db);
    QString where;
    int result = -1;
    if (dataType == DT_WEEKLYVELLICOR) {
        result = ReadWeekly(out, source, condition, where);
    } else {
        ReadPlan plan;
        if (!PlanRead(dataType, condition, plan, &source)) {
            theLog.Log("CTrellaneDoc::GetData", __LINE__, 3, "DataType [%d] has no read", dataType);
        } else {
            where = plan.condition;
            result = plan.countSql.isEmpty()
                         ? ReadRecords(dataType, plan.sql, plan.params, source, plan.joined, out, plan.skip,
                                       plan.cap)
                         : ReadPage(dataType, plan.sql, plan.countSql, plan.reversedSql, plan.params, source,
                                    plan.first, plan.cap, out);
        }
    }
    if (result != 0) {
        // The statement text only: values are never logged.
        theLog.LogW("CTrellaneDoc::GetData", __LINE__, 3,
                    QStringLiteral("Type [%1] Where [%2]").arg(QString::number(dataType), where));
        ReadFailureMessage(source);
        return -1;
    }
    return 0;
}

int CTrellaneDoc::ReadPage(int dataType, const QString& sql, const QString& countSql, const QString& reversedSql,
                           const CSqlParams& params, CQDDatabase& db, int first, int rows, CRecordPtrList& out)
{
    CQDRecordsetPtr counted = db.Select(countSql, params);
    if (!counted || counted->IsEOF())
        return -1;
    const qint64 total = counted->GetValueAt(0).ToInt64();
    // Rows after the page: when fewer than before it, the page is read
    // from the end, in the reverse order, and turned round.
    const qint64 after = total - first - rows;
    if (after >= first || first >= total)
        return ReadRecords(dataType, sql, params, db, TRUE, out, 0, rows);
    const qint64 shown = std::min<qint64>(rows, total - first);
    CRecordPtrList page;
    const int result = ReadRecords(dataType, reversedSql.arg(shown).arg(std::max<qint64>(after, 0)), params, db,
                                   TRUE, page, 0, rows);
    if (result != 0) {
        page.RemoveAll(TRUE);
        return result;
    }
    for (auto it = page.end(); it != page.begin();)
        out.AddTail(*--it);
    page.RemoveAll(FALSE);
    return 0;
}

bool CTrellaneDoc::CollectWeeklyKeys(CQDDatabase& db, const QString& pattern, QStringList& keys)
{
    // Links of live rows whose role or goal matches ...
    const QString statements[] = {
        QStringLiteral("Select b.GUIDKey From WLRole a Left Join WLLink b On a.GUIDKey=b.RoleGUIDKey Where "
                       "b.IsDelete = 0 And (a.Content")
            + kLike + u')',
        QStringLiteral("Select b.GUIDKey From WLGoal a Left Join WLLink b On a.LinkGUIDKey=b.GUIDKey Where "
                       "a.IsDelete = 0 And b.IsDelete = 0 And (a.Content")
            + kLike + u')',
    };
    QSet<QString> seen;
    for (const QString& sql : statements) {
        CQDRecordsetPtr links = db.Select(sql, {pattern});
        if (!links)
            return false;
        for (; !links->IsEOF(); links->MoveNext()) {
            // ... and the sheets of those links, each once.
            CQDRecordsetPtr sheet = db.Select(QStringLiteral("Select VellicorGUIDKey From WLLink Where GUIDKey=?"),
                                              {links->GetString("GUIDKey")});
            if (!sheet)
                return false;
            for (; !sheet->IsEOF(); sheet->MoveNext()) {
                const QString key = sheet->GetString("VellicorGUIDKey");
                if (!seen.contains(key)) {
                    seen.insert(key);
                    keys << key;
                }
            }
        }
    }
    return true;
}

int CTrellaneDoc::ReadWeekly(CRecordPtrList& out, CQDDatabase& db, const CQueryCondition& cond, QString& condition)
{
    // The order: the text column (Social) and the date column (StartDate),
    // the date first when the first sort key is 2.
    const QString order = SearchOrder(cond, QStringLiteral("Social"), QStringLiteral("StartDate"));

    CSqlParams params;
    QString search;
    Paging paging;
    if (cond.searchMode) {
        const QString& t = cond.searchText;
        if (!t.isEmpty()) {
            QStringList keys;
            if (!CollectWeeklyKeys(db, t, keys)) {
                condition = order;
                return -1;
            }
            search = QStringLiteral(" And (Physically") + kLike + QStringLiteral(" Or Social") + kLike
                     + QStringLiteral(" Or Mental") + kLike + QStringLiteral(" Or Spiritual") + kLike;
            params = {t, t, t, t};
            for (const QString& key : keys) {
                search += QStringLiteral(" Or GUIDKey=?");
                params.append(key);
            }
            search += u')';
        }
        int first = 0;
        int rows = 0;
        cond.GetPageRange(first, rows);
        paging = PageOf(first, rows);
    }
    condition = search + order;

    CRecordPtrList sheets;
    if (ReadRecords(DT_WEEKLYVELLICOR,
                    QStringLiteral("Select ") + paging.top
                        + QStringLiteral("* From WeeklyVellicor Where IsDelete = 0") + condition + paging.tail,
                    params, db, FALSE, sheets, 0, paging.cap)
        != 0)
        return -1;
    for (CBaseData* sheet : sheets) {
        if (ReadLinks(sheet, db) != 0) {
            sheets.RemoveAll(TRUE);
            return -1;
        }
    }
    out.TakeAll(sheets);
    return 0;
}

int CTrellaneDoc::ReadLinks(CBaseData* sheet, CQDDatabase& db)
{
    auto* w = static_cast<CWeeklyVellicor*>(sheet);
    CRecordPtrList links;
    if (ReadRecords(DT_WLLINK,
                    kLinkSelect + QStringLiteral(" Where l.IsDelete = 0 And l.VellicorGUIDKey=? Order By RoleOrder ASC"),
                    {StoredKey(w->GetGUIDKey())}, db, TRUE, links)
        != 0)
        return -1;
    for (CBaseData* link : links)
        static_cast<CWLLink*>(link)->Owner = w;
    w->AddData(links);
    links.RemoveAll(FALSE);
    return 0;
}

// ---- counts ------------------------------------------------------------------

int CTrellaneDoc::GetDataCount(int dataType, const CBaseData* record, CQDDatabase* db, const COleDateTime& startDay)
{
    CQDDatabase& source = Connection(dataType, db);
    if (!record)
        return CountRows(dataType, m_cond, source);

    QString sql;
    CSqlParams params = {StoredKey(record->GetGUIDKey())};
    switch (dataType) {
    case DT_GOALMIDDLESTEP:
        // Every stored step, deleted ones too. Count(*) also counts the
        // steps of an older file, whose step table has no key column.
        sql = QStringLiteral("Select Count(*) AS [Count] From GoalMiddleStep Where GoalGUIDKey = ?");
        break;
    case DT_PLOGFILE:
        sql = QStringLiteral("Select Count(GUIDKey) AS [Count] From PlogFile Where IsDelete = 0 And PlogGUID = ?");
        break;
    case DT_PLOGGROUP:
        sql = QStringLiteral("Select Count(GUIDKey) AS [Count] From Plog Where IsDelete = 0 And GroupGUID = ?");
        break;
    case DT_MASK_COUNT_CHILD:
        sql = QStringLiteral("Select Count(GUIDKey) AS [Count] From Mask Where IsDelete = 0 And ChildFK = ?");
        break;
    case DT_MASK_COUNT_REPEAT:
        sql = QStringLiteral(
            "Select Count(GUIDKey) AS [Count] From Mask Where IsDelete = 0 And RepeatFK = ? And StartDay >= ?");
        params.append(CSqlValue(startDay));
        break;
    default:
        return 0;
    }
    CQDRecordsetPtr rs = source.Select(sql, params);
    return rs && !rs->IsEOF() ? rs->GetInt("Count") : 0;
}

int CTrellaneDoc::CountRows(int dataType, const CQueryCondition& cond, CQDDatabase& db)
{
    const QString& t = cond.searchText;
    const bool search = cond.searchMode && !t.isEmpty();
    QString sql;
    CSqlParams params;
    switch (dataType) {
    case DT_PLOG:
        sql = QStringLiteral("Select Count(p.GUIDKey) AS [Count] From Plog p LEFT JOIN PlogGroup g ON "
                             "p.GroupGUID = g.GUIDKey  Where p.IsDelete = 0");
        if (search) {
            sql += QStringLiteral(" And (p.Content") + kLike + QStringLiteral(" or g.Content") + kLike + u')';
            params = {t, t};
        }
        break;
    case DT_ADDRESSBOOK:
        sql = QStringLiteral("Select Count(a.GUIDKey) AS [Count] From AddressBook a LEFT JOIN AddressGroup g ON "
                             "a.GroupGUID = g.GUIDKey  Where a.IsDelete = 0");
        if (search)
            sql += QStringLiteral(" And ") + AddressSearch(t, params);
        break;
    case DT_GOOGLESCHEDULE:
        sql = QStringLiteral("Select Count(l.GUIDKey) AS [Count] From GoogleSchedule l LEFT JOIN QDCalender c ON "
                             "l.id = c.GUIDKey  Where l.IsDelete = 0 And used = 1");
        if (search) {
            sql += QStringLiteral(" And (l.Content") + kLike + QStringLiteral(" or l.id") + kLike
                   + QStringLiteral(" or l.description") + kLike + u')';
            params = {t, t, t};
        }
        break;
    case DT_GOAL:
        sql = QStringLiteral("Select Count(GUIDKey) AS [Count] From Goal Where IsDelete = 0");
        if (search) {
            // Goals whose own texts match, and goals reached through a
            // matching middle step, each once.
            sql += QStringLiteral(" And ((Content") + kLike + QStringLiteral(" Or Mission") + kLike
                   + QStringLiteral(") Or GUIDKey In (Select GoalGUIDKey From GoalMiddleStep Where IsDelete = 0 And "
                                    "Content")
                   + kLike + QStringLiteral("))");
            params = {t, t, t};
        }
        break;
    case DT_WEEKLYVELLICOR:
        sql = QStringLiteral("Select Count(GUIDKey) AS [Count] From WeeklyVellicor Where IsDelete = 0");
        if (search) {
            QStringList keys;
            if (!CollectWeeklyKeys(db, t, keys))
                return 0;
            sql += QStringLiteral(" And (Physically") + kLike + QStringLiteral(" Or Social") + kLike
                   + QStringLiteral(" Or Mental") + kLike + QStringLiteral(" Or Spiritual") + kLike;
            params = {t, t, t, t};
            for (const QString& key : keys) {
                sql += QStringLiteral(" Or GUIDKey=?");
                params.append(key);
            }
            sql += u')';
        }
        break;
    default: {
        const QString table = GetTableName(dataType);
        if (table.isEmpty())
            return 0;
        sql = QStringLiteral("Select Count(GUIDKey) AS [Count] From ") + table + QStringLiteral(" Where IsDelete = 0");
        const bool textKind = dataType == DT_PRIMARYTASK || dataType == DT_SCHEDULE || dataType == DT_MAINTASK
                              || dataType == DT_MISSION;
        if (search && textKind) {
            sql += QStringLiteral(" And Content") + kLike;
            params = {t};
        }
        break;
    }
    }
    CQDRecordsetPtr rs = db.Select(sql, params);
    return rs && !rs->IsEOF() ? rs->GetInt("Count") : 0;
}

// ---- special reads ---------------------------------------------------------------

int CTrellaneDoc::GetFileDataInfo(const CBaseData* plog, CRecordPtrList& out)
{
    if (!plog)
        return -1;
    return ReadRecords(DT_PLOGFILE,
                       QStringLiteral("Select GUIDKey, PlogGUID, ModifyTime, FileName, FilePath, FileLength, FileOrder, "
                                      "IsDelete From PlogFile Where IsDelete = 0 And PlogGUID=? Order By FileOrder"),
                       {StoredKey(plog->GetGUIDKey())}, m_fileDb, FALSE, out);
}

int CTrellaneDoc::GetOverdueTasks(CRecordPtrList& out)
{
    m_lastCheckTime = Now();
    const int today = DayNumber(m_lastCheckTime);
    return ReadRecords(DT_PRIMARYTASK,
                       QStringLiteral("Select * From Primarytask Where IsDelete = 0 and (TaskDate < ? and TaskDate >= ?) "
                                      "and (Status = ? or Status = ? or Status = ? or Status = 7 ) and Repeat = 0 and "
                                      "Delayed = 0"),
                       {today, today - 7, 1, 3, 6}, m_db, FALSE, out);
}

int CTrellaneDoc::GetMaskChildren(const CBaseData* record, const COleDateTime& date, CRecordPtrList& out)
{
    if (!record)
        return -1;
    const QString table = GetTableName(record->GetDataType());
    if (table.isEmpty() || !CQDDatabase::IsValidName(table))
        return -1;
    return ReadRecords(record->GetDataType(),
                       QStringLiteral("Select d.* From Mask m LEFT JOIN ") + table
                           + QStringLiteral(" d ON m.ChildFK = d.GUIDKey Where m.IsDelete = 0 and d.IsDelete = 0 and "
                                            "m.RepeatFK = ? and m.StartDay > ?"),
                       {StoredKey(record->GetGUIDKey()), CSqlValue(date)}, m_db, FALSE, out);
}

int CTrellaneDoc::CarryOverTasks(CRecordPtrList* tasks)
{
    if (!tasks)
        return 0;
    const COleDateTime now = Now();
    m_lastCheckTime = now;
    for (CBaseData* entry : *tasks) {
        if (!entry || entry->GetDataType() != DT_PRIMARYTASK)
            continue;
        std::unique_ptr<CPrimaryTask> copy(static_cast<CPrimaryTask*>(::CreateDataCopy(DT_PRIMARYTASK, entry)));
        if (!copy)
            continue;
        // Both rows of one task, or neither.
        CQDTransaction transaction(m_db);
        if (!transaction.IsActive())
            continue;
        copy->SetModifyTime(now);
        copy->DelayTime = now;
        copy->Delayed = 1;
        if (UpdateData(copy.get(), &m_db, TRUE) != 0)
            continue;
        copy->SetCreateTime(now);
        copy->TaskDate = now;
        copy->Status = 6;
        copy->Delayed = 0;
        if (NewData(copy.get(), QString(), &m_db, TRUE) != 0)
            continue;
        transaction.Commit();
    }
    return 1;
}

CQDRecordsetPtr CTrellaneDoc::QuerySelect(const QString& sql, const CSqlParams& params)
{
    return m_db.Select(sql, params);
}
