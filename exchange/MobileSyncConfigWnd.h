#pragma once
// Page 1 of the settings window: the account used by the mobile
// synchronisation. The ID is kept in the data file, the password in the
// desktop's secret store under that account (MobileSyncAccount.h). The page
// changes it only by the user's own act: a password typed is stored for the
// ID shown; a password box cleared, or "비밀번호 저장" unticked while an ID
// is shown, removes the password of the account the page was opened with.
// An ID changed to another account stores the box's password for it and
// removes nothing of either. A page not visited or a box shown disabled
// changes nothing; a data file's older row moves into its account's item
// at a save only (never at a read). Every secret call (the read once the
// window is up, the store at 확인) runs behind the wait notice, so the
// window paints however long the keyring takes; its Cancel gives up that
// call alone, and a read given up is said beside the box.
#include <QPointer>

#include <QCheckBox>
#include <QLabel>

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
    // The words beside the password box (a read given up).
    QLabel* GetPasswordNote() const { return m_passwordNote; }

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
    QPointer<QLabel> m_passwordNote;
    bool m_readingPassword = false;
    // The ID the page was opened with, and the password as it showed it
    // once read, and where that came from.
    QString m_loadedId;
    QString m_shownPassword;
    int m_shownFrom = 0;
    // The user unticked "비밀번호 저장" while an ID was shown, and has not
    // ticked it again.
    bool m_untickedByUser = false;
};
