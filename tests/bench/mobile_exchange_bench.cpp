// The mobile exchange files against the plainest handling of the same rows.
//
// Export: 20,000 changed records (10,000 schedules, 5,000 tasks, 5,000
// contacts) go into SendFile.db by SyncDBExport; the plain way selects the
// same rows with one prepared SELECT per table, writes them with prepared
// INSERTs into a file of the same sixteen tables in one transaction and
// enciphers it.
// Import: that file is merged into a store of 20,000 records (half of the
// keys shared, older there) by SyncDBImport and the apply of its changes;
// the plain way writes the same rows by INSERT OR REPLACE in one
// transaction into a copy of the store with a UNIQUE index on GUIDKey.
// PASS when each ratio is at most 3.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchUtil.h"
#include "common/QDCrypto.h"
#include "data/QDDatabase.h"
#include "data/TrellaneDoc.h"
#include "exchange/KeyList.h"
#include "exchange/MergeDB.h"

namespace {

constexpr int kSchedules = 10000;
constexpr int kTasks = 5000;
constexpr int kContacts = 5000;

struct Table
{
    const char* name;
    int rows;
    const char* insert;
};

const Table kTables[] = {
    {"Schedule", kSchedules,
     "Insert Into Schedule Values (?, 45000.0, ?, ?, 0, ?, ?, 0, 0, 0.0, 0.0, 1, 0, 0, 0, 0, 0, 0.0, 0)"},
    {"Primarytask", kTasks, "Insert Into Primarytask Values (?, 45000.0, ?, ?, 6, 3, ?, 0.0, 0, 0, 0, 0.0, ?, 1, 0, 0, 0)"},
    {"AddressBook", kContacts,
     "Insert Into AddressBook Values (?, 45000.0, ?, ?, '', 'EECBA2FB-2DAE-4ADD-A170-3C7DA967702C', '', '', '', ?, "
     "'', '', '', '', 1, '', '', '', '', '', '', '', '', '', 0)"},
};

// Fills a store: keys n in [from, from + rows) of each table.
void Fill(const QString& path, int from, double modified)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (const Table& table : kTables) {
        sqlite3_stmt* stmt = nullptr;
        bench::Check(sqlite3_prepare_v2(db, table.insert, -1, &stmt, nullptr), db, "prepare");
        for (int n = from; n < from + table.rows; ++n) {
            bench::BindText(stmt, 1, QLatin1StringView(table.name).left(1) + QString::number(n).rightJustified(35, u'0'));
            sqlite3_bind_double(stmt, 2, modified);
            bench::BindText(stmt, 3, QStringLiteral("내용's %1").arg(n));
            sqlite3_bind_double(stmt, 4, 45700.0 + n % 300);
            if (sqlite3_bind_parameter_count(stmt) >= 5)
                sqlite3_bind_double(stmt, 5, 45700.04 + n % 300);
            bench::Check(sqlite3_step(stmt), db, "insert");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The plain export: a prepared SELECT per table, the rows bound into
// INSERTs of a file made with schema (the exchange file's statements), one
// transaction, then the file cipher. Milliseconds.
double PlainExport(const QString& store, const QStringList& schema, const QString& out)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3* db = nullptr;
    sqlite3* file = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(store).constData(), &db), db, "open");
    bench::Check(sqlite3_open(QFile::encodeName(out).constData(), &file), file, "create");
    bench::Check(sqlite3_exec(file, "PRAGMA synchronous=0; PRAGMA journal_mode=memory; BEGIN", nullptr, nullptr, nullptr),
                 file, "begin");
    for (const QString& create : schema)
        bench::Check(sqlite3_exec(file, create.toUtf8().constData(), nullptr, nullptr, nullptr), file, "table");
    const struct {
        const char* from;
        const char* to;
    } pairs[] = {{"Schedule", "Schedule"}, {"Primarytask", "PrimaryTask"}, {"AddressBook", "AddressBook"}};
    // Every row has a ModifyTime above 0.
    for (const auto& pair : pairs)
        bench::CopyRows(db, QByteArray("Select * From ") + pair.from + " where ModifyTime > 0.0", file, "insert into",
                        pair.to);
    bench::Check(sqlite3_exec(file, "COMMIT", nullptr, nullptr, nullptr), file, "commit");
    sqlite3_close(file);
    sqlite3_close(db);
    CQDCrypto crypto;
    if (crypto.File(out, TRUE, TRUE, QString(), CQDCrypto::Pieces::Separate).isEmpty()) {
        std::fprintf(stderr, "the plain export could not be enciphered\n");
        std::exit(2);
    }
    return Ms(timer);
}

// The plain import: every row of the clear exchange file written into the
// store by INSERT OR REPLACE in one transaction. Milliseconds.
double PlainImport(const QString& store, const QString& clearFile)
{
    sqlite3* db = nullptr;
    sqlite3* in = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(store).constData(), &db), db, "open");
    bench::Check(sqlite3_open(QFile::encodeName(clearFile).constData(), &in), in, "open");
    bench::Check(sqlite3_exec(db,
                              "Create Unique Index us On Schedule (GUIDKey); Create Unique Index ut On Primarytask "
                              "(GUIDKey); Create Unique Index ua On AddressBook (GUIDKey)",
                              nullptr, nullptr, nullptr),
                 db, "index");
    QElapsedTimer timer;
    timer.start();
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    const struct {
        const char* from;
        const char* to;
    } pairs[] = {{"Schedule", "Schedule"}, {"PrimaryTask", "Primarytask"}, {"AddressBook", "AddressBook"}};
    for (const auto& pair : pairs)
        bench::CopyRows(in, QByteArray("Select * From ") + pair.from, db, "Insert Or Replace Into", pair.to);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const double ms = Ms(timer);
    sqlite3_close(in);
    sqlite3_close(db);
    return ms;
}

QStringList SchemaOf(const QString& clearFile)
{
    QStringList statements;
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(clearFile).constData(), &db), db, "open");
    sqlite3_stmt* stmt = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "select sql from sqlite_schema order by rowid", -1, &stmt, nullptr), db, "schema");
    while (sqlite3_step(stmt) == SQLITE_ROW)
        statements << bench::ColumnText(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return statements;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString phone = home.filePath(QStringLiteral("phone"));
    const QString live = home.filePath(QStringLiteral("live"));
    const QString raw = home.filePath(QStringLiteral("raw"));
    if (!bench::CopyBlankDataFiles(phone) || !bench::CopyBlankDataFiles(live) || !bench::CopyBlankDataFiles(raw))
        return 2;
    // The exporting store has half its keys in common with the importing
    // one, and later.
    Fill(phone + QStringLiteral("/KVEData.vdb"), kSchedules / 2, 45650.0);
    Fill(live + QStringLiteral("/KVEData.vdb"), 0, 45600.0);
    Fill(raw + QStringLiteral("/KVEData.vdb"), 0, 45600.0);
    const QString sendFile = home.filePath(QStringLiteral("SendFile.db"));

    double exported = 0;
    {
        CTrellaneDoc doc(phone + QStringLiteral("/KVEData.vdb"), phone + QStringLiteral("/KVEFile.vdb"));
        std::atomic<int> running{1};
        CMergeDB merge(doc);
        QElapsedTimer timer;
        timer.start();
        if (merge.SyncDBExport(QStringLiteral("BENCH-PHONE"), sendFile, &running, 101) != CMergeDB::ResultDone) {
            std::fprintf(stderr, "the export failed\n");
            return 2;
        }
        exported = Ms(timer);
    }
    CQDCrypto decipher;
    const QString clear =
        decipher.File(sendFile, FALSE, FALSE, home.filePath(QStringLiteral("clear.db")), CQDCrypto::Pieces::Separate);
    if (clear.isEmpty())
        return 2;
    const double plainExport =
        PlainExport(phone + QStringLiteral("/KVEData.vdb"), SchemaOf(clear), home.filePath(QStringLiteral("plain.db")));

    double imported = 0;
    {
        CTrellaneDoc doc(live + QStringLiteral("/KVEData.vdb"), live + QStringLiteral("/KVEFile.vdb"));
        std::atomic<int> running{1};
        CKeyList keys;
        CMergeDB merge(doc);
        merge.SetKeyList(&keys);
        CQDDatabase db;
        if (!db.OpenFile(live + QStringLiteral("/KVEData.vdb"), QString()))
            return 2;
        QElapsedTimer timer;
        timer.start();
        doc.SetDeferredMode(1);
        const bool done = merge.SyncDBImport(sendFile, COleDateTimeSpan(), &running, 101) == CMergeDB::ResultDone
            && merge.ApplySyncChanges(db) == CMergeDB::ResultDone;
        doc.SetDeferredMode(0);
        imported = Ms(timer);
        if (!done) {
            std::fprintf(stderr, "the import failed\n");
            return 2;
        }
    }
    const double plainImport = PlainImport(raw + QStringLiteral("/KVEData.vdb"), clear);

    const double exportRatio = exported / plainExport;
    const double importRatio = imported / plainImport;
    std::printf("export %.1f ms, plain %.1f ms, ratio %.2f\n", exported, plainExport, exportRatio);
    std::printf("import %.1f ms, INSERT OR REPLACE %.1f ms, ratio %.2f\n", imported, plainImport, importRatio);
    const bool pass = exportRatio <= 3.0 && importRatio <= 3.0;
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
