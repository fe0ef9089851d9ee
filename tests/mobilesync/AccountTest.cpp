// The account: the settings page inside the real settings window, the
// password kept in the secret store (never in the data file), and what the
// synchronisation dialog does before it connects.
#include "MobileSyncKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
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
#include "ui/WaitDlg.h"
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
        LeaveRealKeyring();
        ShellHooks().createMobileSyncConfigPage = nullptr;
        SetMainWindow(nullptr);
        KitFixture::TearDown();
    }
    CMobileSyncConfigWnd& OpenPage(int startPage = COstrivaneConfigWnd::PageMobileSync)
    {
        m_wnd = std::make_unique<COstrivaneConfigWnd>();
        m_wnd->SetStartPage(startPage);
        m_wnd->show();
        auto* page = qobject_cast<CMobileSyncConfigWnd*>(m_wnd->GetPage(COstrivaneConfigWnd::PageMobileSync));
        EXPECT_NE(page, nullptr);
        // The password is read once the window is up.
        const QDeadlineTimer deadline(120000);
        while (page && page->IsReadingPassword() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return *page;
    }
    // A real keyring (gnome-keyring on a bus of the test's own, unlocked)
    // that the store asks until the test ends.
    void UseRealKeyring(testsupport::CPromptSession& keyring, const QString& folder)
    {
        const QString started = keyring.Start(testsupport::PrivateRoot() + '/' + folder);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const QString unlocked = keyring.StartKeyring();
        ASSERT_TRUE(unlocked.isEmpty()) << unlocked.toStdString();
        m_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_onKeyring = true;
        qputenv("DBUS_SESSION_BUS_ADDRESS", keyring.Address().toLatin1());
        CSecretStore::UseFileStoreOnly(false);
    }
    void LeaveRealKeyring()
    {
        if (!m_onKeyring)
            return;
        m_onKeyring = false;
        CSecretStore::UseFileStoreOnly(true);
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus);
    }
    QByteArray m_bus;
    bool m_onKeyring = false;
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
    // The file of what the planner saw in a keyring, met readable by
    // others (made by hand, copied from elsewhere).
    const QString seen = QFileInfo(CSecretStore::FilePath()).absolutePath() + QStringLiteral("/keyring-seen.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(seen).absolutePath()));
    {
        QFile made(seen);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("[Seen]\n");
    }
    const auto removeSeen = qScopeGuard([&seen] { QFile::remove(seen); });
    ASSERT_EQ(::chmod(QFile::encodeName(seen).constData(), 0644), 0);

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
    ASSERT_EQ(::stat(QFile::encodeName(seen).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file of what the planner saw in a keyring";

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

// The stored password (one per user, standing in for the password of
// whichever data file's account it is) changes only by the user's own act
// on the page, and a removal only for this data file's account: with a
// real keyring holding it, a data file without a sync ID (a new one,
// another data folder) saved with 확인, its page opened or not, or its
// box ticked and cleared, leaves the password in the keyring; a data file
// with an ID whose password the user cleared removes it.
TEST_F(AccountTest, OnlyTheUsersActOnThisFilesAccountRemovesThePassword)
{
    enum Act { Untouched, PageNotOpened, TickedAndCleared, Cleared };
    const struct {
        const char* name;
        const char* id;
        Act act;
        bool kept;
    } rows[] = {
        {"no sync ID, the page opened, OK untouched", "", Untouched, true},
        {"no sync ID, the page never opened, OK", "", PageNotOpened, true},
        {"no sync ID, the box ticked and the password cleared", "", TickedAndCleared, true},
        {"an ID, the password cleared", "someone", Cleared, false},
    };
    testsupport::CPromptSession keyring;
    UseRealKeyring(keyring, QStringLiteral("keyring-own-act"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QString::fromLatin1(row.id)));
        ASSERT_TRUE(CSecretStore::Set(kPasswordName, QStringLiteral("kept-secret")));
        CMobileSyncConfigWnd& page = OpenPage(row.act == PageNotOpened ? COstrivaneConfigWnd::PageGeneral
                                                                       : COstrivaneConfigWnd::PageMobileSync);
        EXPECT_EQ(page.GetPasswordEdit()->text(), QStringLiteral("kept-secret"));
        EXPECT_EQ(page.GetSavePasswordBox()->isChecked(), row.id[0] != 0);
        if (row.act == TickedAndCleared)
            Click(page.GetSavePasswordBox());
        if (row.act == TickedAndCleared || row.act == Cleared) {
            CCommonEditCtrl* box = page.GetPasswordEdit();
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            EXPECT_TRUE(box->text().isEmpty());
        }
        Click(m_wnd->GetOkButton());
        EXPECT_EQ(m_wnd->result(), IDOK);
        m_wnd.reset();
        EXPECT_EQ(StoredSecret(), row.kept ? QStringLiteral("kept-secret") : QStringLiteral("<none>"));
        // In the keyring alone.
        QFile written(CSecretStore::FilePath());
        EXPECT_FALSE(written.open(QIODevice::ReadOnly) && written.readAll().contains("MobileSyncPWD"));
    }
}

// A keyring that does not answer (its daemon stopped): the settings window
// paints at once, the wait notice shows while the page's read waits, and
// the password shows once the keyring answers. The bound catches the old
// wait on the keyring (25 s); the time is printed.
TEST_F(AccountTest, TheSettingsWindowPaintsWhileAStoppedKeyringIsRead)
{
    testsupport::CPromptSession keyring;
    UseRealKeyring(keyring, QStringLiteral("keyring-stopped"));
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QStringLiteral("someone")));
    ASSERT_TRUE(CSecretStore::Set(kPasswordName, QStringLiteral("kept-secret")));
    keyring.StopKeyring();
    const auto goOn = qScopeGuard([&] { keyring.ContinueKeyring(); });

    class CPaints : public QObject
    {
    public:
        QElapsedTimer* since = nullptr;
        qint64 first = -1;

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && first < 0)
                first = since->elapsed();
            return false;
        }
    };
    QElapsedTimer shown;
    CPaints paints;
    paints.since = &shown;
    qint64 noticeAt = -1;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<CWaitDlg*>(w) && w->isVisible() && noticeAt < 0)
                noticeAt = shown.elapsed();
        }
        // The keyring answers once both are seen (or the read would give up).
        if ((noticeAt >= 0 && paints.first >= 0) || shown.elapsed() > 20000)
            keyring.ContinueKeyring();
    });
    m_wnd = std::make_unique<COstrivaneConfigWnd>();
    m_wnd->SetStartPage(COstrivaneConfigWnd::PageMobileSync);
    m_wnd->installEventFilter(&paints);
    shown.start();
    user.start();
    m_wnd->show();
    auto* page = qobject_cast<CMobileSyncConfigWnd*>(m_wnd->GetPage(COstrivaneConfigWnd::PageMobileSync));
    ASSERT_NE(page, nullptr);
    const QDeadlineTimer deadline(120000);
    while ((page->IsReadingPassword() || paints.first < 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    user.stop();
    std::printf("settings window painted after %lld ms, the wait notice after %lld ms\n",
                static_cast<long long>(paints.first), static_cast<long long>(noticeAt));
    EXPECT_GE(paints.first, 0);
    EXPECT_LT(paints.first, 5000) << "the window waited on the keyring before it painted";
    EXPECT_GE(noticeAt, 0) << "no wait notice while the read waited";
    EXPECT_EQ(page->GetPasswordEdit()->text(), QStringLiteral("kept-secret"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CWaitDlg*>(w) && w->isVisible()) << "the wait notice stayed";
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
