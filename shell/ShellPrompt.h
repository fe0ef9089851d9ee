#pragma once
// The program's message interface: the toolkit's dialogs, plus the alarm
// notice as a pop-up of its own.
#include "ui/DialogPrompt.h"

class CShellPrompt : public CDialogPrompt
{
public:
    // showCommand 1 shows the pop-up normally (still not activated); any
    // other value shows it minimised in the task bar.
    void ShowAlarmNotice(const QString& text, int showCommand) override;
};
