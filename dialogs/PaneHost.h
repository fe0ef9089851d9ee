#pragma once
// What a record dialog's option panes ask of the dialog that hosts them. The
// schedule dialog answers from its general pane, the task dialog from its
// task date.
#include "platform/OleDateTime.h"

class IRecordPaneHost
{
public:
    virtual ~IRecordPaneHost() = default;
    // The start shown in the dialog: the general pane's start date at its
    // start time, or the task date.
    virtual COleDateTime PaneStartDateTime() const = 0;
    // The end shown in the dialog: the general pane's end date at its end
    // time, or the task date.
    virtual COleDateTime PaneEndDateTime() const = 0;
    // The end date becomes the start date; the panes show it.
    virtual void SetPaneEndToStart() = 0;
    // True when the recurrence pane exists and a repetition is chosen there.
    virtual bool IsRepeatChosen() const = 0;
};
