// The synchronisation dialog with the real relay library against the relay
// double, which plays the relay server and the phone.
#include "MobileSyncKit.h"

#include <QCheckBox>
#include <QDateTime>
#include <QTcpServer>
#include <QTest>

#include "common/QDRegistry.h"
#include "common/SecretStore.h"
#include "exchange/MobileSyncAccount.h"
#include "data/Schedule.h"
#include "exchange/MobileSyncDlg.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "platform/Paths.h"
#include "support/LogTail.h"
#include "support/RelayDouble.h"
#include "ui/CommonEditCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/MessageDlg.h"

using namespace synctest;
using testsupport::RelayDouble;

namespace {

// The phone ID reported at pairing; the LastSyncTime and LastSyncVer entries are keyed by it in
// brackets.
const QByteArray kPhoneId = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";

// Stands in for the main window: counts the reloads it is asked for.
class MainWindowProbe : public QWidget, public CMessageTarget
{
public:
    MainWindowProbe() : CMessageTarget(this) {}
    int refreshes = 0;

protected:
    // Counts each UM_REFRESH_VIEW it receives, then passes every message on unchanged.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_REFRESH_VIEW)
            ++refreshes;
        return CMessageTarget::OnMessage(msg, wParam, lParam);
    }
};

// Spaces are removed before the hex is read, so "F1 A2 01" becomes the three bytes 0xF1, 0xA2 and
// 0x01.
QByteArray Hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// A port nobody listens on.
int ClosedPort()
{
    // The server frees the port when it goes out of scope. The port was free a moment ago and has
    // no listener now, so a connect to it is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// The clock the relay library reads (the real one), moved on.
COleDateTime RealNowPlus(int seconds)
{
    // Built from the real clock to the whole second, with milliseconds dropped, because the relay
    // library reads the real time rather than the test clock.
    const QDateTime t = QDateTime::currentDateTime().addSecs(seconds);
    return COleDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                        t.time().second());
}

class SessionTest : public KitFixture
{
public:
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("SyncNoticeNotAgainMsg"), QStringLiteral("1")));
        // Port 1 leads to the double and port 2 to a closed port. The account host is a
        // placeholder, which PortsAndServerAddress shows is never contacted in a session.
        SetSetting("RelayHost", QStringLiteral("127.0.0.1"));
        SetSetting("MobileAccountHost", QStringLiteral("https://accounts.example"));
        SetSetting("MobileSyncPort1", QString::number(m_relay->Port()));
        SetSetting("MobileSyncPort2", QString::number(ClosedPort()));
        // The trailing slash lets the exchange-file names be appended directly in
        // ExchangeFilesGone.
        m_folder = m_dir.path() + u'/';
        PutLocalSchedules(*m_doc);
    }
    void TearDown() override
    {
        // The dialog is destroyed before KitFixture::TearDown runs.
        m_dialog.reset();
        KitFixture::TearDown();
    }
    static void SetSetting(const char* name, const QString& value)
    {
        CQDRegistry registry;
        ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
        ASSERT_EQ(registry.SetString(QLatin1StringView(name), value), ERROR_SUCCESS);
    }
    CMobileSyncDlg& Open()
    {
        // A new dialog loads the relay library from its built path. finished sets m_closed, which
        // WaitClosed polls.
        m_dialog = std::make_unique<CMobileSyncDlg>(nullptr, QStringLiteral(QDRELAY_LIBRARY_PATH));
        m_dialog->SetMainWindow(&m_main);
        QObject::connect(m_dialog.get(), &QDialog::finished, [this](int) { m_closed = true; });
        m_dialog->show();
        return *m_dialog;
    }
    void Click(int id)
    {
        // Clicks the centre of the first image button with that control ID, and fails the test
        // when none has it.
        for (CImageRgnButton* button : m_dialog->findChildren<CImageRgnButton*>()) {
            if (button->GetDlgCtrlID() == id) {
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                return;
            }
        }
        ADD_FAILURE() << "no button " << id;
    }
    // Types the account and presses 연결.
    void Connect(const QString& id = QStringLiteral("tester01"), const QString& password = QStringLiteral("pw-1234"))
    {
        Open();
        m_dialog->GetIdEdit()->setText(id);
        m_dialog->GetPasswordEdit()->setText(password);
        Click(CMobileSyncDlg::IDC_CONNECT);
    }
    // Logged in and paired with a phone of that version and partner byte.
    void Pair(uint8_t partner = 1, uint16_t version = 101, const QByteArray& id = kPhoneId)
    {
        // The order follows the session: connect, wait for the double to accept, start the session
        // with the real clock 90 seconds on, wait for the desktop's first frame, then report the
        // phone.
        Connect();
        ASSERT_TRUE(m_relay->WaitForConnections(1));
        m_relay->SendStartSession(RealNowPlus(90));
        ASSERT_TRUE(m_relay->WaitForFrames(1));
        m_relay->SendConnectionInfo(partner, version, id, 0);
    }
    bool HasFrame(const char* hex) const
    {
        // Frames match only byte for byte against everything the double has recorded so far.
        const QByteArray raw = Hex(hex);
        for (const auto& frame : m_relay->Frames()) {
            if (frame.raw == raw)
                return true;
        }
        return false;
    }
    bool WaitForFrame(const char* hex) { return m_relay->WaitFor([&] { return HasFrame(hex); }); }
    bool WaitClosed() { return m_relay->WaitFor([this] { return m_closed; }, 60000); }
    // Counts the LastSyncTime and LastSyncVer entries: two after a finished sync, none after any
    // failure.
    int SyncRows() { return Value(QStringLiteral("select count(*) from UserInfo where VariableName like 'LastSync%'")).toInt(); }
    bool ExchangeFilesGone() const
    {
        return !QFileInfo::exists(m_folder + QStringLiteral("SendFile.db"))
            && !QFileInfo::exists(m_folder + QStringLiteral("Receive.db"))
            && FindFiles(GetPrivateTempFolder(), QStringLiteral("Receive*")).isEmpty();
    }
    QByteArray PhoneFile()
    {
        // The phone's file is the fixture script enciphered like any exchange file, read back as
        // bytes.
        const QString path = m_dir.path() + QStringLiteral("/phone.db");
        EXPECT_EQ(MakePhoneFile(path), QString());
        return FileBytes(path);
    }

    // The loops below replace the double and point port 1 at its new port.
    std::unique_ptr<RelayDouble> m_relay = std::make_unique<RelayDouble>();
    MainWindowProbe m_main;
    std::unique_ptr<CMobileSyncDlg> m_dialog;
    bool m_closed = false;
    QString m_folder;
};

TEST_F(SessionTest, AWholeSynchronisationWithThePhone)
{
    LogSince log;
    Pair();
    const QString id = QStringLiteral("tester01");
    // The login carries the ID as one block of the file cipher.
    const QString expectedUser = Sh(QStringLiteral("printf %s %1 | openssl enc -aes-256-cbc -K %2 -iv %3 | od -An -tx1 "
                                                   "| tr -d ' \\n'")
                                        .arg(id, QLatin1StringView(kKeyHex), QLatin1StringView(kIvHex)));
    EXPECT_EQ(QString::fromLatin1(m_relay->Login().user.toHex()), expectedUser);
    EXPECT_EQ(m_relay->Login().id, m_dialog->GetInstallationId().toLatin1());
    ASSERT_TRUE(WaitForFrame("F1 A2 01 00 01 53 F2")); // allowed
    EXPECT_FALSE(m_dialog->isVisible());
    ASSERT_NE(m_dialog->GetStatusBox(), nullptr);
    EXPECT_TRUE(m_dialog->GetStatusBox()->GetText().startsWith(QStringLiteral("동기화를 시작하였습니다")));

    m_relay->SendSyncStart();
    ASSERT_TRUE(WaitForFrame("F1 B4 01 00 01 45 F2")); // building the file
    ASSERT_TRUE(m_relay->WaitForFiles(1));
    // SendFile.db is deleted once its bytes have gone out. The copy the double received is
    // deciphered to count its three local schedules.
    EXPECT_TRUE(m_relay->WaitFor([this] { return !QFileInfo::exists(m_folder + QStringLiteral("SendFile.db")); }));
    const QString sent = m_dir.path() + QStringLiteral("/sent.enc");
    ASSERT_TRUE(WriteBytes(sent, m_relay->Files().at(0)));
    ASSERT_EQ(Cipher(sent, m_dir.path() + QStringLiteral("/sent.db"), false), QString());
    EXPECT_EQ(Sql(m_dir.path() + QStringLiteral("/sent.db"), QStringLiteral("select count(*) from Schedule")),
              QStringLiteral("3"));

    // The answer to 10287 is set before the file arrives, because the prompt is raised when the
    // merge ends.
    Expect(10287);
    m_relay->SendFile(PhoneFile());
    ASSERT_TRUE(WaitForFrame("F1 B3 00 00 42 F2")); // the desktop's half is done
    m_relay->SendSyncComplete();
    ASSERT_TRUE(WaitClosed());

    EXPECT_EQ(AskedMessages(), QList<int>{10287});
    EXPECT_EQ(m_main.refreshes, 1);
    // The stored time is TestNow printed with "%lf", and the stored version is the one the phone
    // reported.
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("LastSyncTime[") + QLatin1StringView(kPhoneId) + u']'),
              QString::asprintf("%lf", TestNow().m_dt));
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("LastSyncVer[") + QLatin1StringView(kPhoneId) + u']'),
              QStringLiteral("101"));
    EXPECT_EQ(Value(QStringLiteral("select Content from Schedule where GUIDKey = ?"), {ScheduleKey(1)}),
              QStringLiteral("phone later"));
    EXPECT_TRUE(ExchangeFilesGone());
    // Neither the typed password nor any part of the session writes it to the log.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("pw-1234")));
}

TEST_F(SessionTest, SessionEndings)
{
    struct Case
    {
        const char* name;
        std::function<void(SessionTest&)> play;
        int message;
        const char* frame; // sent by the desktop, or null
    };
    const Case cases[] = {
        {"version 200", [](SessionTest& t) { t.Pair(1, 200); }, 10276, "F1 A2 01 00 00 52 F2"},
        {"partner byte 3", [](SessionTest& t) { t.Pair(3, 101); }, 10276, "F1 A2 01 00 00 52 F2"},
        {"partner id with quotes", [](SessionTest& t) { t.Pair(1, 101, "x'; --"); }, 10276, "F1 A2 01 00 00 52 F2"},
        {"refused: password", [](SessionTest& t) { t.Connect(); t.m_relay->WaitForConnections(1); t.m_relay->SendRebuff("\x03"); }, 10279, nullptr},
        {"refused: unknown reason", [](SessionTest& t) { t.Connect(); t.m_relay->WaitForConnections(1); t.m_relay->SendRebuff("\x01"); }, 10282, nullptr},
        {"refused: no reason", [](SessionTest& t) { t.Connect(); t.m_relay->WaitForConnections(1); t.m_relay->SendRebuff(QByteArray()); }, 10283, nullptr},
        {"phone says no", [](SessionTest& t) { t.Pair(); t.m_relay->SendSyncAllow(0, "no"); }, 10276, nullptr},
        {"phone leaves", [](SessionTest& t) { t.Pair(); t.m_relay->SendState(3); }, 10275, nullptr},
        {"phone gone", [](SessionTest& t) { t.Pair(); t.WaitForFrame("F1 A2 01 00 01 53 F2"); t.m_relay->SendNoPartner(); }, 10275, nullptr},
        {"connection closed", [](SessionTest& t) { t.Pair(); t.WaitForFrame("F1 A2 01 00 01 53 F2"); t.m_relay->Close(); }, 10277, nullptr},
    };
    // Every round starts again with no prompts, a fresh double on port 1, m_closed cleared and the
    // expected message set. Otherwise a round would see the last one's frames or connections.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        m_relay = std::make_unique<RelayDouble>();
        SetSetting("MobileSyncPort1", QString::number(m_relay->Port()));
        m_closed = false;
        Expect(c.message);
        c.play(*this);
        ASSERT_TRUE(WaitClosed());
        EXPECT_EQ(AskedMessages(), QList<int>{c.message});
        if (c.frame) {
            EXPECT_TRUE(HasFrame(c.frame));
        }
        // However a session ends early, it writes no sync entries and leaves no exchange file.
        EXPECT_EQ(SyncRows(), 0);
        EXPECT_TRUE(ExchangeFilesGone());
        // The dialog is destroyed before the next round opens a new one.
        m_dialog.reset();
    }
}

TEST_F(SessionTest, TheOrderOfTheTwoHalvesDoesNotMatter)
{
    // The phone never asks for the desktop's file: it goes out after the
    // merge all the same.
    Pair();
    // No SendSyncStart is sent; the desktop's file still reaches the double after the merge, and
    // both sync entries are written.
    ASSERT_TRUE(WaitForFrame("F1 A2 01 00 01 53 F2"));
    m_relay->SendFile(PhoneFile());
    ASSERT_TRUE(m_relay->WaitForFiles(1));
    Expect(10287);
    m_relay->SendSyncComplete();
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(AskedMessages(), QList<int>{10287});
    EXPECT_EQ(SyncRows(), 2);
    EXPECT_EQ(Value(QStringLiteral("select Content from Schedule where GUIDKey = ?"), {ScheduleKey(3)}),
              QStringLiteral("phone span"));

    // The phone reports completion before the desktop's merge can have
    // ended: the session ends after it, once.
    testsupport::Prompt().Reset();
    // The second half sends completion right after the phone's file, while the merge may still be
    // running; a single 10287 shows the session ended once.
    m_dialog.reset();
    m_relay = std::make_unique<RelayDouble>();
    SetSetting("MobileSyncPort1", QString::number(m_relay->Port()));
    m_closed = false;
    Pair();
    ASSERT_TRUE(WaitForFrame("F1 A2 01 00 01 53 F2"));
    m_relay->SendSyncStart();
    ASSERT_TRUE(m_relay->WaitForFiles(1));
    Expect(10287);
    m_relay->SendFile(PhoneFile());
    m_relay->SendSyncComplete();
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(AskedMessages(), QList<int>{10287});
    EXPECT_TRUE(ExchangeFilesGone());
}

TEST_F(SessionTest, AFailedMergeChangesNothing)
{
    // Inserts fail before pairing, so the merge of the phone's file fails, reports 10249 and
    // changes nothing.
    FailInserts(QStringLiteral("Schedule"));
    const QString before = Value(QStringLiteral("select group_concat(GUIDKey || Content) from Schedule"));
    Pair();
    ASSERT_TRUE(WaitForFrame("F1 A2 01 00 01 53 F2"));
    Expect(10249);
    m_relay->SendFile(PhoneFile());
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(AskedMessages(), QList<int>{10249});
    EXPECT_EQ(Value(QStringLiteral("select group_concat(GUIDKey || Content) from Schedule")), before);
    EXPECT_EQ(SyncRows(), 0);
    EXPECT_TRUE(ExchangeFilesGone());
}

TEST_F(SessionTest, ThePhoneLeavingStopsALongExport)
{
    // 20000 schedules with keys printed from the counter make the export long enough for the phone
    // to leave during it.
    Exec(QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 20000) "
                        "Insert Into Schedule (GUIDKey, CreateTime, ModifyTime, Content, Allday, StartTime, EndTime, "
                        "Repeat, IsSetRepeatEndDate, RepeatTime, RepeatDayOfWeek, Alarm, CalendarType, Category, "
                        "RepeatWeekOrder, IsDelete) Select printf('5D000000-0000-4000-8000-%012d', i), ?, ?, "
                        "'row ' || i, 0, ?, ?, 0, 0, 1, 0, 0, 0, 0, 0, 0 From n"),
         {CSqlValue(At(2025, 1, 1)), CSqlValue(At(2025, 3, 2)), CSqlValue(At(2025, 3, 9, 9)),
          CSqlValue(At(2025, 3, 9, 10))});
    Pair();
    ASSERT_TRUE(WaitForFrame("F1 A2 01 00 01 53 F2"));
    // The phone asks for the file and leaves at once, while it is built.
    Expect(10275);
    // Both frames go in one write, so the second arrives while the export is being built.
    m_relay->SendRaw(testsupport::EncodeRelayFrame(0xB1, {}) + testsupport::EncodeRelayFrame(0xB4, "\x03"));
    ASSERT_TRUE(WaitClosed());
    // The send flag is back to 0, and no file reached the double.
    EXPECT_EQ(CMobileSyncDlg::SendRunning(), 0);
    EXPECT_EQ(AskedMessages(), QList<int>{10275});
    EXPECT_EQ(m_relay->Files().size(), 0);
    EXPECT_EQ(SyncRows(), 0);
    EXPECT_TRUE(ExchangeFilesGone());
}

TEST_F(SessionTest, PortsAndServerAddress)
{
    // The first port refuses: the second one is tried.
    SetSetting("MobileSyncPort2", QString::number(m_relay->Port()));
    SetSetting("MobileSyncPort1", QString::number(ClosedPort()));
    Connect();
    ASSERT_TRUE(m_relay->WaitForConnections(1));
    EXPECT_FALSE(m_dialog->isVisible());
    m_dialog.reset();

    // Both refuse.
    SetSetting("MobileSyncPort2", QString::number(ClosedPort()));
    // Both ports refuse, so 10271 is asked and the dialog stays visible.
    Expect(10271);
    Connect();
    EXPECT_EQ(AskedMessages(), QList<int>{10271});
    EXPECT_TRUE(m_dialog->isVisible());
    m_dialog.reset();

    // No relay set: the notice naming that setting, and nothing is
    // contacted. The account pages' address is no part of a session.
    SetSetting("MobileSyncPort1", QString::number(m_relay->Port()));
    // The double counts connections over the whole test. An empty RelayHost adds none, beyond the
    // one made earlier, while an empty account host still connects, bringing the count to 2.
    const struct {
        const char* emptied;
        int message;
        int connections;
    } cases[] = {
        {"RelayHost", CMobileSyncDlg::IDS_NO_RELAY_HOST, 1},
        {"MobileAccountHost", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emptied);
        m_dialog.reset();
        testsupport::Prompt().Reset();
        SetSetting("RelayHost", QStringLiteral("127.0.0.1"));
        SetSetting("MobileAccountHost", QStringLiteral("https://accounts.example"));
        SetSetting(c.emptied, QString());
        if (c.message)
            Expect(c.message);
        Connect();
        EXPECT_EQ(AskedMessages(), c.message ? QList<int>{c.message} : QList<int>{});
        if (!c.message) {
            EXPECT_TRUE(m_relay->WaitForConnections(c.connections));
        }
        // The short wait gives any late connection time to show in the count.
        QTest::qWait(50);
        EXPECT_EQ(m_relay->ConnectionCount(), c.connections);
    }
}

TEST_F(SessionTest, AnUntickedAccountIsForgottenButUsedOnce)
{
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), QStringLiteral("kept01")));
    ASSERT_TRUE(CSecretStore::Set(MobileSyncAccount::PasswordName(QStringLiteral("kept01")), QStringLiteral("kept-pw")));
    Open();
    ASSERT_TRUE(m_dialog->GetSaveAccountBox()->isChecked());
    // Unticking the box that was ticked for the stored account means the login below still uses
    // kept01, after which the ID and the password are both removed.
    QTest::mouseClick(m_dialog->GetSaveAccountBox(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(m_dialog->GetSaveAccountBox()->isChecked());
    Click(CMobileSyncDlg::IDC_CONNECT);
    ASSERT_TRUE(m_relay->WaitForConnections(1));
    m_relay->SendStartSession(RealNowPlus(0));
    ASSERT_TRUE(m_relay->WaitForFrames(1));
    EXPECT_EQ(QString::fromLatin1(m_relay->Login().user.toHex()),
              Sh(QStringLiteral("printf %s kept01 | openssl enc -aes-256-cbc -K %1 -iv %2 | od -An -tx1 | tr -d ' \\n'")
                     .arg(QLatin1StringView(kKeyHex), QLatin1StringView(kIvHex))));
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("MobileSyncID")), QString());
    QString password;
    EXPECT_EQ(CSecretStore::Get(MobileSyncAccount::PasswordName(QStringLiteral("kept01")), password), CSecretStore::NotFound);
}

TEST_F(SessionTest, OnlyFittingAccountsAreSent)
{
    const struct {
        const char* name;
        QString id;
        QString password;
        int message;
    } cases[] = {
        {"empty ID", QString(), QStringLiteral("pw"), 10252},
        {"empty password", QStringLiteral("id"), QString(), 10253},
        {"ID of 13 characters", QStringLiteral("abcdefghijklm"), QStringLiteral("pw"), 10278},
        {"password of 12 Korean characters", QStringLiteral("id"), QStringLiteral("가나다라마바사아자차카타"), 10279},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        // Stored values are refused as typed ones are, never cut.
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("MobileSyncID"), c.id));
        // Storing may fail for an empty password, so that case is allowed, and any stored password
        // is removed instead.
        ASSERT_TRUE(CSecretStore::Set(MobileSyncAccount::PasswordName(c.id), c.password) || c.password.isEmpty());
        if (c.password.isEmpty())
            CSecretStore::Remove(MobileSyncAccount::PasswordName(c.id));
        Expect(c.message);
        Open();
        // The stored ID is shown as it is, and it is refused on connect just like a typed one.
        EXPECT_EQ(m_dialog->GetIdEdit()->text(), c.id);
        Click(CMobileSyncDlg::IDC_CONNECT);
        EXPECT_EQ(AskedMessages(), QList<int>{c.message});
        m_dialog.reset();
    }
    // None of the refused accounts ever reached the double.
    EXPECT_EQ(m_relay->ConnectionCount(), 0);
}

} // namespace
