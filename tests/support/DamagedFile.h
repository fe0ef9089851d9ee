#pragma once
// Damage as it happens to a file on disk: one page of an SQLite file
// overwritten in place with random bytes (as `dd conv=notrunc` does); an
// index that disagrees with its table, as two writers that do not see each
// other's locks leave one.
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <sqlite3.h>

#include <functional>

namespace testsupport {

// The root page of the table or index called name, overwritten with
// random bytes. Returns the page number, 0 when it could not be done.
inline int OverwriteRootPage(const QString& path, const char* name)
{
    sqlite3* db = nullptr;
    int page = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name = ?", -1, &statement, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW)
                page = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (page < 2)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray header = file.read(18);
    if (header.size() < 18)
        return 0;
    int pageSize = (uchar(header.at(16)) << 8) | uchar(header.at(17));
    if (pageSize == 1)
        pageSize = 65536;
    QByteArray noise(pageSize, '\0');
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    if (!file.seek(qint64(page - 1) * pageSize) || file.write(noise) != noise.size())
        return 0;
    return page;
}

// The index called index made to disagree with its table: its schema row
// taken out, the statement change run on the table alone, the schema row
// put back. True when done.
inline bool MakeIndexDisagree(const QString& path, const char* index, const char* change)
{
    const QByteArray file = QFile::encodeName(path);
    auto run = [&file](const std::function<bool(sqlite3*)>& work) {
        sqlite3* db = nullptr;
        const bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                        && sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr) == SQLITE_OK
                        && work(db);
        sqlite3_close(db);
        return ok;
    };
    QByteArray tableName, sql;
    int rootPage = 0;
    const bool taken = run([&](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(db, "select tbl_name, rootpage, sql from sqlite_master where type = 'index' and name = ?",
                               -1, &statement, nullptr)
            == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, index, -1, SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                tableName = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                rootPage = sqlite3_column_int(statement, 1);
                sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
                found = true;
            }
        }
        sqlite3_finalize(statement);
        return found
               && sqlite3_exec(db, QByteArray("delete from sqlite_master where type = 'index' and name = '")
                                       .append(index).append('\'').constData(),
                               nullptr, nullptr, nullptr)
                      == SQLITE_OK;
    });
    if (!taken)
        return false;
    // A new connection: the schema it reads has no such index.
    const bool changed = run([&](sqlite3* db) { return sqlite3_exec(db, change, nullptr, nullptr, nullptr) == SQLITE_OK; });
    return run([&](sqlite3* db) {
               sqlite3_stmt* statement = nullptr;
               bool ok = sqlite3_prepare_v2(db, "insert into sqlite_master values ('index', ?, ?, ?, ?)", -1,
                                            &statement, nullptr)
                         == SQLITE_OK;
               if (ok) {
                   sqlite3_bind_text(statement, 1, index, -1, SQLITE_STATIC);
                   sqlite3_bind_text(statement, 2, tableName.constData(), -1, SQLITE_STATIC);
                   sqlite3_bind_int(statement, 3, rootPage);
                   sqlite3_bind_text(statement, 4, sql.constData(), -1, SQLITE_STATIC);
                   ok = sqlite3_step(statement) == SQLITE_DONE;
               }
               sqlite3_finalize(statement);
               return ok;
           })
           && changed;
}

} // namespace testsupport
