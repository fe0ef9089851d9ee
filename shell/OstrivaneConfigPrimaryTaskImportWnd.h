#pragma once
// Page 3 of the settings window: whether the carry-over of unfinished
// primary tasks runs by itself once a day (UserInfo
// "IncompletePrimaryTaskImport", "1" or "0").
#include <QPointer>

#include "platform/WinTypes.h"
#include "ui/ConfigPage.h"

class QCheckBox;

class COstrivaneConfigPrimaryTaskImportWnd : public CConfigPage
{
    Q_OBJECT
public:
    enum { IDC_AUTO_IMPORT = 1444 };

    explicit COstrivaneConfigPrimaryTaskImportWnd(QWidget* parent = nullptr);

    QCheckBox* GetCheckBox() const { return m_check; }

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QCheckBox> m_check;
};
