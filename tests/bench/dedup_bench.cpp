// Duplicate removal against the plainest SQL that finds the same rows. A
// store of 20,000 tasks, 20,000 appointments and 5,000 contacts, a tenth of
// each a copy of another record under its own key, is cleaned by
// RemoveAllDuplicateData. On a copy of the same store one window query per
// table (ROW_NUMBER() OVER (PARTITION BY the compared columns ORDER BY the
// read's order)) finds the later copies and one UPDATE per table marks them,
// all in one transaction. PASS when the removal takes at most three times
// the raw pass and both remove the same number of rows.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchUtil.h"
#include "data/QDDatabase.h"
#include "data/Schema.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"

namespace {

// With Source below, each count's last tenth copies its first records: 18,000 unique tasks and
// 2,000 copies, the same for appointments, and 4,500 and 500 for contacts. That makes 4,500
// duplicate rows in all for each pass to flag.
constexpr int kTasks = 20000;
constexpr int kSchedules = 20000;
constexpr int kContacts = 5000;

// The n-th record's own number: the last tenth repeat the first ones.
int Source(int n, int count)
{
    // Integer division gives the copy count. For count 20000, unique is 18000, so n = 17999 maps
    // to itself, n = 18000 maps to 0 and n = 19999 maps to 1999. Each copy therefore repeats
    // exactly one earlier record.
    const int unique = count - count / 10;
    return n < unique ? n : n - unique;
}

// Writes all three tables in one transaction, with one prepared statement per table that is
// rebound and reset for every row. Only the key comes from n. Every other bound value comes from s
// = Source(n), and the literals are the same on every row, so a copy differs from its source only
// in key.
void Fill(const QString& path)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* stmt = nullptr;
    bench::Check(sqlite3_prepare_v2(db,
                                    "Insert Into Primarytask Values (?, 45000.0, 45000.0, ?, ?, ?, ?, 0.0, 0, 0, 0, "
                                    "0.0, 0.0, 1, 0, 0, 0)",
                                    -1, &stmt, nullptr),
                 db, "prepare");
    for (int n = 0; n < kTasks; ++n) {
        const int s = Source(n, kTasks);
        // The key is "T" plus n zero-padded to 35 digits, so it is unique per row and sorts as
        // text in n order.
        bench::BindText(stmt, 1, QStringLiteral("T%1").arg(n, 35, 10, QChar(u'0')));
        bench::BindText(stmt, 2, QStringLiteral("할 일 %1").arg(s));
        sqlite3_bind_int(stmt, 3, s % 7);
        sqlite3_bind_int(stmt, 4, s % 9);
        // The quarter day on odd n is a time of day. The raw pass compares CAST(TaskDate AS
        // INTEGER), so only the whole day counts.
        sqlite3_bind_double(stmt, 5, 45700.0 + s % 365 + (n % 2 ? 0.25 : 0.0));
        bench::Check(sqlite3_step(stmt), db, "task");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    bench::Check(sqlite3_prepare_v2(db,
                                    "Insert Into Schedule Values (?, 45000.0, 45000.0, ?, 0, ?, ?, 0, 0, 0.0, 0.0, 1, "
                                    "0, 0, 0, ?, 0, 0.0, 0)",
                                    -1, &stmt, nullptr),
                 db, "prepare");
    for (int n = 0; n < kSchedules; ++n) {
        const int s = Source(n, kSchedules);
        // The start is a whole day s % 365 plus (s % 96)/96 of a day, a multiple of 15 minutes;
        // the end is one hour (1/24 day) later.
        const double start = 45700.0 + s % 365 + (s % 96) / 96.0;
        bench::BindText(stmt, 1, QStringLiteral("S%1").arg(n, 35, 10, QChar(u'0')));
        bench::BindText(stmt, 2, QStringLiteral("약속 %1").arg(s));
        sqlite3_bind_double(stmt, 3, start);
        sqlite3_bind_double(stmt, 4, start + 1.0 / 24.0);
        sqlite3_bind_int(stmt, 5, s % 4);
        bench::Check(sqlite3_step(stmt), db, "schedule");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    bench::Check(sqlite3_prepare_v2(db,
                                    "Insert Into AddressBook Values (?, 45000.0, 45000.0, ?, '', ?, '', '', '', ?, '', "
                                    "'', '', '', 1, '', '', '', '', ?, ?, '', '', '', 0)",
                                    -1, &stmt, nullptr),
                 db, "prepare");
    for (int n = 0; n < kContacts; ++n) {
        const int s = Source(n, kContacts);
        bench::BindText(stmt, 1, QStringLiteral("A%1").arg(n, 35, 10, QChar(u'0')));
        bench::BindText(stmt, 2, QStringLiteral("이름 %1").arg(s));
        // Every contact gets the default group key, so the group never tells records apart.
        bench::BindText(stmt, 3, QString::fromLatin1(kDefaultGroupKey));
        bench::BindText(stmt, 4, QStringLiteral("p%1@example.org").arg(s));
        // The memo repeats every 50 sources, but name, email and phone still follow s, so only
        // true copies agree on every compared column.
        bench::BindText(stmt, 5, QStringLiteral("메모 %1").arg(s % 50));
        bench::BindText(stmt, 6, QStringLiteral("010-%1").arg(s, 8, 10, QChar(u'0')));
        bench::Check(sqlite3_step(stmt), db, "contact");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Sums the rows flagged IsDelete = 1 over the three tables. Both stores are counted alike, so the
// totals compare the two passes.
int Deleted(const QString& path)
{
    return int(bench::QueryInt64(path, "Select (Select count(*) From Primarytask Where IsDelete = 1) + (Select count(*) "
                                       "From Schedule Where IsDelete = 1) + (Select count(*) From AddressBook Where "
                                       "IsDelete = 1)"));
}

// The window pass; milliseconds.
double RawPass(const QString& path)
{
    // Table, compared columns, the read's order.
    const char* const passes[][3] = {
        {"Primarytask",
         "CAST(TaskDate AS INTEGER), Status, Priority, Repeat, Content, CASE WHEN Repeat <> 0 THEN "
         "CAST(RepeatStartDate AS INTEGER) || ',' || IsSetRepeatEndTime || ',' || CASE WHEN IsSetRepeatEndTime THEN "
         "CAST(RepeatEndDate AS INTEGER) END || ',' || RepeatTime || ',' || RepeatDayOfWeek || ',' || "
         "RepeatWeekOrder END",
         "TaskDate DESC, Status DESC, Priority DESC, Content DESC"},
        {"Schedule",
         "CAST(round(StartTime * 86400) AS INTEGER) / 60, CAST(round(EndTime * 86400) AS INTEGER) / 60, Allday, "
         "CalendarType, Category, Content, Repeat, CASE WHEN Repeat <> 0 THEN CAST(round(RepeatStartDate * 86400) AS "
         "INTEGER) / 60 || ',' || IsSetRepeatEndDate || ',' || CASE WHEN IsSetRepeatEndDate THEN "
         "CAST(round(RepeatEndDate * 86400) AS INTEGER) / 60 END || ',' || RepeatTime || ',' || RepeatDayOfWeek || "
         "',' || RepeatWeekOrder END",
         "rowid"},
        {"AddressBook",
         "Name, NickName, Company, Department, Position, Email, HomePostalCode, HomeAddress, CompanyPostalCode, "
         "CompanyAddress, BirthYear, BirthMonth, BirthDay, Homepage, Memo, MobilePhone, CompanyPhone, HomePhone, Fax, "
         "GroupGUID, Solar",
         "Name ASC, GUIDKey ASC"},
    };
    // The connection is opened before the timer starts, so opening is not part of the measured
    // time.
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    QElapsedTimer timer;
    timer.start();
    // All three UPDATEs share one transaction, and the commit falls inside the measured time.
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (const auto& pass : passes) {
        // ROW_NUMBER restarts at 1 within each group of not-yet-deleted rows that are equal on the
        // compared columns, and every row numbered above 1 is flagged. A group of k equal rows
        // loses k − 1, whichever comes first. PARTITION BY puts NULLs together, so rows that do
        // not repeat, whose CASE yields NULL, can still match one another. Appointment times are
        // rounded to whole seconds and then divided down to whole minutes.
        const QByteArray sql = QByteArray("Update ") + pass[0]
                               + " Set IsDelete = 1, ModifyTime = 45800.0 Where rowid In (Select rowid From (Select "
                                 "rowid, ROW_NUMBER() OVER (PARTITION BY "
                               + pass[1] + " ORDER BY " + pass[2] + ") AS n From " + pass[0]
                               + " Where IsDelete = 0) Where n > 1)";
        bench::Check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db, "window pass");
    }
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both stores live under this temporary folder, which goes away when the program ends.
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString live = home.filePath(QStringLiteral("live"));
    const QString raw = home.filePath(QStringLiteral("raw"));
    // Two separate copies of the blank files let each pass start from identical data. Return code
    // 2 means setup failed, 1 means the goal was not met.
    if (!bench::CopyBlankDataFiles(live) || !bench::CopyBlankDataFiles(raw))
        return 2;
    Fill(live + QStringLiteral("/KVEData.vdb"));
    Fill(raw + QStringLiteral("/KVEData.vdb"));

    // Only the RemoveAllDuplicateData call is timed; building the document and the merge object
    // happen before the timer starts. The block ends both objects before the counts are read.
    double removed = 0;
    {
        CTrellaneDoc doc(live + QStringLiteral("/KVEData.vdb"), live + QStringLiteral("/KVEFile.vdb"));
        CMergeDB merge(doc);
        QElapsedTimer timer;
        timer.start();
        merge.RemoveAllDuplicateData();
        removed = double(timer.nsecsElapsed()) / 1e6;
    }
    const double plain = RawPass(raw + QStringLiteral("/KVEData.vdb"));
    const int byMerge = Deleted(live + QStringLiteral("/KVEData.vdb"));
    const int byWindow = Deleted(raw + QStringLiteral("/KVEData.vdb"));
    // The ratio is merge time over window-pass time; for example, 900 ms against 400 ms gives
    // 2.25, which passes.
    const double ratio = removed / plain;
    std::printf("RemoveAllDuplicateData %.1f ms (%d rows), window pass %.1f ms (%d rows), ratio %.2f\n", removed,
                byMerge, plain, byWindow, ratio);
    const bool pass = ratio <= 3.0 && byMerge == byWindow;
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
