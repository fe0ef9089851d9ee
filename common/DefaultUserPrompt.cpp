#include "common/DefaultUserPrompt.h"

#include "common/LogWriter.h"
#include "platform/WinTypes.h"

int CDefaultUserPrompt::ShowMessage(int stringId, int layout, QObject*)
{
    const int answer = layout == LayoutOk ? IDOK : IDCANCEL;
    theLog.Log("CDefaultUserPrompt::ShowMessage", __LINE__, 1,
               "Message %d not shown (layout %d), answered %d", stringId, layout, answer);
    return answer;
}

QString CDefaultUserPrompt::GetOpenFileName(const QString& title, const QString&, const QString&,
                                            QObject*)
{
    theLog.LogW("CDefaultUserPrompt::GetOpenFileName", __LINE__, 1,
                QStringLiteral("File picker not shown: ") + title);
    return QString();
}

QString CDefaultUserPrompt::GetSaveFileName(const QString& title, const QString&, const QString&,
                                            const QString&, bool, QObject*)
{
    theLog.LogW("CDefaultUserPrompt::GetSaveFileName", __LINE__, 1,
                QStringLiteral("File picker not shown: ") + title);
    return QString();
}

QString CDefaultUserPrompt::GetFolder(const QString& title, const QString&, QObject*)
{
    theLog.LogW("CDefaultUserPrompt::GetFolder", __LINE__, 1,
                QStringLiteral("Folder picker not shown: ") + title);
    return QString();
}

void CDefaultUserPrompt::ShowAlarmNotice(const QString&, int showCommand)
{
    // The alarm's text is the user's own record; it stays out of the log.
    theLog.Log("CDefaultUserPrompt::ShowAlarmNotice", __LINE__, 1,
               "Alarm notice not shown (show command %d)", showCommand);
}
