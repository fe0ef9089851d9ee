#pragma once
// The copy-to-task pane until the task dialogs provide it: its box 1173 is
// shown disabled, it is never ticked and its save always agrees.
#include "dialogs/ApplyTaskPane.h"

class CApplyTaskPlaceholder : public CApplyTaskPaneBase
{
    Q_OBJECT
public:
    enum { IDC_ADD_AS_TASK = 1173 };

    explicit CApplyTaskPlaceholder(QWidget* parent = nullptr);

    void SetContent(const QString& content) override { m_content = content; }
    bool IsChecked() const override { return false; }
    bool Save() override { return true; }
    QList<int> FocusChain() const override { return {IDC_ADD_AS_TASK}; }

private:
    QString m_content;
};
