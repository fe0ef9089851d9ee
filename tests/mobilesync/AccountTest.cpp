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
#include "exchange/MobileSyncAccount.h"
#include "exchange/MobileSyncConfigWnd.h"
#include "exchange/MobileSyncDlg.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigWnd.h"
#include "support/KeyringSession.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "support/WhenShown.h"
#include "platform/StringTable.h"
#include "ui/DialogPrompt.h"
#include "ui/MessageDlg.h"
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

// The data file's row of older versions, and the store's item older
// builds kept for no account.
const QString kPasswordRow = QStringLiteral("MobileSyncPWD");

// The password the store keeps for account id.
QString StoredSecret(const QString& id)
{
    QString value;
    return CSecretStore::Get(MobileSyncAccount::PasswordName(id), value) == CSecretStore::Found
               ? value
               : QStringLiteral("<none>");
}

class AccountTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        QFile::remove(CSecretStore::FilePath());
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
    ASSERT_TRUE(m_doc->SetUserInfo(kPasswordRow, QStringLiteral("old-secret")));

    // Shown, and moved by nothing but a save.
    CMobileSyncConfigWnd& page = OpenPage();
    EXPECT_EQ(page.GetIdEdit()->text(), id);
    EXPECT_EQ(page.GetPasswordEdit()->text(), QStringLiteral("old-secret"));
    EXPECT_TRUE(page.GetSavePasswordBox()->isChecked());
    Click(m_wnd->GetCancelButton());
    EXPECT_EQ(StoredSecret(id), QStringLiteral("<none>"));
    EXPECT_EQ(m_doc->GetUserInfo(kPasswordRow), QStringLiteral("old-secret"));
    OpenPage();
    Click(m_wnd->GetOkButton());
    EXPECT_EQ(m_wnd->result(), IDOK);
    // Moved once: the store has it, the row is blank.
    EXPECT_EQ(StoredSecret(id), QStringLiteral("old-secret"));
    EXPECT_EQ(m_doc->GetUserInfo(kPasswordRow), QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(CSecretStore::FilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CMobileSyncConfigWnd& typed = OpenPage();
    typed.GetPasswordEdit()->setText(QStringLiteral("new-secret"));
    Click(m_wnd->GetOkButton());
    EXPECT_EQ(m_wnd->result(), IDOK);
    EXPECT_EQ(StoredSecret(id), QStringLiteral("new-secret"));

    // Unticking empties the password and applying removes it; the ID stays
    // and still ticks the box on the next load.
    CMobileSyncConfigWnd& again = OpenPage();
    Click(again.GetSavePasswordBox());
    EXPECT_TRUE(again.GetPasswordEdit()->text().isEmpty());
    EXPECT_FALSE(again.GetPasswordEdit()->isEnabled());
    Click(m_wnd->GetOkButton());
    EXPECT_EQ(StoredSecret(id), QStringLiteral("<none>"));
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

// Where no keyring is, the password an older build kept in the planner's
// file for no account goes to the first account that reads one with none
// of its own, once.
TEST_F(AccountTest, TheFilesPasswordOfNoAccountGoesToOneAccount)
{
    ASSERT_TRUE(CSecretStore::Set(kPasswordRow, QStringLiteral("accountless")));
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QStringLiteral("userC")));
    EXPECT_EQ(OpenPage().GetPasswordEdit()->text(), QStringLiteral("accountless"));
    m_wnd.reset();
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QStringLiteral("userD")));
    EXPECT_EQ(OpenPage().GetPasswordEdit()->text(), QString());
    m_wnd.reset();
    EXPECT_EQ(StoredSecret(QStringLiteral("userC")), QStringLiteral("accountless"));
    EXPECT_EQ(StoredSecret(QStringLiteral("userD")), QStringLiteral("<none>"));
    QString left;
    EXPECT_EQ(CSecretStore::Get(kPasswordRow, left), CSecretStore::NotFound);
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
        ASSERT_TRUE(CSecretStore::Set(MobileSyncAccount::PasswordName(QStringLiteral("someone")),
                                      QStringLiteral("kept-secret")));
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
            EXPECT_NE(call.id, CSecretStore::kNotSavedMessage) << "told the password was not saved";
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
        EXPECT_EQ(StoredSecret(QStringLiteral("someone")), kept);
        EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("MobileSyncID")), QStringLiteral("someone"));

        CMobileSyncConfigWnd& again = OpenPage();
        EXPECT_EQ(again.GetPasswordEdit()->text(), kept);
        Click(again.GetSavePasswordBox());
        Click(m_wnd->GetOkButton());
        EXPECT_EQ(StoredSecret(QStringLiteral("someone")), QStringLiteral("<none>"));
        m_wnd.reset();
    }
}

// The stored password changes only by the user's own act on the page, and
// a removal only for this data file's account: with a real keyring holding
// the account's password, a data file without a sync ID (a new one,
// another data folder) saved with 확인, its page opened or not, or its box
// ticked and cleared, leaves it in the keyring; a data file with that ID
// whose password the user cleared removes it.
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
    const QString account = QStringLiteral("someone");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QString::fromLatin1(row.id)));
        ASSERT_TRUE(CSecretStore::Set(MobileSyncAccount::PasswordName(account), QStringLiteral("kept-secret")));
        CMobileSyncConfigWnd& page = OpenPage(row.act == PageNotOpened ? COstrivaneConfigWnd::PageGeneral
                                                                       : COstrivaneConfigWnd::PageMobileSync);
        // A data file without an ID has no account whose password it shows.
        EXPECT_EQ(page.GetPasswordEdit()->text(), row.id[0] ? QStringLiteral("kept-secret") : QString());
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
        EXPECT_EQ(StoredSecret(account), row.kept ? QStringLiteral("kept-secret") : QStringLiteral("<none>"));
        // In the keyring alone.
        EXPECT_FALSE(QFile::exists(CSecretStore::FilePath()));
    }
}

// Each data file's sync account keeps its own password (a real keyring):
// two data files with the accounts userA and userB, each page storing its
// own, each page shows its own after a restart and a save on one leaves
// the other's item as it was. A data file whose UserInfo still holds a
// password row for its own account: its page shows it, and opened and
// cancelled changes no keyring item; saved, the row moves into its
// account's item. The item older builds kept for no account goes to the
// first account that reads its password with none of its own, once.
TEST_F(AccountTest, EachDataFilesAccountKeepsItsOwnPassword)
{
    testsupport::CPromptSession keyring;
    UseRealKeyring(keyring, QStringLiteral("keyring-accounts"));
    // Another data file: this fixture's one, its account set as that file's.
    const auto useDataFile = [&](const char* id, const QString& row = QString()) {
        EXPECT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QString::fromLatin1(id)));
        EXPECT_TRUE(m_doc->SetUserInfo(kPasswordRow, row));
    };
    const auto typeOnPage = [&](const QString& password) {
        CMobileSyncConfigWnd& page = OpenPage();
        CCommonEditCtrl* box = page.GetPasswordEdit();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, password);
        Click(m_wnd->GetOkButton());
        EXPECT_EQ(m_wnd->result(), IDOK);
        m_wnd.reset();
    };
    const auto shown = [&] {
        const QString text = OpenPage().GetPasswordEdit()->text();
        Click(m_wnd->GetCancelButton());
        m_wnd.reset();
        return text;
    };
    useDataFile("userA");
    typeOnPage(QStringLiteral("pwA1"));
    useDataFile("userB");
    typeOnPage(QStringLiteral("twelve-chars"));
    // A restart: nothing of the last run held.
    CSecretStore::UseFileStoreOnly(false);
    useDataFile("userA");
    EXPECT_EQ(shown(), QStringLiteral("pwA1"));
    useDataFile("userB");
    EXPECT_EQ(shown(), QStringLiteral("twelve-chars"));
    typeOnPage(QStringLiteral("pwB2"));
    EXPECT_EQ(StoredSecret(QStringLiteral("userA")), QStringLiteral("pwA1"));
    EXPECT_EQ(StoredSecret(QStringLiteral("userB")), QStringLiteral("pwB2"));

    // A file converted from the Windows edition: its row is its account's.
    useDataFile("userY", QStringLiteral("pwY-row"));
    EXPECT_EQ(shown(), QStringLiteral("pwY-row"));
    EXPECT_EQ(StoredSecret(QStringLiteral("userY")), QStringLiteral("<none>"));
    EXPECT_EQ(StoredSecret(QStringLiteral("userA")), QStringLiteral("pwA1"));
    EXPECT_EQ(StoredSecret(QStringLiteral("userB")), QStringLiteral("pwB2"));
    EXPECT_EQ(m_doc->GetUserInfo(kPasswordRow), QStringLiteral("pwY-row"));
    OpenPage();
    Click(m_wnd->GetOkButton());
    m_wnd.reset();
    EXPECT_EQ(StoredSecret(QStringLiteral("userY")), QStringLiteral("pwY-row"));
    EXPECT_EQ(m_doc->GetUserInfo(kPasswordRow), QString());
    // A row beside an item of another value is left, and the user told.
    testsupport::Prompt().Reset();
    Expect(19124);
    useDataFile("userA", QStringLiteral("pwA0-row"));
    EXPECT_EQ(shown(), QStringLiteral("pwA1"));
    EXPECT_EQ(m_doc->GetUserInfo(kPasswordRow), QStringLiteral("pwA0-row"));
    QList<int> told;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        told.append(call.id);
    EXPECT_EQ(told, QList<int>{19124});

    // The item of no account: to the first account without one of its own.
    useDataFile("userC");
    ASSERT_TRUE(CSecretStore::Set(kPasswordRow, QStringLiteral("accountless")));
    EXPECT_EQ(shown(), QStringLiteral("accountless"));
    useDataFile("userD");
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(StoredSecret(QStringLiteral("userC")), QStringLiteral("accountless"));
    QString left;
    EXPECT_EQ(CSecretStore::Get(kPasswordRow, left), CSecretStore::NotFound);
    EXPECT_EQ(StoredSecret(QStringLiteral("userA")), QStringLiteral("pwA1"));
}

namespace {
// The planner's own dialogs: its wait notice is real; messages are
// recorded and answered.
class CRealWaits : public CDialogPrompt
{
public:
    int ShowMessageDetail(int stringId, const QString&, int, QObject*) override
    {
        told.append(stringId);
        return IDOK;
    }
    int ShowMessage(int stringId, int, QObject*) override
    {
        told.append(stringId);
        return IDOK;
    }
    QList<int> told;
};

// Counts a widget's paintings.
class CPaints : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
} // namespace

// A keyring that does not answer (its daemon stopped with SIGSTOP): the
// page's read, the page's store at 확인 and the sync dialog's read each
// wait behind the notice that says it waits for the keyring, with its
// Cancel button, while the window keeps painting. The keyring answering
// ends the wait with its answer; 취소 (or Escape) ends it at once, storing
// or removing nothing, and a page whose read was given up says so beside
// its box. The bound catches a window that waits on the keyring (25 s);
// the times are printed.
TEST_F(AccountTest, NoWindowWaitsOnAStoppedKeyring)
{
    enum Call { PageRead, PageStore, DialogRead };
    enum End { KeyringAnswers, Cancelled, Escaped };
    const struct {
        const char* name;
        Call call;
        End end;
    } rows[] = {
        {"the page's read, the keyring answering", PageRead, KeyringAnswers},
        {"the page's read, cancelled", PageRead, Cancelled},
        {"the page's read, Escape", PageRead, Escaped},
        {"the page's store at OK, the keyring answering", PageStore, KeyringAnswers},
        {"the page's store at OK, cancelled", PageStore, Cancelled},
        {"the sync dialog's read, the keyring answering", DialogRead, KeyringAnswers},
        {"the sync dialog's read, cancelled", DialogRead, Cancelled},
    };
    CUserPrompt* const scripted = CUserPrompt::Installed();
    const auto restorePrompt = qScopeGuard([&] { CUserPrompt::Install(scripted); });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::CPromptSession keyring;
        UseRealKeyring(keyring, QStringLiteral("keyring-stopped-%1").arg(&row - rows));
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QStringLiteral("someone")));
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("SyncNoticeNotAgainMsg"), QStringLiteral("1")));
        ASSERT_TRUE(CSecretStore::Set(MobileSyncAccount::PasswordName(QStringLiteral("someone")),
                                      QStringLiteral("kept-secret")));
        CMobileSyncConfigWnd* page = nullptr;
        if (row.call == PageStore) {
            page = &OpenPage();
            page->GetPasswordEdit()->setText(QStringLiteral("new-secret"));
        }
        CRealWaits dialogs;
        CUserPrompt::Install(&dialogs);
        keyring.StopKeyring();
        bool continued = false;
        const auto goOn = qScopeGuard([&] {
            if (!continued)
                keyring.ContinueKeyring();
        });
        CPaints paints;
        m_frame.resize(300, 200);
        m_frame.show();
        m_frame.installEventFilter(&paints);
        QElapsedTimer since;
        qint64 noticeAt = -1;
        int paintsAtNotice = 0;
        bool ended = false;
        QTimer user;
        user.setInterval(50);
        QObject::connect(&user, &QTimer::timeout, [&] {
            m_frame.update();
            auto* notice = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
            if (!notice || notice->GetText() != StringTableText(CSecretStore::kWaitMessage) || ended)
                return;
            if (noticeAt < 0) {
                noticeAt = since.elapsed();
                paintsAtNotice = paints.count;
                testsupport::SaveShot(notice, QStringLiteral("keyring-call-wait"));
                return;
            }
            // Once the window painted behind the notice.
            if (paints.count <= paintsAtNotice)
                return;
            ended = true;
            if (row.end == KeyringAnswers) {
                continued = true;
                keyring.ContinueKeyring();
            } else if (row.end == Cancelled) {
                QTest::mouseClick(notice->GetCancelButton(), Qt::LeftButton, {},
                                  QPoint(8, notice->GetCancelButton()->height() / 2));
            } else {
                QTest::keyClick(notice, Qt::Key_Escape);
            }
        });
        since.start();
        user.start();
        QString shownPassword;
        std::unique_ptr<CMobileSyncDlg> dialog;
        if (row.call == PageRead) {
            m_wnd = std::make_unique<COstrivaneConfigWnd>();
            m_wnd->SetStartPage(COstrivaneConfigWnd::PageMobileSync);
            m_wnd->show();
            page = qobject_cast<CMobileSyncConfigWnd*>(m_wnd->GetPage(COstrivaneConfigWnd::PageMobileSync));
            ASSERT_NE(page, nullptr);
            const QDeadlineTimer deadline(120000);
            while (page->IsReadingPassword() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            shownPassword = page->GetPasswordEdit()->text();
        } else if (row.call == PageStore) {
            Click(m_wnd->GetOkButton());
        } else {
            dialog = std::make_unique<CMobileSyncDlg>(&m_frame);
            dialog->show();
            shownPassword = dialog->GetPasswordEdit()->text();
        }
        user.stop();
        const qint64 took = since.elapsed();
        m_frame.removeEventFilter(&paints);
        std::printf("%s: the notice after %lld ms, the call ended after %lld ms\n", row.name,
                    static_cast<long long>(noticeAt), static_cast<long long>(took));
        EXPECT_GE(noticeAt, 0) << "no notice that the window waits for the keyring";
        EXPECT_TRUE(ended) << "the window never painted behind the notice";
        EXPECT_LT(took, 20000) << "the call waited on the keyring past the user's act";
        if (!continued) {
            keyring.ContinueKeyring();
            continued = true;
        }
        const bool answered = row.end == KeyringAnswers;
        if (row.call == PageRead) {
            EXPECT_EQ(shownPassword, answered ? QStringLiteral("kept-secret") : QString());
            EXPECT_EQ(page->GetPasswordNote()->isVisible(), !answered);
            if (!answered) {
                EXPECT_EQ(page->GetPasswordNote()->text(), StringTableText(19125));
                testsupport::SaveShot(m_wnd.get(), QStringLiteral("keyring-read-given-up"));
            }
        } else if (row.call == PageStore) {
            // Given up: the window stays, the page not stored.
            EXPECT_EQ(m_wnd->isVisible(), !answered);
            if (!answered) {
                EXPECT_EQ(dialogs.told, QList<int>{10312});
            }
        } else {
            EXPECT_EQ(shownPassword, answered ? QStringLiteral("kept-secret") : QString());
        }
        CUserPrompt::Install(scripted);
        m_wnd.reset();
        dialog.reset();
        // Nothing stored or removed by a call given up.
        const QString kept = answered && row.call == PageStore ? "new-secret" : "kept-secret";
        EXPECT_EQ(StoredSecret(QStringLiteral("someone")), kept);
        EXPECT_FALSE(QFile::exists(CSecretStore::FilePath()));
        LeaveRealKeyring();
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
