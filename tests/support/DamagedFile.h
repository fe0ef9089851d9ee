#pragma once
// Damage as it happens to a file on disk: one page of an SQLite file
// overwritten in place with random bytes (as `dd conv=notrunc` does).
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <sqlite3.h>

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

} // namespace testsupport
