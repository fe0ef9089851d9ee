// The merge of a restore against the plainest possible write of the same
// rows. An incoming file of 10,000 schedules and 10,000 primary tasks, half
// of them under keys the live store holds with an earlier ModifyTime, is
// merged by ImportData (5010, then 5000, in one transaction) into a store of
// 20,000. On a copy of the same store with a UNIQUE index on GUIDKey, one
// prepared INSERT OR REPLACE writes the same rows in one transaction.
// PASS when the merge takes at most three times the raw write.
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
    std::printf("merge %.1f ms, INSERT OR REPLACE %.1f ms, ratio %.2f\n", merged, plain, ratio);
    std::printf("goal %s\n", ratio <= 3.0 ? "met" : "not met");
    return ratio <= 3.0 ? 0 : 1;
}
