#pragma once
// A backup archive (.mbk) whose restore takes a while: a copy of a data
// file with rows of daily records added, in a zip as the export writes it.
#include <QDir>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include "exchange/Zipper.h"

namespace testsupport {

// From the data file at dataFile (left as it is), rows new daily records
// with short texts: their number, not their bytes, sets the restore's time.
// archive is written anew; workFolder holds the copy meanwhile.
inline bool MakeRestoreArchive(const QString& dataFile, const QString& workFolder, const QString& archive, int rows)
{
    if (!QDir().mkpath(workFolder))
        return false;
    const QString copyPath = workFolder + QStringLiteral("/KVEBack.bvdb");
    QFile::remove(copyPath);
    if (!QFile::copy(dataFile, copyPath))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    char* sql = sqlite3_mprintf("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                                "Insert Into Plog (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) "
                                "SELECT 'R'||i, 45000.0 + i / 3000.0, 45000.0 + i / 3000.0, 'r'||i, 0 FROM n",
                                rows);
    const bool made = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_free(sql);
    sqlite3_close(db);
    if (!made)
        return false;
    QFile::remove(archive);
    bool zipped = false;
    {
        CZipper zipper(archive);
        zipped = zipper.AddFileToZip(copyPath, QString(), true) && zipper.CloseZip();
    }
    QFile::remove(copyPath);
    return zipped;
}

} // namespace testsupport
