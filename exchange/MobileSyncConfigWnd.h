#pragma once
// Page 1 of the settings window: the account used by the mobile
// synchronisation. The ID is kept in the data file, the password in the
// desktop's secret store (MobileSyncAccount.h), one per user, which stands
// in for the password of whichever data file's account it is. The page
// changes it only by the user's own act: a password typed is stored; a
// password box cleared, or "비밀번호 저장" unticked while an ID is shown,
// removes it, and only where the page holds an ID (this data file's
// account). A save on a data file without an ID, a page not visited or a
// box shown disabled removes nothing. The password is read once the window
// is up, behind the wait notice, so the window paints however long the
// keyring takes.
#include <QPointer>

#include <QCheckBox>

#include "ui/CommonEditCtrl.h"
#include "ui/ConfigPage.h"

class CMobileSyncConfigWnd : public CConfigPage
{
    Q_OBJECT
public:
    enum { IDD = 220, IDC_SAVE_PASSWORD = 1339, IDC_SYNC_ID = 1426, IDC_SYNC_PASSWORD = 1427 };
    static constexpr int kTextLimit = 128;

    explicit CMobileSyncConfigWnd(QWidget* parent = nullptr);

    CCommonEditCtrl* GetIdEdit() const { return m_idEdit; }
    CCommonEditCtrl* GetPasswordEdit() const { return m_passwordEdit; }
    QCheckBox* GetSavePasswordBox() const { return m_savePassword; }
    // The stored password is still being read (behind the wait notice).
    bool IsReadingPassword() const { return m_readingPassword; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Ctrl+S and Alt+S save from any control, before the control itself
    // (an edit would take Alt+S as text).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSettings();
    LRESULT SaveSettings();
    void OnSavePasswordClicked();
    void ReadPassword();

    QPointer<CCommonEditCtrl> m_idEdit;
    QPointer<CCommonEditCtrl> m_passwordEdit;
    QPointer<QCheckBox> m_savePassword;
    bool m_readingPassword = false;
    // The password as the page showed it once read.
    QString m_shownPassword;
    // The user unticked "비밀번호 저장" while an ID was shown, and has not
    // ticked it again.
    bool m_untickedByUser = false;
};
