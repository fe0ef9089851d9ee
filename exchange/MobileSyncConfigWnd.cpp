#include "exchange/MobileSyncConfigWnd.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "exchange/MobileSyncAccount.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "ui/CommonEditCtrl.h"

namespace {
// Said beside the password box where its read was given up.
constexpr int kReadGivenUpNote = 19125;
} // namespace

CMobileSyncConfigWnd::CMobileSyncConfigWnd(QWidget* parent)
    : CConfigPage(parent)
{
    SetTitleId(10033);
    CConfigPage::PreparePage(this);
    auto* explanation = new QLabel(QStringLiteral("모바일 동기화에 사용할 계정을 입력합니다."), this);
    explanation->setGeometry(12, 12, 360, 20);
    auto* idLabel = new QLabel(QStringLiteral("아이디"), this);
    idLabel->setGeometry(12, 45, 70, 22);
    m_idEdit = new CCommonEditCtrl(this);
    m_idEdit->setObjectName(QString::number(IDC_SYNC_ID));
    m_idEdit->setMaxLength(kTextLimit);
    m_idEdit->setGeometry(90, 45, 200, 22);
    auto* passwordLabel = new QLabel(QStringLiteral("비밀번호"), this);
    passwordLabel->setGeometry(12, 75, 70, 22);
    m_passwordEdit = new CCommonEditCtrl(this);
    m_passwordEdit->setObjectName(QString::number(IDC_SYNC_PASSWORD));
    m_passwordEdit->setMaxLength(kTextLimit);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setGeometry(90, 75, 200, 22);
    m_savePassword = new QCheckBox(QStringLiteral("비밀번호 저장"), this);
    m_savePassword->setObjectName(QString::number(IDC_SAVE_PASSWORD));
    m_savePassword->setGeometry(90, 105, 200, 22);
    m_passwordNote = new QLabel(this);
    m_passwordNote->setWordWrap(true);
    m_passwordNote->setGeometry(90, 130, 290, 36);
    m_passwordNote->hide();
    setTabOrder(m_idEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_savePassword);
    connect(m_savePassword, &QCheckBox::clicked, this, [this] { OnSavePasswordClicked(); });
    for (QWidget* control : {static_cast<QWidget*>(m_idEdit), static_cast<QWidget*>(m_passwordEdit),
                             static_cast<QWidget*>(m_savePassword), static_cast<QWidget*>(this)})
        control->installEventFilter(this);
}

void CMobileSyncConfigWnd::LoadSettings()
{
    const QString id = MobileSyncAccount::LoadId();
    m_loadedId = id;
    m_idEdit->setText(id);
    m_passwordEdit->clear();
    m_passwordNote->hide();
    m_shownPassword.clear();
    m_shownFrom = MobileSyncAccount::Password::Nothing;
    m_untickedByUser = false;
    // A kept ID means the account is being kept, password or not.
    m_savePassword->setChecked(!id.isEmpty());
    m_passwordEdit->setEnabled(m_savePassword->isChecked());
    // Once the window is up: the keyring may take a while (a stopped one up
    // to its bound), which the window waits out painting.
    m_readingPassword = true;
    QTimer::singleShot(0, this, [this] { ReadPassword(); });
}

void CMobileSyncConfigWnd::ReadPassword()
{
    if (!m_readingPassword)
        return;
    const QPointer<CMobileSyncConfigWnd> self(this);
    const MobileSyncAccount::Password password =
        MobileSyncAccount::LoadPassword(m_loadedId, MobileSyncAccount::NoticeWaiter(window()));
    if (!self)
        return;
    m_readingPassword = false;
    // Shown as read; the user has changed nothing of it yet.
    m_shownPassword = password.value;
    m_shownFrom = password.from;
    m_passwordEdit->setText(password.value);
    if (password.from == MobileSyncAccount::Password::GivenUp) {
        m_passwordNote->setText(GetResString(kReadGivenUpNote));
        m_passwordNote->show();
    }
}

LRESULT CMobileSyncConfigWnd::SaveSettings()
{
    const QString id = m_idEdit->text();
    const bool keep = m_savePassword->isChecked();
    const QString typed = m_passwordEdit->text();
    // Only the user's own act changes the password, and a removal only that
    // of this data file's account: a password box shown (empty where the
    // store could not give it, or disabled) and left untouched changes
    // nothing, whatever the store holds.
    // An ID changed to another account: the box's password is the one the
    // user gives that account; nothing of the account the page was opened
    // with, which may be another data file's, is removed.
    const bool sameAccount = id == m_loadedId;
    const bool edited = keep && !m_readingPassword && (typed != m_shownPassword || !sameAccount);
    const bool remove = sameAccount && !id.isEmpty()
                        && ((!keep && m_untickedByUser) || (edited && typed.isEmpty()));
    const bool store = edited && !typed.isEmpty() && !id.isEmpty();
    const MobileSyncAccount::StoreWaiter waiter = MobileSyncAccount::NoticeWaiter(window());
    bool givenUp = false;
    bool held = false;
    bool kept = true;
    if (remove || store)
        kept = MobileSyncAccount::SavePassword(id, remove ? QString() : typed, waiter, &givenUp, &held);
    else if (sameAccount && m_shownFrom == MobileSyncAccount::Password::Row && keep)
        // The data file's older row, shown and left: it moves in now.
        kept = MobileSyncAccount::MoveRow(id, waiter, &givenUp);
    if (givenUp) {
        theLog.Log("CMobileSyncConfigWnd::SaveSettings", __LINE__, 1,
                   "The wait for the keyring was cancelled: the mobile sync account was not stored");
        return 0;
    }
    // Held for this run where the keyring did not take it: the user is
    // told that by the store.
    kept = (kept || held) && MobileSyncAccount::SaveId(id);
    if (kept)
        return 1;
    // The window tells the user that this page was not stored.
    theLog.Log("CMobileSyncConfigWnd::SaveSettings", __LINE__, 3, "Mobile sync account not stored");
    return 0;
}

void CMobileSyncConfigWnd::OnSavePasswordClicked()
{
    const bool keep = m_savePassword->isChecked();
    m_untickedByUser = !keep && !m_idEdit->text().isEmpty();
    if (!keep)
        m_passwordEdit->clear();
    m_passwordEdit->setEnabled(keep);
}

LRESULT CMobileSyncConfigWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_CONFIG_LOAD:
        LoadSettings();
        return 1;
    case UM_CONFIG_APPLY:
        return SaveSettings();
    default:
        return CConfigPage::OnMessage(msg, wParam, lParam);
    }
}

bool CMobileSyncConfigWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_S && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (event->type() == QEvent::KeyPress)
                OnOK();
            event->accept();
            return true;
        }
    }
    return CConfigPage::eventFilter(watched, event);
}
