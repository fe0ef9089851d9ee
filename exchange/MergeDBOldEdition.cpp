// The merge of a data file of the other edition, whose rows are keyed by a
// number UID (and, for records that went through the web, WebDataKey)
// rather than a GUIDKey. Each old row gets a key in the GUIDKey shape built
// from its numbers, so that merging the same file again finds the records
// it brought the first time and only takes what changed since.
//
// The old file comes from outside: it is opened read-only and defensively,
// its numbers are checked before they make a key, and every value reaches
// SQL bound. Its columns are read by the current layout's names, a column
// it lacks giving the member's default.
#include "exchange/MergeDB.h"

#include <memory>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <cmath>
#include <optional>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/DataType.h"
#include "data/ForeignDataFile.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/Schedule.h"
#include "data/Schema.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/ShellHooks.h"

namespace {

const char* const kMergeDBOldEditionFunction = "CMergeDB::MergeDatabase";

// Widths of the two numbers in a built key, and their largest values.
constexpr int kUidWidth = 15;
constexpr int kWebKeyWidth = 10;
constexpr double kMaxUid = 999999999999999.0;
constexpr double kMaxWebKey = 9999999999.0;
// Lengths of the key of mode 1 and of the part mode 2 keeps.
constexpr int kUidKeyLength = 17;
constexpr int kWebKeyLength = 12;

// The end date the other edition stores for a repeat without end
// (1919-12-31).
constexpr double kOpenRepeatEnd = 7305.0;
// The repeat kind whose week order the old layout kept in "RepeatCycle".
constexpr int kRepeatByWeekOrder = 5;

// Members whose default is not what a missing column reads as (NULL gives
// "", 0 or an invalid date).
int NumberDefault(const QString& column, bool& has)
{
    static const QHash<QString, int> defaults{{QStringLiteral("Status"), 6},
                                              {QStringLiteral("Priority"), 3},
                                              {QStringLiteral("RepeatTime"), 1},
                                              {QStringLiteral("Solar"), 1}};
    const auto found = defaults.constFind(column);
    has = found != defaults.constEnd();
    return has ? found.value() : 0;
}

// A whole number from 0 to max, from an old row's value; false for
// anything else (NULL, text that is no plain number, fractions, negatives).
bool WholeNumber(const CSqlValue& value, double max, qint64& number)
{
    double d = 0.0;
    switch (value.GetType()) {
    case CSqlValue::Integer:
        d = double(value.IntegerValue());
        break;
    case CSqlValue::Real:
        d = value.RealValue();
        break;
    case CSqlValue::Text: {
        bool ok = false;
        const qint64 n = value.TextValue().toLongLong(&ok);
        if (!ok)
            return false;
        d = double(n);
        break;
    }
    default:
        return false;
    }
    if (!std::isfinite(d) || d < 0.0 || d > max || std::trunc(d) != d)
        return false;
    number = qint64(d);
    return true;
}

// Appends digits to key in the 8-4-4-4-12 shape of a GUIDKey.
void AppendShaped(QString& key, const QString& digits)
{
    for (const QChar c : digits) {
        const int n = int(key.size());
        if (n == 8 || n == 13 || n == 18 || n == 23)
            key += u'-';
        key += c;
    }
}

// The text of a column as the row reader turns it back.
QString OldText(CQDRecordset* rs, const char* column)
{
    return ConvertSpecialChars(rs->GetString(column), 1);
}

} // namespace

BOOL CMergeDB::AskFilePassword(const QString& path, BOOL showFindButton)
{
    // Unanswered (nobody can be asked any more): no password given.
    // The answer lands in shared state: the prompt may end after this
    // thread has given up waiting for it.
    const auto answer = std::make_shared<BOOL>(FALSE);
    CUserPrompt::AskOnUiThread([answer, path, showFindButton] { *answer = CallCheckProgramPassword(path, showFindButton); });
    return *answer;
}

bool CMergeDB::IsJetFile(const QString& path)
{
    return IsWindowsDataFile(path);
}

QString CMergeDB::ReadInfo(const QString& name)
{
    CQDRecordsetPtr rs =
        MainDb().Select(QStringLiteral("Select Content From UserInfo Where VariableName=?"), {name});
    return rs && !rs->IsEOF() ? rs->GetString("Content") : QString();
}

bool CMergeDB::WriteInfo(const QString& name, const QString& value)
{
    CQDDatabase& db = MainDb();
    CQDTransaction transaction(db);
    if (!transaction.IsActive()
        || !db.QueryExecute(QStringLiteral("Update UserInfo Set Content=? Where VariableName=?"), {value, name}))
        return false;
    if (db.GetRecordsAffected() == 0
        && !db.QueryExecute(QStringLiteral("Insert Into UserInfo Values (?, ?)"), {name, value}))
        return false;
    return transaction.Commit();
}

// ---- the merge ----------------------------------------------------------------

int CMergeDB::MergeDatabase(const QString& path, CQDDatabase* target, int silent, int mask)
{
    CQDDatabase* const previousMain = m_mainDb;
    if (target)
        m_mainDb = target;
    struct Restore
    {
        CMergeDB& self;
        CQDDatabase* main;
        ~Restore()
        {
            self.m_mainDb = main;
            self.m_otherDb = nullptr;
            self.LoadLocalKeys(-1);
        }
    } restore{*this, previousMain};

    // The question and its "다시 보지 않음" belong to the start-up offer: a
    // file the user picked is merged whatever the box said.
    if (!silent) {
        if (ReadInfo(QStringLiteral("KSEDBMergeNotAgainMsg")).toDouble() != 0.0)
            return 0;
        if (!AskMergeOtherEdition(path))
            return 0;
    }

    // A Windows edition's (Jet) file is read through a private SQLite copy
    // of its rows; the file itself is never changed.
    QString readPath = path;
    ForeignNotes notes;
    struct StagedCopy
    {
        QString path;
        ~StagedCopy()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } staged;
    if (IsJetFile(path)) {
        QString reason;
        staged.path = StageWindowsDataFile(path, reason, &notes);
        if (staged.path.isEmpty()) {
            CUserPrompt::Current().ShowMessageDetail(IDS_19025, reason, CUserPrompt::LayoutOk);
            return 0;
        }
        readPath = staged.path;
    }
    // Its dates arrive as that file holds them.
    std::optional<CKeepStoredDates> keepDates;
    if (!staged.path.isEmpty())
        keepDates.emplace();

    // A file that is no readable database is refused before its password
    // is asked for.
    CQDDatabase other;
    bool readable = QFileInfo(readPath).isFile()
                    && other.OpenFile(readPath, QString::fromLatin1(CTrellaneDoc::kDatabasePassword),
                                      CQDDatabase::ReadOnlyUntrusted);
    if (readable) {
        CQDRecordsetPtr check = other.Select(QStringLiteral("PRAGMA quick_check"));
        readable = check && !check->IsEOF() && check->GetValueAt(0).ToString() == QStringLiteral("ok");
    }
    if (!readable) {
        theLog.Log(kMergeDBOldEditionFunction, __LINE__, 3, "The other edition's file cannot be opened");
        CUserPrompt::Current().ShowMessage(IDS_10070, CUserPrompt::LayoutOk);
        return 0;
    }
    if (!AskFilePassword(path, TRUE)) {
        theLog.Log(kMergeDBOldEditionFunction, __LINE__, 1, "Refused at the password");
        return 0;
    }
    m_otherDb = &other;
    m_mergeTime = NormalizeToSeconds(m_doc.Now());
    m_done = 0;
    Step(0);

    bool ok = true;
    {
        // Until the merge's transaction ends it holds the live file: the
        // UI thread's reads that can wait are put off meanwhile.
        const CTrellaneDoc::CHoldingWork holding(m_doc);
        CQDTransaction transaction(MainDb());
        ok = transaction.IsActive();
        const auto import = [&](int dataType) {
            if (ok)
                ok = ImportOldTable(dataType);
        };
        if (IsMaskBit(mask, 1))
            import(DT_PRIMARYTASK);
        if (IsMaskBit(mask, 2))
            import(DT_SCHEDULE);
        if (IsMaskBit(mask, 7))
            import(DT_MISSION);
        if (IsMaskBit(mask, 3)) {
            import(DT_PLOGGROUP);
            import(DT_PLOG);
        }
        if (IsMaskBit(mask, 5))
            import(DT_MAINTASK);
        if (IsMaskBit(mask, 6))
            import(DT_GOAL);
        if (IsMaskBit(mask, 4)) {
            import(DT_WEEKLYVELLICOR);
            if (ok)
                ok = RemoveDuplicates(DT_WLROLE);
        }
        if (IsMaskBit(mask, 8)) {
            import(DT_ADDRESSGROUP);
            import(DT_ADDRESSBOOK);
        }
        if (ok && Cancelled())
            ok = false;
        if (ok && !silent)
            ok = WriteInfo(QStringLiteral("MergeTime"), m_mergeTimeText);
        if (ok)
            ok = transaction.Commit();
    }
    if (!ok) {
        theLog.Log(kMergeDBOldEditionFunction, __LINE__, 3, "Failed; nothing merged");
        CUserPrompt::Current().ShowMessage(IDS_10070, CUserPrompt::LayoutOk);
        return 0;
    }
    m_notes += notes;
    if (notes.Any())
        CUserPrompt::Current().ShowMessageDetail(IDS_19079, MarkedTextsDetail(notes.markedTexts, notes.offForm),
                                                 CUserPrompt::LayoutOk);
    else
        CUserPrompt::Current().ShowMessage(IDS_10072, CUserPrompt::LayoutOk);
    return 1;
}

bool CMergeDB::AskMergeOtherEdition(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    const QDateTime modified = QFileInfo(path).lastModified();
    const COleDateTime written(modified.date().year(), modified.date().month(), modified.date().day(),
                               modified.time().hour(), modified.time().minute(), modified.time().second());
    // "%lf" is printed without the locale, as the stored text was.
    m_mergeTimeText = QString::asprintf("%lf", written.m_dt);
    if (m_mergeTimeText <= ReadInfo(QStringLiteral("MergeTime")))
        return false;

    bool notAgain = false;
    const int answer =
        CUserPrompt::Current().ShowMessageWithCheck(IDS_10379, CUserPrompt::LayoutOkCancel, IDS_10380, notAgain);
    if (notAgain)
        WriteInfo(QStringLiteral("KSEDBMergeNotAgainMsg"), QStringLiteral("1"));
    return answer == IDOK;
}

// ---- one table ------------------------------------------------------------------

QString CMergeDB::OldSelect(int dataType, const QString& table)
{
    // The old table's own columns, then every column of the current layout
    // it lacks, as the member's default.
    QSet<QString> present;
    if (CQDRecordsetPtr probe = m_otherDb->Select(QStringLiteral("Select * From ") + table + QStringLiteral(" Limit 0"))) {
        for (int i = 0; i < probe->GetColumnCount(); ++i)
            present.insert(probe->GetColumnName(i).toLower());
    }
    QString extra;
    if (const SchemaTable* schema = FindSchemaTable(GetTableName(dataType))) {
        for (const SchemaColumn& column : schema->columns) {
            const QString name = QString::fromLatin1(column.name);
            if (present.contains(name.toLower()))
                continue;
            QString value = QStringLiteral("NULL");
            bool has = false;
            if (name == u"GUIDKey")
                // Keeps the rows of one goal together for the step reader.
                value = QStringLiteral("CAST(UID AS TEXT)");
            else if (qstrcmp(column.type, "datetime") == 0)
                value = QString::number(RecordDefaultDate().m_dt, 'g', 17);
            else if (const int n = NumberDefault(name, has); has)
                value = QString::number(n);
            extra += QStringLiteral(", ") + value + QStringLiteral(" AS [") + name + u']';
        }
    }
    switch (dataType) {
    case DT_WEEKLYVELLICOR:
        extra.replace(QStringLiteral("CAST(UID"), QStringLiteral("CAST(wc.UID"));
        return QStringLiteral("Select wc.*, r.*") + extra
               + QStringLiteral(" From WeeklyVellicor wc Left Join Role r ON wc.UID = r.RoleUID Order By wc.UID");
    case DT_GOAL:
        extra.replace(QStringLiteral("CAST(UID"), QStringLiteral("CAST(g1.UID"));
        return QStringLiteral("Select g1.*, g2.MiddleStep, g2.LimitDateStep") + extra
               + QStringLiteral(" From Goal g1 Left Join GoalMiddleStep g2 ON g1.UID = g2.GoalUID "
                                "Order By g1.UID, g2.rowid");
    default:
        return QStringLiteral("Select *") + extra + QStringLiteral(" From ") + table;
    }
}

bool CMergeDB::ImportOldTable(int dataType)
{
    const QString table = GetTableName(dataType);
    QStringList needed{table};
    if (dataType == DT_WEEKLYVELLICOR)
        needed << QStringLiteral("Role");
    else if (dataType == DT_GOAL)
        needed << QStringLiteral("GoalMiddleStep");
    for (const QString& t : needed) {
        if (!HasTable(*m_otherDb, t)) {
            theLog.LogW("CMergeDB::ImportOldTable", __LINE__, 2, QStringLiteral("No table [") + t + u']');
            return true;
        }
    }
    CQDRecordsetPtr rs = m_otherDb->Select(OldSelect(dataType, table));
    if (!rs) {
        theLog.LogW("CMergeDB::ImportOldTable", __LINE__, 3, QStringLiteral("Cannot read [") + table + u']');
        return false;
    }
    m_total += rs->GetRecordCount();
    const bool group = dataType == DT_ADDRESSGROUP || dataType == DT_PLOGGROUP;
    m_oldKeysType = 0;
    int rowNumber = 0;
    while (!rs->IsEOF()) {
        if (Cancelled())
            return false;
        ++rowNumber;
        Step();
        if (group) {
            if (InsertOldRecord(rs.get(), dataType, 1) != 0)
                return false;
            continue;
        }
        const COleDateTime rowTime = rs->GetDate("ModifyTime");
        QString key;
        int found = 0;
        int made = ConverterGUID(rs.get(), key, 1);
        if (made == 1) {
            found = CheckKSEDuplicated(key, rowTime, dataType, 1);
            if (found == 0) {
                made = ConverterGUID(rs.get(), key, 2);
                if (made == 1)
                    found = CheckKSEDuplicated(key, rowTime, dataType, 2);
            }
        }
        if (found < 0)
            return false;
        if (made < 0) {
            // The row's own text is never logged: it comes from outside.
            theLog.LogW("CMergeDB::ImportOldTable", __LINE__, 2,
                        QStringLiteral("Bad key number; row skipped [") + table + QStringLiteral("] row [")
                            + QString::number(rowNumber) + u']');
            SkipOldRecord(rs.get(), dataType);
            continue;
        }
        if (found == RuleSkip) {
            SkipOldRecord(rs.get(), dataType);
            continue;
        }
        if (InsertOldRecord(rs.get(), dataType, found == RuleReplace ? 0 : 1) != 0)
            return false;
        NoteOldKey(m_writtenOldKey, m_mergeTime, found == RuleReplace);
    }
    return true;
}

void CMergeDB::SkipOldRecord(CQDRecordset* rs, int dataType)
{
    if (dataType != DT_GOAL) {
        rs->MoveNext();
        return;
    }
    // A goal comes as one row per step.
    const CSqlValue uid = rs->GetValue("UID");
    do
        rs->MoveNext();
    while (!rs->IsEOF() && rs->GetValue("UID") == uid);
}

int CMergeDB::ConverterGUID(CQDRecordset* rs, QString& key, int mode)
{
    key.clear();
    qint64 uid = 0;
    if ((mode & 1) && !WholeNumber(rs->GetValue("UID"), kMaxUid, uid))
        return -1;
    qint64 webKey = 0;
    if (mode & 2) {
        const CSqlValue value = rs->HasColumn("WebDataKey") ? rs->GetValue("WebDataKey") : CSqlValue();
        if (!value.IsNull() && !WholeNumber(value, kMaxWebKey, webKey))
            return -1;
        if (mode == 2 && webKey == 0)
            return 0;
    }
    // Right-aligned with leading zeros, so that no two numbers share a key.
    AppendShaped(key, QString::number(uid).rightJustified(kUidWidth, u'0'));
    if (mode & 2) {
        AppendShaped(key, QString::number(webKey).rightJustified(kWebKeyWidth, u'0'));
        if (mode == 2)
            key = key.right(kWebKeyLength);
    }
    if (mode == 3) {
        QString fresh;
        CTrellaneDoc::CreateGUIDKey(fresh);
        key += fresh.right(7).toUpper();
    }
    return 1;
}

int CMergeDB::CheckKSEDuplicated(const QString& key, const COleDateTime& rowTime, int dataType, int mode)
{
    m_matchedKey.clear();
    // The live keys are read once per table and kept by their parts, so
    // each old row is looked up, not compared with every live row.
    if (m_oldKeysType != dataType) {
        m_oldUidKeys.clear();
        m_oldWebKeys.clear();
        CQDRecordsetPtr rs = MainDb().Select(QStringLiteral("Select GUIDKey, ModifyTime From ") + GetTableName(dataType));
        if (!rs)
            return -1;
        for (; !rs->IsEOF(); rs->MoveNext())
            NoteOldKey(rs->GetString("GUIDKey"), rs->GetDate("ModifyTime"), false);
        m_oldKeysType = dataType;
    }
    const QString part = mode == 1 ? key.left(kUidKeyLength) : key.right(kWebKeyLength);
    const auto& index = mode == 1 ? m_oldUidKeys : m_oldWebKeys;
    const auto found = index.constFind(part);
    if (found == index.constEnd())
        return RuleInsert;
    const COleDateTime local = found->second;
    const auto toSecond = [](const COleDateTime& t) {
        return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), t.GetSecond());
    };
    if (rowTime.GetStatus() == COleDateTime::valid && local.GetStatus() == COleDateTime::valid
        && toSecond(rowTime).m_dt > toSecond(local).m_dt) {
        m_matchedKey = ConvertSpecialChars(found->first, 1);
        return RuleReplace;
    }
    return RuleSkip;
}

void CMergeDB::NoteOldKey(const QString& storedKey, const COleDateTime& time, bool replace)
{
    // The parts the lookups compare: characters 1-17 and 18-29 of the key.
    const QString uidPart = storedKey.left(17);
    const QString webPart = storedKey.mid(17, 12);
    if (replace || !m_oldUidKeys.contains(uidPart))
        m_oldUidKeys.insert(uidPart, {storedKey, time});
    if (replace || !m_oldWebKeys.contains(webPart))
        m_oldWebKeys.insert(webPart, {storedKey, time});
}

int CMergeDB::CountOldMiddleSteps(const CSqlValue& goalUid)
{
    CQDRecordsetPtr rs = m_otherDb->Select(
        QStringLiteral("Select Count(g1.UID) AS [Count] From Goal g1 LEFT JOIN GoalMiddleStep g2 On g1.UID = "
                       "g2.GoalUID Where g1.UID = ? And g2.MiddleStep <> ''"),
        {goalUid});
    if (!rs)
        return -1;
    return rs->IsEOF() ? 0 : rs->GetInt("Count");
}

int CMergeDB::InsertOldRecord(CQDRecordset* rs, int dataType, int isNew)
{
    std::unique_ptr<CBaseData> record(CTrellaneDoc::CreateDataCopy(dataType));
    if (!record)
        return -1;
    const bool group = dataType == DT_ADDRESSGROUP || dataType == DT_PLOGGROUP;
    QString key;
    if (group)
        CTrellaneDoc::CreateGUIDKey(key);
    else if (ConverterGUID(rs, key, 3) != 1)
        return -1;

    // What the current layout does not name is read before the reader
    // moves on.
    const QString subject = OldText(rs, "Subject");
    const QString groupName = dataType == DT_PLOG ? OldText(rs, "GroupName") : QString();
    const int cycle = rs->HasColumn("RepeatCycle") ? rs->GetInt("RepeatCycle") : 0;
    if (dataType == DT_GOAL) {
        const int steps = CountOldMiddleSteps(rs->GetValue("UID"));
        if (steps < 0)
            return -1;
        // -1 tells the reader there is nothing to take (0 would make it
        // count the steps in the current layout).
        static_cast<CGoalSet*>(record.get())->MiddleStepCount = steps > 0 ? steps : -1;
    }
    const int before = rs->GetPosition();
    // The version-100 reading is the old layout's: roles in the weekly row,
    // steps as "MiddleStep" texts.
    m_doc.SetRSToBaseData(rs, record.get(), dataType == DT_GOAL ? TRUE : FALSE, FALSE, TRUE, 100, m_otherDb);
    if (rs->GetPosition() == before)
        rs->MoveNext();

    switch (dataType) {
    case DT_PRIMARYTASK:
    case DT_SCHEDULE:
    case DT_MISSION: {
        QString& text = *record->GetString(0);
        const QString content = text;
        text = subject;
        if (!content.isEmpty())
            text += QStringLiteral("\r\n\r\n") + content;
        break;
    }
    case DT_PLOG: {
        auto* plog = static_cast<CPlog*>(record.get());
        // Placed in the group of that name, made when there is none.
        plog->Group.SetGUIDKey(QString());
        plog->Group.Content = groupName;
        break;
    }
    case DT_GOAL: {
        auto* goal = static_cast<CGoalSet*>(record.get());
        goal->MiddleStepCount = goal->GetCount();
        ForEachChild(goal, [this](CBaseData* step) { step->SetModifyTime(m_mergeTime); });
        break;
    }
    case DT_WEEKLYVELLICOR:
        ForEachChild(static_cast<CWeeklyVellicor*>(record.get()), [this](CBaseData* child) {
            auto* link = static_cast<CWLLink*>(child);
            link->SetModifyTime(m_mergeTime);
            if (link->Role)
                link->Role->SetModifyTime(m_mergeTime);
            ForEachChild(link, [this](CBaseData* goal) { goal->SetModifyTime(m_mergeTime); });
        });
        break;
    default:
        break;
    }
    if (dataType == DT_PRIMARYTASK) {
        auto* task = static_cast<CPrimaryTask*>(record.get());
        if (task->Repeat == kRepeatByWeekOrder)
            task->RepeatWeekOrder = WORD(cycle);
        if (task->RepeatEndDate.GetStatus() == COleDateTime::valid && std::trunc(task->RepeatEndDate.m_dt) == kOpenRepeatEnd)
            task->IsSetRepeatEndTime = 0;
    } else if (dataType == DT_SCHEDULE) {
        auto* schedule = static_cast<CSchedule*>(record.get());
        if (schedule->Repeat == kRepeatByWeekOrder)
            schedule->RepeatWeekOrder = WORD(cycle);
        if (schedule->RepeatEndDate.GetStatus() == COleDateTime::valid
            && std::trunc(schedule->RepeatEndDate.m_dt) == kOpenRepeatEnd)
            schedule->IsSetRepeatEndDate = 0;
    }

    record->SetModifyTime(m_mergeTime);
    int result = 0;
    if (isNew) {
        result = m_doc.NewData(record.get(), key, &MainDb(), TRUE);
    } else {
        record->SetGUIDKey(m_matchedKey);
        result = m_doc.UpdateData(record.get(), &MainDb(), TRUE);
    }
    m_writtenOldKey = record->GetGUIDKey();
    return result == 0 ? 0 : -1;
}
