/*
 * Keeps the registered copy-to-task pane factory and falls back to a placeholder pane whose box is
 * disabled.
 */
#include "dialogs/ApplyTaskPlaceholder.h"

#include <QCheckBox>

#include "dialogs/ApplyTaskPane.h"

namespace {

ApplyTaskPaneFactory& Factory()
{
    // As a function-local static, the factory exists whenever SetApplyTaskPaneFactory or
    // CreateApplyTaskPane first runs.
    static ApplyTaskPaneFactory factory;
    return factory;
}

} // namespace

void SetApplyTaskPaneFactory(ApplyTaskPaneFactory factory)
{
    Factory() = std::move(factory);
}

CApplyTaskPaneBase* CreateApplyTaskPane()
{
    // An empty factory and one that returns null both give the placeholder.
    if (Factory()) {
        if (CApplyTaskPaneBase* pane = Factory()())
            return pane;
    }
    return new CApplyTaskPlaceholder;
}

CApplyTaskPlaceholder::CApplyTaskPlaceholder(QWidget* parent)
    : CApplyTaskPaneBase(parent)
{
    auto* box = AddText<QCheckBox>(IDC_ADD_AS_TASK, QStringLiteral("이 일정을 업무에 추가하기"), QRect(10, 10, 240, 22));
    box->setEnabled(false);
}
