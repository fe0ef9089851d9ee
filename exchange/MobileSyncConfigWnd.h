#pragma once
// Page 1 of the settings window: the account used by the mobile
// synchronisation. The ID is kept in the data file, the password in the
// desktop's secret store (MobileSyncAccount.h); unticking "비밀번호 저장"
// empties the password, and applying then removes it from the store.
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

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Ctrl+S and Alt+S save from any control, before the control itself
    // (an edit would take Alt+S as text).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSettings();
    LRESULT SaveSettings();
    void OnSavePasswordClicked();

    QPointer<CCommonEditCtrl> m_idEdit;
    QPointer<CCommonEditCtrl> m_passwordEdit;
    QPointer<QCheckBox> m_savePassword;
};
