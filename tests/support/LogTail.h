#pragma once
// The part of the program log written since construction, for tests that
// check which lines an operation logged.
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "common/LogWriter.h"

namespace testsupport {

class LogTail
{
public:
    LogTail() : m_start(QFileInfo(theLog.GetPath()).size()) {}
    QString Text() const
    {
        QFile f(theLog.GetPath());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        f.seek(m_start);
        return QString::fromUtf8(f.readAll());
    }

private:
    qint64 m_start;
};

} // namespace testsupport
