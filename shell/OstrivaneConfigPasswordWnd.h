#pragma once
// Page 2 of the settings window: sets or releases the program password and
// chooses whether the window hidden in the tray asks for it again
// ("TrayLock"). Changing or releasing an existing password asks for it
// first.
#include <QPointer>

#include "platform/WinTypes.h"
#include "ui/ConfigPage.h"

class CImageRgnButton;
class QCheckBox;

class COstrivaneConfigPasswordWnd : public CConfigPage
{
    Q_OBJECT
public:
    enum { IDC_SET_PASSWORD = 1421, IDC_RELEASE_PASSWORD = 1422, IDC_TRAY_LOCK = 1502 };

    explicit COstrivaneConfigPasswordWnd(QWidget* parent = nullptr);

    // Whether "ProgramPassword" holds a password (FALSE without a document).
    static BOOL HasPassword();
    // 1 when no password is set or the user typed it, else 0.
    static int VerifyCurrentPassword();

    CImageRgnButton* GetSetButton() const { return m_setButton; }
    CImageRgnButton* GetReleaseButton() const { return m_releaseButton; }
    QCheckBox* GetTrayLockBox() const { return m_trayLock; }
    BOOL IsPasswordSet() const { return m_passwordSet; }

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    LRESULT Apply();
    void UpdateButtons(BOOL forcedOff);
    void OnSetPassword();
    void OnReleasePassword();

    QPointer<CImageRgnButton> m_setButton;
    QPointer<CImageRgnButton> m_releaseButton;
    QPointer<QCheckBox> m_trayLock;
    BOOL m_passwordSet = FALSE;
};
