/*
 * Opens the alarm pop-up through CAlarmMsgDlg::ShowAlarm; only showCommand 1 adds a showNormal
 * call on the returned dialog.
 */
#include "shell/ShellPrompt.h"

#include "shell/AlarmMsgDlg.h"

void CShellPrompt::ShowAlarmNotice(const QString& text, int showCommand)
{
    CAlarmMsgDlg* dialog = CAlarmMsgDlg::ShowAlarm(text);
    if (showCommand == 1)
        dialog->showNormal();
}
