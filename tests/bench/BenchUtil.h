#pragma once
// Helpers the benchmarks share: plain SQLite calls that stop the run on an
// error, and the median of repeated timings.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

// Ends the benchmark with exit code 2 when rc is an error.
inline void Check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

inline void BindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

inline QString ColumnText(sqlite3_stmt* stmt, int column)
{
    const void* text = sqlite3_column_text16(stmt, column);
    return text ? QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// Writes every row that select (prepared on from) yields with
// "<verb> <table> values (?, ...)" on to, one placeholder per column.
inline void CopyRows(sqlite3* from, const QByteArray& select, sqlite3* to, const QByteArray& verb, const char* table)
{
    sqlite3_stmt* read = nullptr;
    Check(sqlite3_prepare_v2(from, select.constData(), -1, &read, nullptr), from, "select");
    const int columns = sqlite3_column_count(read);
    QByteArray sql = verb + ' ' + table + " values (?";
    for (int c = 1; c < columns; ++c)
        sql += ", ?";
    sql += ')';
    sqlite3_stmt* write = nullptr;
    Check(sqlite3_prepare_v2(to, sql.constData(), -1, &write, nullptr), to, "prepare");
    while (sqlite3_step(read) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
        Check(sqlite3_step(write), to, "write");
        sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
}

// The first column of the first row sql yields on the file at path,
// opened read-only.
inline qint64 QueryInt64(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "query");
    Check(sqlite3_step(stmt), db, "step");
    const qint64 n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

// words repeated to length code units (the last copy cut): a long line as
// people type it.
inline QString RepeatedText(const QString& words, qsizetype length)
{
    QString line;
    line.reserve(length);
    while (line.size() < length)
        line += words;
    line.truncate(length);
    return line;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Points the per-user data and config folders at home (created), so a run
// never touches the user's files or log.
inline void UsePrivateFolders(const QTemporaryDir& home)
{
    for (const char* sub : {"data", "config"})
        QDir().mkpath(home.filePath(QLatin1String(sub)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
}

// Copies the blank data files the build puts beside the benchmark into
// folder (created), mode 0600. False, with a line on stderr, when one is
// missing.
inline bool CopyBlankDataFiles(const QString& folder)
{
    QDir().mkpath(folder);
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"}) {
        const QString target = QDir(folder).filePath(QLatin1String(name));
        QFile::remove(target);
        if (!QFile::copy(QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name), target)) {
            std::fprintf(stderr, "%s is missing beside the program\n", name);
            return false;
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// The private folders under home and fresh blank data files in the
// planner's data folder: that folder, or "" when a file is missing.
inline QString PrepareDataFolder(const QTemporaryDir& home)
{
    UsePrivateFolders(home);
    const QString folder = home.filePath(QStringLiteral("data/TolvaranPlanner"));
    return CopyBlankDataFiles(folder) ? folder : QString();
}

// Waits until what was written to the file system of folder is on disk;
// false, with a line on stderr, when it cannot.
inline bool SettleDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        std::fprintf(stderr, "the disk cannot be settled\n");
    return ok;
}

// A size line of /proc/self/status ("VmRSS:", "VmHWM:" ...) in bytes; -1
// when it cannot be read.
inline qint64 StatusValue(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The machine's load average over the last minute (-1 when unknown).
inline double LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1.0;
}

} // namespace bench
