#pragma once
// Tab 3 of the schedule dialog: the pane that also adds the appointment as
// a primary task. Its pane comes from a factory that the task dialogs
// register; until then a placeholder stands in whose box is disabled.
#include <functional>

#include "dialogs/CfgPane.h"

class CApplyTaskPaneBase : public CCfgPane
{
    Q_OBJECT
public:
    using CCfgPane::CCfgPane;

    // The current content of the schedule, handed over each time the tab is
    // shown (the pane reads the start date through its host).
    virtual void SetContent(const QString& content) = 0;
    // The box "이 일정을 업무에 추가하기".
    virtual bool IsChecked() const = 0;
    // Stores the task when the box is ticked; false stops the dialog's save.
    virtual bool Save() = 0;
};

using ApplyTaskPaneFactory = std::function<CApplyTaskPaneBase*()>;

// Registers the factory of the copy-to-task pane (empty: the placeholder).
void SetApplyTaskPaneFactory(ApplyTaskPaneFactory factory);
// A new pane from the registered factory, or the placeholder.
CApplyTaskPaneBase* CreateApplyTaskPane();
