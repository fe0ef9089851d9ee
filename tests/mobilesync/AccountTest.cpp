// The account: the settings page inside the real settings window, the
// password kept in the secret store (never in the data file), and what the
// synchronisation dialog does before it connects.
#include "MobileSyncKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "common/QDRegistry.h"
#include "common/SecretStore.h"
#include "exchange/MobileSyncConfigWnd.h"
#include "exchange/MobileSyncDlg.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigWnd.h"
#include "support/KeyringSession.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "support/WhenShown.h"
#include "ui/CommonEditCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/PopupMsg.h"
#include "ui/ShellHooks.h"

using namespace synctest;

// Stands in for the desktop's browser.
class UrlProbe : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

namespace {

const QString kPasswordName = QStringLiteral("MobileSyncPWD");

QString StoredSecret()
{
    QString value;
    return CSecretStore::Get(kPasswordName, value) == CSecretStore::Found ? value : QStringLiteral("<none>");
}

class AccountTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        CSecretStore::Remove(kPasswordName);
        SetMainWindow(&m_frame);
        GetBGColorIndex(TRUE);
        ShellHooks().createMobileSyncConfigPage = [](QWidget* parent) -> QWidget* {
            return new CMobileSyncConfigWnd(parent);
        };
    }
    void TearDown() override
    {
        m_wnd.reset();
        ShellHooks().createMobileSyncConfigPage = nullptr;
        SetMainWindow(nullptr);
        KitFixture::TearDown();
    }
    CMobileSyncConfigWnd& OpenPage()
    {
        m_wnd = std::make_unique<COstrivaneConfigWnd>();
        m_wnd->SetStartPage(COstrivaneConfigWnd::PageMobileSync);
        m_wnd->show();
        auto* page = qobject_cast<CMobileSyncConfigWnd*>(m_wnd->GetPage(COstrivaneConfigWnd::PageMobileSync));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static void Click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(qMin(8, widget->width() / 2), widget->height() / 2));
    }

    QWidget m_frame;
    std::unique_ptr<COstrivaneConfigWnd> m_wnd;
};

TEST_F(AccountTest, ThePageKeepsThePasswordOutOfTheDataFile)
{
    LogSince log;
    // An older version left the password in the data file.
    const QString id = QStringLiteral("twenty-characters-id");
    ASSERT_EQ(id.size(), 20);
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), id));
    ASSERT_TRUE(m_doc->SetUserInfo(kPasswordName, QStringLiteral("old-secret")));

    CMobileSyncConfigWnd& page = OpenPage();
    EXPECT_EQ(page.GetIdEdit()->text(), id);
    EXPECT_EQ(page.GetPasswordEdit()->text(), QStringLiteral("old-secret"));
    EXPECT_TRUE(page.GetSavePasswordBox()->isChecked());
    // Moved once: the store has it, the row is blank.
    EXPECT_EQ(StoredSecret(), QStringLiteral("old-secret"));
    EXPECT_EQ(m_doc->GetUserInfo(kPasswordName), QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(CSecretStore::FilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    page.GetPasswordEdit()->setText(QStringLiteral("new-secret"));
    Click(m_wnd->GetOkButton());
    EXPECT_EQ(m_wnd->result(), IDOK);
    EXPECT_EQ(StoredSecret(), QStringLiteral("new-secret"));

    // Unticking empties the password and applying removes it; the ID stays
    // and still ticks the box on the next load.
    CMobileSyncConfigWnd& again = OpenPage();
    Click(again.GetSavePasswordBox());
    EXPECT_TRUE(again.GetPasswordEdit()->text().isEmpty());
    EXPECT_FALSE(again.GetPasswordEdit()->isEnabled());
    Click(m_wnd->GetOkButton());
    EXPECT_EQ(StoredSecret(), QStringLiteral("<none>"));
    CMobileSyncConfigWnd& third = OpenPage();
    EXPECT_TRUE(third.GetSavePasswordBox()->isChecked());
    EXPECT_EQ(third.GetIdEdit()->text(), id);
    m_wnd.reset();

    m_doc->CloseDatabase();
    EXPECT_EQ(Sql(m_dataPath, QStringLiteral("select Content from UserInfo where VariableName='MobileSyncPWD'")),
              QString());
    for (const char* secret : {"old-secret", "new-secret"})
        EXPECT_FALSE(log.Text().contains(QLatin1StringView(secret)));
}

// A password the store could not give shows empty; a save that leaves it
// so keeps it stored, while an untick still removes it. So too where no
// keyring is on this session's bus (which reads as "not found"): nothing
// then marks the password removed, which would take it out of the keyring
// once that is back. And where the keyring locks itself while the page is
// open, the save's unlock prompt answered: the new password is in the
// keyring alone, and nothing is told.
TEST_F(AccountTest, APasswordTheStoreCouldNotGiveIsKeptByASave)
{
    enum Unread { FileUnreadable, NoKeyringOnTheBus, NoKeyringThenTheKeyringBack, LockedAtTheSave };
    const struct {
        const char* name;
        Unread unread;
    } rows[] = {
        {"the store's file cannot be read", FileUnreadable},
        {"no keyring on the session's bus, the password in the keyring", NoKeyringOnTheBus},
        // A real keyring (gnome-keyring on a bus of the test's own) holds
        // it, and is on the bus again at the next session.
        {"no keyring on the session's bus, then the keyring back", NoKeyringThenTheKeyringBack},
        {"the keyring locked while the page is open, a new password saved, the unlock prompt answered",
         LockedAtTheSave},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QStringLiteral("someone")));
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const auto restore = qScopeGuard([&] {
            CSecretStore::UseFileStoreOnly(true);
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        });
        std::unique_ptr<testsupport::CPromptSession> keyring;
        // A session with no keyring on its bus (the store asked afresh, as
        // at a start).
        const auto noKeyring = [&] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(testsupport::PrivateRoot()) + "/no-bus");
            CSecretStore::UseFileStoreOnly(false);
        };
        const bool realKeyring = row.unread == NoKeyringThenTheKeyringBack || row.unread == LockedAtTheSave;
        if (realKeyring) {
            keyring = std::make_unique<testsupport::CPromptSession>();
            const QString started = keyring->Start(testsupport::PrivateRoot() + "/keyring-" + QString::number(&row - rows));
            ASSERT_TRUE(started.isEmpty()) << started.toStdString();
            const QString unlocked = keyring->StartKeyring();
            ASSERT_TRUE(unlocked.isEmpty()) << unlocked.toStdString();
            qputenv("DBUS_SESSION_BUS_ADDRESS", keyring->Address().toLatin1());
            CSecretStore::UseFileStoreOnly(false);
        }
        ASSERT_TRUE(CSecretStore::Set(kPasswordName, QStringLiteral("kept-secret")));
        const QString file = CSecretStore::FilePath();
        if (row.unread == FileUnreadable) {
            // The store cannot be read while a folder stands at its
            // file's path.
            ASSERT_TRUE(QFile::rename(file, file + ".aside"));
            ASSERT_TRUE(QDir().mkdir(file));
        } else if (row.unread == NoKeyringOnTheBus) {
            // Aside: the keyring of another session holds it.
            ASSERT_TRUE(QFile::rename(file, file + ".aside"));
            noKeyring();
        } else {
            // In the keyring alone.
            QFile written(file);
            EXPECT_FALSE(written.open(QIODevice::ReadOnly) && written.readAll().contains("kept-secret"));
            if (row.unread == NoKeyringThenTheKeyringBack)
                noKeyring();
        }
        CMobileSyncConfigWnd& page = OpenPage();
        EXPECT_EQ(page.GetPasswordEdit()->text(), row.unread == LockedAtTheSave ? "kept-secret" : QString());
        EXPECT_TRUE(page.GetSavePasswordBox()->isChecked());
        page.GetIdEdit()->setText(QStringLiteral("someone-else"));
        std::atomic<bool> promptShown{false};
        std::thread user;
        const auto joinUser = qScopeGuard([&] {
            if (user.joinable())
                user.join();
        });
        if (row.unread == LockedAtTheSave) {
            const QString locked = keyring->Lock();
            ASSERT_TRUE(locked.isEmpty()) << locked.toStdString();
            CCommonEditCtrl* box = page.GetPasswordEdit();
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("new-secret"));
            // The save waits on the keyring's prompt running no events: the
            // user answers it meanwhile, a moment after it shows.
            user = std::thread([&] {
                const QDeadlineTimer deadline(120000);
                while (!keyring->PromptShown() && !deadline.hasExpired())
                    QThread::msleep(200);
                promptShown = keyring->PromptShown();
                QThread::msleep(1000);
                keyring->TypeUnlockPassword(QStringLiteral("keyring-password"));
            });
        }
        Click(m_wnd->GetOkButton());
        if (user.joinable())
            user.join();
        EXPECT_EQ(m_wnd->result(), IDOK);
        m_wnd.reset();
        if (row.unread == LockedAtTheSave) {
            EXPECT_TRUE(promptShown) << "no unlock prompt: " << keyring->Output().toStdString();
        }
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            EXPECT_NE(call.id, CSecretStore::kKeptInFileMessage) << "told the password is kept in the planner's file";
        if (row.unread == FileUnreadable) {
            ASSERT_TRUE(QDir().rmdir(file));
        } else {
            QFile written(file);
            EXPECT_FALSE(written.open(QIODevice::ReadOnly) && written.readAll().contains("MobileSyncPWD"))
                << "the planner's file holds the password (in clear) or marks it removed";
        }
        if (row.unread == NoKeyringThenTheKeyringBack) {
            // The next session, with its keyring.
            qputenv("DBUS_SESSION_BUS_ADDRESS", keyring->Address().toLatin1());
            CSecretStore::UseFileStoreOnly(false);
        } else if (row.unread != LockedAtTheSave) {
            if (row.unread == NoKeyringOnTheBus) {
                CSecretStore::UseFileStoreOnly(true);
                qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
                QFile::remove(file);
            }
            ASSERT_TRUE(QFile::rename(file + ".aside", file));
        }
        // Read from the keyring where it is in the keyring alone.
        const QString kept = row.unread == LockedAtTheSave ? "new-secret" : "kept-secret";
        EXPECT_EQ(StoredSecret(), kept);
        EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("MobileSyncID")), QStringLiteral("someone-else"));

        CMobileSyncConfigWnd& again = OpenPage();
        EXPECT_EQ(again.GetPasswordEdit()->text(), kept);
        Click(again.GetSavePasswordBox());
        Click(m_wnd->GetOkButton());
        EXPECT_EQ(StoredSecret(), QStringLiteral("<none>"));
        m_wnd.reset();
    }
}

TEST_F(AccountTest, PageKeysActForTheWindow)
{
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
    } cases[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier, IDCANCEL},
        {"Enter", Qt::Key_Return, Qt::NoModifier, IDOK},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, IDOK},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMobileSyncConfigWnd& page = OpenPage();
        QTest::keyClick(page.GetIdEdit(), c.key, c.modifiers);
        EXPECT_FALSE(m_wnd->isVisible());
        EXPECT_EQ(m_wnd->result(), c.result);
    }

    CMobileSyncConfigWnd& page = OpenPage();
    QApplication::setActiveWindow(m_wnd.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_wnd.get()));
    page.GetIdEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(page.GetIdEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_wnd->GetPageList());
    page.GetSavePasswordBox()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(page.GetSavePasswordBox(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_wnd->GetOkButton());
}

TEST_F(AccountTest, TheDialogBeforeItConnects)
{
    // The notice comes first until its box is ticked.
    testsupport::WhenShown<CPopupMsg>([](CPopupMsg* notice) {
        QTest::mouseClick(notice->GetCheckBox(), Qt::LeftButton, {}, QPoint(5, notice->GetCheckBox()->height() / 2));
        QTest::mouseClick(notice->GetOkButton(), Qt::LeftButton, {}, notice->GetOkButton()->rect().center());
    });
    auto dialog = std::make_unique<CMobileSyncDlg>();
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("SyncNoticeNotAgainMsg")), QStringLiteral("1"));

    // An installation id is made once and kept.
    dialog->show();
    const QString installId = dialog->GetInstallationId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(installId).hasMatch())
        << installId.toStdString();
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("MobileSyncProgramGUID")), installId);
    dialog.reset();
    dialog = std::make_unique<CMobileSyncDlg>(); // no notice now
    dialog->show();
    EXPECT_EQ(dialog->GetInstallationId(), installId);

    // The account pages: nothing opens without a host.
    UrlProbe browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
    const auto click = [&dialog](int id) {
        for (CImageRgnButton* button : dialog->findChildren<CImageRgnButton*>())
            if (button->GetDlgCtrlID() == id)
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    Expect(CMobileSyncDlg::IDS_NO_ACCOUNT_HOST);
    Expect(CMobileSyncDlg::IDS_NO_ACCOUNT_HOST);
    click(CMobileSyncDlg::IDC_SIGNUP);
    click(CMobileSyncDlg::IDC_FIND_ACCOUNT);
    EXPECT_TRUE(browser.opened.isEmpty());
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    ASSERT_EQ(registry.SetString(QStringLiteral("MobileAccountHost"), QStringLiteral("https://accounts.example")),
              ERROR_SUCCESS);
    click(CMobileSyncDlg::IDC_SIGNUP);
    click(CMobileSyncDlg::IDC_FIND_ACCOUNT);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(browser.opened, (QList<QUrl>{QUrl(QStringLiteral("https://accounts.example/member/member.asp")),
                                           QUrl(QStringLiteral("https://accounts.example/member/mem_search_idpass.asp"))}));
    // Where no browser starts, the address is shown to be opened by hand.
    Expect(10646);
    click(CMobileSyncDlg::IDC_SIGNUP);
}

} // namespace

#include "AccountTest.moc"
