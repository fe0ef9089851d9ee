// The merge of a restore against the plainest possible write of the same
// rows. An incoming file of 10,000 schedules and 10,000 primary tasks, half
// of them under keys the live store holds with an earlier ModifyTime, is
// merged by ImportData (5010, then 5000, in one transaction) into a store of
// 20,000. On a copy of the same store with a UNIQUE index on GUIDKey, one
// prepared INSERT OR REPLACE writes the same rows in one transaction.
// PASS when the merge takes at most three times the raw write.
//
// Then the merge of the other edition's file (old rows keyed by UID, each
// looked up against the live keys) at 3,000, 6,000 and 12,000 tasks into an
// empty store: PASS when 12,000 take at most six times as long as 3,000
// (linear would be four; a lookup that scans the table grows as the square).
#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchUtil.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"

namespace {

constexpr int kRows = 10000;

const char* const kTask =
    "Insert Into Primarytask Values (?, 45000.0, ?, ?, 6, 3, ?, 0.0, 0, 0, 0, 0.0, 0.0, 0, 0, 0, 0)";
const char* const kSchedule = "Insert Into Schedule Values (?, 45000.0, ?, ?, 0, ?, ?, 0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, "
                              "0, 0.0, 0)";

// Fills a file's two tables: keys prefix + n for n in [from, from + kRows).
void Fill(const QString& path, int from, double modified)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (const char* sql : {kTask, kSchedule}) {
        sqlite3_stmt* stmt = nullptr;
        bench::Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
        const QString prefix = sql == kTask ? QStringLiteral("T") : QStringLiteral("S");
        for (int n = from; n < from + kRows; ++n) {
            bench::BindText(stmt, 1, prefix + QString::number(n).rightJustified(35, u'0'));
            sqlite3_bind_double(stmt, 2, modified);
            bench::BindText(stmt, 3, QStringLiteral("내용 %1").arg(n));
            sqlite3_bind_double(stmt, 4, 45700.0 + n % 300);
            if (sql == kSchedule)
                sqlite3_bind_double(stmt, 5, 45700.04 + n % 300);
            bench::Check(sqlite3_step(stmt), db, "insert");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Copies every row of the incoming tables into the store by INSERT OR
// REPLACE; milliseconds.
double RawWrite(const QString& store, const QString& incoming)
{
    sqlite3* db = nullptr;
    sqlite3* in = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(store).constData(), &db), db, "open");
    bench::Check(sqlite3_open(QFile::encodeName(incoming).constData(), &in), in, "open");
    bench::Check(sqlite3_exec(db, "Create Unique Index ut On Primarytask (GUIDKey); Create Unique Index us On Schedule "
                                  "(GUIDKey)",
                              nullptr, nullptr, nullptr),
                 db, "index");
    QElapsedTimer timer;
    timer.start();
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (const char* table : {"Schedule", "Primarytask"}) {
        sqlite3_stmt* read = nullptr;
        bench::Check(sqlite3_prepare_v2(in, (QByteArray("Select * From ") + table).constData(), -1, &read, nullptr), in,
                     "select");
        const int columns = sqlite3_column_count(read);
        QByteArray sql = QByteArray("Insert Or Replace Into ") + table + " Values (?";
        for (int c = 1; c < columns; ++c)
            sql += ", ?";
        sql += ')';
        sqlite3_stmt* write = nullptr;
        bench::Check(sqlite3_prepare_v2(db, sql.constData(), -1, &write, nullptr), db, "prepare");
        while (sqlite3_step(read) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
            bench::Check(sqlite3_step(write), db, "write");
            sqlite3_reset(write);
        }
        sqlite3_finalize(read);
        sqlite3_finalize(write);
    }
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(in);
    sqlite3_close(db);
    return ms;
}

// Merges an old-edition file of rows tasks into a blank store in folder;
// the time in ms, or -1.
double OldEditionMerge(const QString& folder, int rows)
{
    if (!bench::CopyBlankDataFiles(folder))
        return -1;
    const QString oldPath = folder + QStringLiteral("/QDData.vdb");
    {
        CQDDatabase old;
        QFile layout(QStringLiteral(TRELLANE_TEST_FIXTURES "/old_edition_layout.sql"));
        if (!old.OpenFile(oldPath, QString(), CQDDatabase::CreateNew) || !layout.open(QIODevice::ReadOnly))
            return -1;
        QString script;
        for (const QString& line : QString::fromUtf8(layout.readAll()).split(u'\n')) {
            if (!line.startsWith(QStringLiteral("--")))
                script += line + u'\n';
        }
        for (const QString& statement : script.split(u';', Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty() && !old.QueryExecute(statement))
                return -1;
        }
        CQDTransaction fill(old);
        for (int n = 1; n <= rows; ++n) {
            if (!old.QueryExecute(QStringLiteral("Insert Into Primarytask (UID, WebDataKey, CreateTime, ModifyTime, Subject, "
                                                 "Content, Status, Priority, TaskDate, Repeat, IsSetRepeatEndTime, "
                                                 "RepeatTime, IsDelete) Values (?, ?, 45600.0, 45600.0, ?, '', 1, 2, "
                                                 "45600.0, 0, 0, 1, 0)"),
                                  {n, n, QStringLiteral("task %1").arg(n)}))
                return -1;
        }
        if (!fill.Commit())
            return -1;
    }
    CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
    CQDDatabase mainDb;
    if (!mainDb.OpenFile(folder + QStringLiteral("/KVEData.vdb"), QString()))
        return -1;
    CMergeDB merge(doc);
    QElapsedTimer timer;
    timer.start();
    if (merge.MergeDatabase(oldPath, &mainDb, 1, 1 << 1) != 1) {
        std::fprintf(stderr, "the old-edition merge failed\n");
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString live = home.filePath(QStringLiteral("live"));
    const QString in = home.filePath(QStringLiteral("in"));
    const QString raw = home.filePath(QStringLiteral("raw"));
    if (!bench::CopyBlankDataFiles(live) || !bench::CopyBlankDataFiles(in) || !bench::CopyBlankDataFiles(raw))
        return 2;
    // The store: 20,000 rows at an earlier time; the incoming file: half of
    // them again, later, and as many new ones.
    Fill(live + QStringLiteral("/KVEData.vdb"), 0, 45600.0);
    Fill(raw + QStringLiteral("/KVEData.vdb"), 0, 45600.0);
    Fill(in + QStringLiteral("/KVEData.vdb"), kRows / 2, 45650.0);

    double merged = 0;
    {
        CTrellaneDoc doc(live + QStringLiteral("/KVEData.vdb"), live + QStringLiteral("/KVEFile.vdb"));
        CQDDatabase mainDb;
        CQDDatabase fileDb;
        CQDDatabase incoming;
        if (!mainDb.OpenFile(live + QStringLiteral("/KVEData.vdb"), QString())
            || !fileDb.OpenFile(live + QStringLiteral("/KVEFile.vdb"), QString())
            || !incoming.OpenFile(in + QStringLiteral("/KVEData.vdb"), QString(), CQDDatabase::ReadOnlyUntrusted))
            return 2;
        CMergeDB merge(doc);
        merge.SetConnections(&mainDb, &fileDb);
        merge.SetMergeTime(COleDateTime(45700.0));
        QElapsedTimer timer;
        timer.start();
        CQDTransaction transaction(mainDb);
        if (merge.ImportData(&incoming, 5010) != 1 || merge.ImportData(&incoming, 5000) != 1 || !transaction.Commit()) {
            std::fprintf(stderr, "the merge failed\n");
            return 2;
        }
        merged = double(timer.nsecsElapsed()) / 1e6;
    }
    const double plain = RawWrite(raw + QStringLiteral("/KVEData.vdb"), in + QStringLiteral("/KVEData.vdb"));
    const double ratio = merged / plain;
    std::printf("merge %.1f ms, INSERT OR REPLACE %.1f ms, ratio %.2f (target <= 3)\n", merged, plain, ratio);

    double oldTimes[3] = {};
    const int oldRows[3] = {3000, 6000, 12000};
    for (int i = 0; i < 3; ++i) {
        oldTimes[i] = OldEditionMerge(home.filePath(QStringLiteral("old%1").arg(i)), oldRows[i]);
        if (oldTimes[i] < 0)
            return 2;
        std::printf("old-edition merge of %d tasks: %.1f ms\n", oldRows[i], oldTimes[i]);
    }
    const double growth = oldTimes[2] / oldTimes[0];
    std::printf("12,000 / 3,000: %.2f (target <= 6)\n", growth);
    const bool met = ratio <= 3.0 && growth <= 6.0;
    std::printf("goal %s\n", met ? "met" : "not met");
    return met ? 0 : 1;
}
