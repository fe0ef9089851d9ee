#pragma once
// Small file and environment helpers for the tests of the common services.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace filetest {

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline int Mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// A fresh empty folder under the test process's private root.
inline QString FreshFolder(const QString& name)
{
    const QString path = QDir::tempPath() + u'/' + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path + u'/';
}

// Sets (or unsets) an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QString& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value.isNull())
            unsetenv(name);
        else
            setenv(name, QFile::encodeName(value).constData(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Starts the helper program beside the test binary with each argument list at
// once and waits for all; true when every run exited with 0.
inline bool RunWritersAtOnce(const QList<QStringList>& argumentLists)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/trellane_test_writer");
    QList<QProcess*> processes;
    for (const QStringList& arguments : argumentLists) {
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        processes.append(process);
    }
    bool ok = true;
    for (QProcess* process : processes) {
        ok = process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit
            && process->exitCode() == 0 && ok;
        delete process;
    }
    return ok;
}

} // namespace filetest
