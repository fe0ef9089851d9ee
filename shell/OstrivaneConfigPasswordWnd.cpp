/*
 * Runs the program-password page: a button to set the password, one to release it, and a tray-lock
 * checkbox, the last two shown only while the document holds a password. Load and UpdateButtons
 * read that state from the document's user info. Setting and releasing both go through
 * VerifyCurrentPassword first and take effect as soon as their buttons are used, so Apply stores
 * only the tray-lock flag. Releasing clears every password row inside one transaction.
 * keyPressEvent hands Tab navigation past the page's first and last visible controls to the
 * hosting window.
 */
#include "shell/OstrivaneConfigPasswordWnd.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

#include "common/LogWriter.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/UserPrompt.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/ProgramPasswordCheck.h"
#include "shell/SettingPasswordDlg.h"
#include "shell/TrellaneApp.h"
#include "ui/ImageRgnButton.h"

namespace {
// The rows cleared together when the password is released.
const char* const kPasswordRows[] = {
    "ProgramPassword", "ProgramPasswordFindQuestion", "ProgramPasswordFindAnswer", "ProgramPasswordFindEmail",
};
}

COstrivaneConfigPasswordWnd::COstrivaneConfigPasswordWnd(QWidget* parent)
    : CConfigPage(parent)
{
    SetTitleId(10028);
    CConfigPage::PreparePage(this);
    auto* explanation = new QLabel(QStringLiteral("프로그램 실행 시 비밀번호를 확인합니다."), this);
    explanation->setGeometry(12, 12, 360, 20);
    m_setButton = new CImageRgnButton(this, IDC_SET_PASSWORD);
    m_setButton->SetImage(26, 0);
    m_setButton->move(12, 45);
    m_releaseButton = new CImageRgnButton(this, IDC_RELEASE_PASSWORD);
    m_releaseButton->SetImage(27, 0);
    // The release button sits 10 px to the right of the set button, spaced as if the set button
    // were at least 80 px wide.
    m_releaseButton->move(12 + qMax(m_setButton->width(), 80) + 10, 45);
    m_trayLock = new QCheckBox(QStringLiteral("트레이 아이콘으로 최소화시 잠금"), this);
    m_trayLock->setObjectName(QString::number(IDC_TRAY_LOCK));
    m_trayLock->setGeometry(12, 85, 360, 22);
}

BOOL COstrivaneConfigPasswordWnd::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Load();
    return TRUE;
}

BOOL COstrivaneConfigPasswordWnd::HasPassword()
{
    // A value made only of whitespace counts as no password.
    return theDoc && !theDoc->GetUserInfo(QStringLiteral("ProgramPassword")).trimmed().isEmpty();
}

int COstrivaneConfigPasswordWnd::VerifyCurrentPassword()
{
    if (!HasPassword())
        return 1;
    // With an application object the check goes through it; otherwise the standalone prompt asks.
    // Both are given an empty string and FALSE.
    const BOOL accepted = theApp ? theApp->CheckProgramPassword(QString(), FALSE)
                                 : CheckProgramPasswordPrompt(QString(), FALSE);
    return accepted ? 1 : 0;
}

void COstrivaneConfigPasswordWnd::UpdateButtons(BOOL forcedOff)
{
    // TRUE skips reading the document and shows the no-password state, which is used right after a
    // release.
    m_passwordSet = forcedOff ? FALSE : HasPassword();
    m_releaseButton->setVisible(m_passwordSet);
    m_trayLock->setVisible(m_passwordSet);
}

void COstrivaneConfigPasswordWnd::Load()
{
    UpdateButtons(FALSE);
    // Only the exact text "1" checks the box; a missing document leaves it unchecked.
    m_trayLock->setChecked(theDoc && theDoc->GetUserInfo(QStringLiteral("TrayLock")) == QLatin1String("1"));
}

LRESULT COstrivaneConfigPasswordWnd::Apply()
{
    // With no password, the checkbox is hidden and nothing is stored; this also counts as success,
    // as does a missing document.
    if (!m_passwordSet || !m_trayLock || !theDoc)
        return 1;
    if (theDoc->SetUserInfo(QStringLiteral("TrayLock"), m_trayLock->isChecked() ? QStringLiteral("1") : QStringLiteral("0")))
        return 1;
    // A failed write is logged and returns 0, so the apply reports failure.
    theLog.Log("COstrivaneConfigPasswordWnd::Apply", __LINE__, 3, "TrayLock not stored");
    return 0;
}

void COstrivaneConfigPasswordWnd::OnSetPassword()
{
    if (!VerifyCurrentPassword())
        return;
    CSettingPasswordDlg dialog(this);
    dialog.exec();
    // The buttons are refreshed from the stored state whether or not the dialog changed anything.
    UpdateButtons(FALSE);
}

void COstrivaneConfigPasswordWnd::OnReleasePassword()
{
    // Cancelling the confirmation leaves the password untouched.
    if (CUserPrompt::Current().ShowMessage(10262, CUserPrompt::LayoutOkCancel, this) != IDOK)
        return;
    bool released = false;
    // released stays false if the password check fails, there is no document, the transaction did
    // not start, any row fails to clear or the commit fails; the && chain stops clearing rows
    // after the first failure.
    if (VerifyCurrentPassword() == 1 && theDoc) {
        CQDTransaction transaction(theDoc->GetGeneralDatabase());
        released = transaction.IsActive();
        for (const char* row : kPasswordRows)
            released = released && theDoc->SetUserInfo(QLatin1String(row), QString());
        released = released && transaction.Commit();
    }
    if (!released) {
        CUserPrompt::Current().ShowMessage(10264, CUserPrompt::LayoutOk, this);
        return;
    }
    CUserPrompt::Current().ShowMessage(10263, CUserPrompt::LayoutOk, this);
    UpdateButtons(TRUE);
}

LRESULT COstrivaneConfigPasswordWnd::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_SET_PASSWORD:
        OnSetPassword();
        return 1;
    case IDC_RELEASE_PASSWORD:
        OnReleasePassword();
        return 1;
    default:
        return CConfigPage::OnCommand(id, code);
    }
}

LRESULT COstrivaneConfigPasswordWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_CONFIG_LOAD:
        Load();
        return 1;
    case UM_CONFIG_APPLY:
        return Apply();
    default:
        return CConfigPage::OnMessage(msg, wParam, lParam);
    }
}

void COstrivaneConfigPasswordWnd::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+S or Alt+S acts as OK.
    if (event->key() == Qt::Key_S && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        OnOK();
        return;
    }
    const bool backTab = event->key() == Qt::Key_Backtab
        || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    QWidget* window = this->window();
    // Only when embedded in another window: Shift+Tab on the set button hands focus back with 1,
    // and Tab hands it on with 0 from the release button, or from any control while the release
    // button is hidden.
    if (backTab && focusWidget() == m_setButton && window != this) {
        SendMessage(window, UM_PANE_TAB_NAV, 1);
        return;
    }
    if (!backTab && event->key() == Qt::Key_Tab && window != this
        && (!m_passwordSet || focusWidget() == m_releaseButton)) {
        SendMessage(window, UM_PANE_TAB_NAV, 0);
        return;
    }
    // Every other key gets the dialog's default handling.
    CQDDialog::keyPressEvent(event);
}
