#pragma once
// Shared by the shell tests: a private set of per-user folders for one case,
// and the planner started as a child process in them.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include "common/LogWriter.h"
#include "support/TestSupport.h"

namespace shelltest {

// HOME, XDG_* and the runtime folder of one case, under the process's root.
class CUserFolders
{
public:
    CUserFolders()
        : m_dir(testsupport::PrivateRoot() + "/case-XXXXXX")
    {
        for (const char* sub : {"home", "data", "config", "runtime", "tmp"}) {
            QDir().mkpath(Path(sub));
            ::chmod(QFile::encodeName(Path(sub)).constData(), 0700);
        }
    }
    QString Path(const QString& sub) const { return m_dir.path() + '/' + sub; }
    QString DataFolder() const { return Path("data") + "/TolvaranPlanner/"; }
    QString LogText() const
    {
        QFile file(DataFolder() + "TolvaranPlannerForMobile.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString ChannelFolder() const { return Path("runtime") + "/TolvaranPlanner/"; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Path("home"));
        env.insert("XDG_DATA_HOME", Path("data"));
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("XDG_CACHE_HOME", Path("home") + "/.cache");
        env.insert("XDG_RUNTIME_DIR", Path("runtime"));
        env.insert("TMPDIR", Path("tmp"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // Sets this process's environment to these folders (restored by the
    // next case's own folders; every case that reads them makes its own).
    void Apply() const
    {
        const QProcessEnvironment env = Environment();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
            qputenv(name, env.value(name).toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};

// Waits until pred holds or ms have passed, running the event loop.
template <typename Pred>
bool WaitFor(Pred pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The log of this test process. The program-wide writer keeps the folder
// it first saw, which an earlier case may have removed: lines it could not
// write wait in its queue and go out with the next line that can be.
inline QString ProcessLogText()
{
    QDir().mkpath(QFileInfo(CLogWriter::Instance().GetPath()).absolutePath());
    CLogWriter::Instance().Log("shelltest::ProcessLogText", __LINE__, 1, "read");
    QFile file(CLogWriter::Instance().GetPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Copies the blank data file `name` from beside the test program into
// folder (mode 0600, replacing a file there); its path, or "" when the copy
// failed.
inline QString CopyTemplate(const char* name, const QString& folder)
{
    const QString target = QDir(folder).filePath(QLatin1String(name));
    QFile::remove(target);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name), target))
        return QString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// A general-data file (from the blank template) holding count appointments.
inline bool WriteDataWithRecords(const QString& path, int count)
{
    if (!QFile::copy(QCoreApplication::applicationDirPath() + "/KVEData.vdb", path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char* sql = sqlite3_mprintf("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                                "Insert Into Schedule (GUIDKey, Content, IsDelete) "
                                "SELECT 'S'||i, 'appointment '||i, 0 FROM n",
                                count);
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_free(sql);
    sqlite3_close(db);
    return ok;
}

// The first value query gives on the file at path (read-only unless
// readOnly is false).
inline QString CountIn(const QString& path, const char* query, bool readOnly = true)
{
    sqlite3* db = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Pages written and freed again, on a connection of its own: enough free
// pages that the close compacts the file. With task, a main task of that
// name stays.
inline void AddFreePages(const QString& path, const char* task = nullptr)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* insert = task ? sqlite3_mprintf("Insert Into MainTask (GUIDKey, Content, IsDelete) Values (%Q, %Q, 0);",
                                          task, task)
                        : nullptr;
    char* sql = sqlite3_mprintf("%s Create Table Filler (x); "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                                "Insert Into Filler SELECT zeroblob(4000) FROM n; Drop Table Filler;",
                                insert ? insert : "");
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_free(sql);
    sqlite3_free(insert);
    sqlite3_close(db);
}

inline QString PlannerPath()
{
    return QStringLiteral(TRELLANE_EXE);
}

} // namespace shelltest
