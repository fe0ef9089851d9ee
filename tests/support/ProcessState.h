#pragma once
// Whether a process still runs, read from /proc: a zombie waiting for its
// reaper counts as ended.
#include <QFile>
#include <QString>

#include <sys/types.h>

namespace testsupport {

inline bool ProcessRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) != "Z";
}

} // namespace testsupport
