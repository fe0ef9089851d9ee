// The program password: setting it, the prompt with its recovery dialog,
// and the reset of all data, on real data files in a private folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

#include "common/PasswordHash.h"
#include "common/QDRegistry.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "shell/AuthKeyMail.h"
#include "shell/FindPasswordDlg.h"
#include "shell/OstrivaneConfigPasswordWnd.h"
#include "shell/ProgramPasswordCheck.h"
#include "shell/SettingPasswordCheck.h"
#include "shell/SettingPasswordDlg.h"
#include "LenientPrompt.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "support/WhenShown.h"
#include "ShellTestSupport.h"
#include "../ui/UiTestSupport.h"
#include "ui/ImageRgnButton.h"

using shelltest::CopyTemplate;

namespace {

// A low iteration count keeps hashing fast. The suite sets it on the check, and StorePassword uses
// the same count when it hashes stored values.
constexpr int kProgramPasswordFastIterations = 1000;
// The four UserInfo rows that hold the password and its recovery data. Releasing the password
// empties each of them.
const QStringList kPasswordRows = {"ProgramPassword", "ProgramPasswordFindQuestion", "ProgramPasswordFindAnswer",
                                   "ProgramPasswordFindEmail"};

// Opens a fresh read-write connection that lives only for this call. Returns false if either the
// open or the statement fails.
bool Exec(const QString& path, const QString& sql, const CSqlParams& params = {})
{
    CQDDatabase db;
    return db.OpenFile(path, QString(), CQDDatabase::ReadWrite) && db.QueryExecute(sql, params);
}

// Delete then insert, so an existing row is replaced rather than duplicated. A failed ASSERT here
// returns only from this helper, not from the test.
void SetRow(const QString& path, const QString& name, const QString& value)
{
    ASSERT_TRUE(Exec(path, "Delete From UserInfo Where VariableName=?", {name}));
    ASSERT_TRUE(Exec(path, "Insert Into UserInfo Values (?, ?)", {name, value}));
}

// The row's content; "<none>" when there is no row.
QString Row(const QString& path, const QString& name)
{
    CQDDatabase db;
    if (!db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted))
        return "<unreadable>";
    CQDRecordsetPtr rs = db.Select("Select Content From UserInfo Where VariableName=?", {name});
    if (!rs || rs->IsEOF())
        return "<none>";
    return rs->GetString("Content");
}

// Returns the first column of the first row as an int, or -1 when the file will not open or the
// query yields no row.
int Count(const QString& path, const QString& sql)
{
    CQDDatabase db;
    if (!db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted))
        return -1;
    CQDRecordsetPtr rs = db.Select(sql);
    return rs && !rs->IsEOF() ? int(rs->GetValueAt(0).ToInt64()) : -1;
}

CLenientPrompt& Lenient()
{
    // One function-local prompt shared by every test. SetUp installs it and resets its record, so
    // Messages sees only the current test's calls.
    static CLenientPrompt prompt;
    return prompt;
}

QList<int> Messages()
{
    // Keeps only message calls, in the order they were shown. Other kinds of prompt calls are
    // skipped.
    QList<int> ids;
    for (const CScriptedPrompt::Call& call : Lenient().Calls())
        if (call.kind == CScriptedPrompt::Kind::Message)
            ids << call.id;
    return ids;
}

CImageRgnButton* Button(QWidget* dialog, int id)
{
    // Searches all descendants by dialog control id and returns null when none matches.
    for (CImageRgnButton* b : dialog->findChildren<CImageRgnButton*>())
        if (b->GetDlgCtrlID() == id)
            return b;
    return nullptr;
}

void Click(QWidget* dialog, int id)
{
    // Asserts that the button exists and is visible, then clicks its centre. A failed assert ends
    // only this helper.
    CImageRgnButton* b = Button(dialog, id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible()) << id;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

void Type(QLineEdit* edit, const QString& text)
{
    // Clearing first makes each call replace the edit's text rather than append to it.
    edit->clear();
    // Key events carry ASCII only; other text is put in as an input method
    // would commit it.
    bool ascii = true;
    // One character at or above 0x80 sends the whole text through insert. For example, "abcd" is
    // typed as key clicks, while "내 질문" is inserted in one step.
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

using testsupport::WhenShown;

void FixedRandom(std::array<unsigned char, 4> bytes)
{
    // Fills n bytes by cycling through the four given bytes, so n = 6 yields b0 b1 b2 b3 b0 b1.
    // The source always reports success.
    CAuthKeyMail::SetRandomSource([bytes](unsigned char* out, int n) {
        for (int i = 0; i < n; ++i)
            out[i] = bytes[size_t(i % 4)];
        return true;
    });
}

// Each test gets fresh copies of both template data files in its own temporary folder, the lenient
// prompt installed, mail sending without a host and a fixed key.
class PasswordFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { CProgramPasswordCheck::SetHashIterations(kProgramPasswordFastIterations); }
    static void TearDownTestSuite() { CProgramPasswordCheck::SetHashIterations(0); }

    void SetUp() override
    {
        CUserPrompt::Install(&Lenient());
        Lenient().Reset();
        ASSERT_TRUE(m_dir.isValid());
        m_data = CopyTemplate("KVEData.vdb", m_dir.path());
        m_file = CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(m_data.isEmpty());
        ASSERT_FALSE(m_file.isEmpty());
        // Emptying the backup folder makes each test's numbered backups start from KVEBack.bvdb
        // again.
        m_backupFolder = qEnvironmentVariable("XDG_DATA_HOME") + "/KVE/";
        QDir(m_backupFolder).removeRecursively();
        // No mail service: a send says so and keeps its key.
        CQDRegistry registry;
        ASSERT_EQ(registry.Open("SOFTWARE\\DUNMARROW\\KV"), ERROR_SUCCESS);
        ASSERT_EQ(registry.SetString("AuthMailHost", QString()), ERROR_SUCCESS);
        // Reporting connectivity lets a send go on to find no host and show IDS_NOT_CONFIGURED, as
        // the recovery and setting cases expect.
        CAuthKeyMail::SetConnectivityCheck([]() { return TRUE; });
        // Clears the request limit so sends made in earlier tests do not count against this one.
        CAuthKeyMail::ResetRequestLimit();
        FixedRandom({0x00, 0x00, 0xAB, 0xCD}); // key "ABCD"
    }
    void TearDown() override
    {
        // The document goes first, while the lenient prompt is still installed. Every queued
        // answer must have been used by the end of the test.
        m_doc.reset();
        EXPECT_EQ(Lenient().PendingAnswers(), 0);
        CUserPrompt::Install(&testsupport::Prompt());
        CAuthKeyMail::SetConnectivityCheck({});
        CAuthKeyMail::SetRandomSource({});
    }

    // Points the prompt and the document at the copies in the temporary folder.
    CDocPaths Paths() const { return CDocPaths::InFolder(m_dir.path()); }

    void StorePassword(const QString& password, const QString& answer = "answer1")
    {
        // An empty password is stored as empty content rather than hashed. The answer is hashed,
        // while the question and e-mail are stored as given.
        SetRow(m_data, "ProgramPassword", password.isEmpty() ? QString() : HashPassword(password, kProgramPasswordFastIterations));
        SetRow(m_data, "ProgramPasswordFindQuestion", "나의 좌우명은?");
        SetRow(m_data, "ProgramPasswordFindAnswer", HashPassword(answer, kProgramPasswordFastIterations));
        SetRow(m_data, "ProgramPasswordFindEmail", "ab@c.d");
    }

    // An optional path makes the prompt check that file instead of the one from Paths. Start is
    // expected to report that there is something to protect.
    std::unique_ptr<CProgramPasswordCheck> ShownPrompt(const QString& path = QString())
    {
        auto prompt = std::make_unique<CProgramPasswordCheck>();
        prompt->SetApplicationPaths(Paths());
        if (!path.isEmpty())
            prompt->SetDatabasePath(path);
        prompt->SetShowFindButton(TRUE);
        EXPECT_TRUE(prompt->Start());
        prompt->show();
        return prompt;
    }

    void OpenDocument() { m_doc = std::make_unique<CTrellaneDoc>(Paths()); }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_file;
    QString m_backupFolder;
    std::unique_ptr<CTrellaneDoc> m_doc;
};

// ---- the prompt --------------------------------------------------------------

TEST_F(PasswordFixture, FourWrongPasswordsRefuse)
{
    // "ABCD" against the stored "abcd" fails, so the comparison is case-sensitive. The fourth
    // failure closes the prompt with result 0.
    StorePassword("abcd");
    auto prompt = ShownPrompt();
    for (int i = 0; i < 4; ++i) {
        Type(prompt->GetPasswordEdit(), "ABCD");
        Click(prompt.get(), IDOK);
    }
    EXPECT_EQ(Messages(), QList<int>({10279, 10279, 10279, 10279}));
    EXPECT_EQ(prompt->GetResult(), 0);
    EXPECT_FALSE(prompt->isVisible());
}

TEST_F(PasswordFixture, RightPasswordAccepts)
{
    // The stored password ends in a blank. "ab cd" is refused once, so blanks are kept as typed,
    // not trimmed.
    StorePassword("ab cd ");
    auto prompt = ShownPrompt();
    Type(prompt->GetPasswordEdit(), "ab cd");
    Click(prompt.get(), IDOK);
    Type(prompt->GetPasswordEdit(), "ab cd ");
    Click(prompt.get(), IDOK);
    EXPECT_EQ(Messages(), QList<int>({10279}));
    EXPECT_EQ(prompt->GetResult(), 1);
}

TEST_F(PasswordFixture, LegacyClearValueIsStoredAgainHashed)
{
    // A clear value written straight into the row, without a hash.
    SetRow(m_data, "ProgramPassword", "abcd");
    {
        auto prompt = ShownPrompt();
        Type(prompt->GetPasswordEdit(), "abce");
        Click(prompt.get(), IDOK);
        // A wrong attempt leaves the clear value untouched; only a success rewrites it.
        EXPECT_EQ(Row(m_data, "ProgramPassword"), "abcd");
        Type(prompt->GetPasswordEdit(), "abcd");
        Click(prompt.get(), IDOK);
        EXPECT_EQ(prompt->GetResult(), 1);
    }
    // Once the prompt has gone out of scope, the row holds a pbkdf2-sha256 hash of the same
    // password.
    const QString stored = Row(m_data, "ProgramPassword");
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored.toStdString();
    EXPECT_TRUE(VerifyPassword("abcd", stored));

    // Another file is only checked, never written.
    QTemporaryDir other;
    // A copy in a separate temporary folder, checked through SetDatabasePath.
    const QString foreign = CopyTemplate("KVEData.vdb", other.path());
    SetRow(foreign, "ProgramPassword", "wxyz");
    auto prompt = ShownPrompt(foreign);
    Type(prompt->GetPasswordEdit(), "wxyz");
    Click(prompt.get(), IDOK);
    EXPECT_EQ(prompt->GetResult(), 1);
    EXPECT_EQ(Row(foreign, "ProgramPassword"), "wxyz");
}

TEST_F(PasswordFixture, NothingToProtectAcceptsUnasked)
{
    // In each case the prompt has nothing to check: Start returns false, and the result and
    // DoModal both give 1 without showing anything.
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"blank password", [this]() { SetRow(m_data, "ProgramPassword", "    "); }},
        {"no password row", []() {}},
        {"no data file", [this]() { StorePassword("abcd"); QFile::remove(m_data); }},
        {"unreadable, no backup",
         [this]() {
             StorePassword("abcd");
             QFile f(m_data);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // 4096 bytes of 'x' make the file unreadable as a database, and the folder holds no
             // backup to fall back on.
             f.write(QByteArray(4096, 'x'));
         }},
    };
    for (const auto& c : cases) {
        // SetUp runs again so each case starts from fresh copies; the previous case may have
        // removed or garbled the data file.
        SetUp();
        c.arrange();
        CProgramPasswordCheck prompt;
        prompt.SetApplicationPaths(Paths());
        EXPECT_FALSE(prompt.Start()) << c.what;
        EXPECT_EQ(prompt.GetResult(), 1) << c.what;
        EXPECT_EQ(prompt.DoModal(), 1) << c.what;
    }
}

TEST_F(PasswordFixture, UnreadableFileIsCheckedAgainstItsBackup)
{
    StorePassword("back");
    // The backup is copied before the data file is garbled and sits beside it under the name the
    // prompt looks for.
    ASSERT_TRUE(QFile::copy(m_data, m_dir.path() + "/KVEBack.bvdb"));
    {
        QFile f(m_data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    }
    auto prompt = ShownPrompt();
    // The prompt reports that it chose the backup to check against.
    EXPECT_EQ(prompt->GetCheckedPath(), m_dir.path() + "/KVEBack.bvdb");
    Type(prompt->GetPasswordEdit(), "back");
    Click(prompt.get(), IDOK);
    EXPECT_EQ(prompt->GetResult(), 1);
}

// The prompt's buttons stand apart, each as wide as its label.
TEST_F(PasswordFixture, ButtonsAreSizedByTheirLabels)
{
    StorePassword("abcd");
    for (const BOOL showFind : {TRUE, FALSE}) {
        SCOPED_TRACE(showFind);
        auto prompt = std::make_unique<CProgramPasswordCheck>();
        prompt->SetApplicationPaths(Paths());
        prompt->SetShowFindButton(showFind);
        ASSERT_TRUE(prompt->Start());
        prompt->show();
        QList<CImageRgnButton*> shown;
        for (CImageRgnButton* b : prompt->findChildren<CImageRgnButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                shown << b;
        // Only visible buttons with a label count: three with the find button, two without.
        EXPECT_EQ(shown.size(), showFind ? 3 : 2);
        for (CImageRgnButton* b : shown) {
            EXPECT_GE(b->width(), b->LabelWidth()) << b->text().toStdString();
            EXPECT_LE(b->geometry().right(), prompt->width() - 1);
            for (CImageRgnButton* other : shown)
                if (other != b) {
                    // Widening by 4 pixels on each side and testing for overlap demands at least 4
                    // clear pixels between neighbours. If b spans x 10..59, it becomes 6..63, so
                    // another button must start at 64 or later.
                    EXPECT_FALSE(b->geometry().adjusted(-4, 0, 4, 0).intersects(other->geometry()))
                        << b->text().toStdString() << " / " << other->text().toStdString();
                }
        }
        if (showFind)
            testsupport::SaveShot(prompt.get(), QStringLiteral("password-prompt"));
    }
}

// ---- recovery ----------------------------------------------------------------

TEST_F(PasswordFixture, WrongAnswersShareTheAttemptCount)
{
    StorePassword("abcd");
    auto prompt = ShownPrompt();
    // The recovery dialog runs while the click below is still in progress. The callback does its
    // work and closes the dialog before that click returns.
    WhenShown<CFindPasswordDlg>([](CFindPasswordDlg* find) {
        for (int i = 0; i < 3; ++i) {
            Type(find->GetAnswerEdit(), "wrong");
            Click(find, IDOK);
        }
        EXPECT_TRUE(find->isVisible());
        Click(find, IDCANCEL);
    });
    Click(prompt.get(), CProgramPasswordCheck::IDC_FIND);
    EXPECT_EQ(Messages(), QList<int>({10301, 10301, 10301}));
    // After three wrong answers, one wrong password ends the prompt, so answers and passwords
    // share one count of four.
    Type(prompt->GetPasswordEdit(), "nope");
    Click(prompt.get(), IDOK);
    EXPECT_EQ(Messages().last(), 10279);
    EXPECT_EQ(prompt->GetResult(), 0);
    EXPECT_FALSE(prompt->isVisible());
}

TEST_F(PasswordFixture, AttemptLimitClosesTheRecoveryDialog)
{
    StorePassword("abcd");
    auto prompt = ShownPrompt();
    QPointer<CFindPasswordDlg> seen;
    WhenShown<CFindPasswordDlg>([&seen](CFindPasswordDlg* find) {
        seen = find;
        // The fourth wrong answer shows 10300 instead of 10301 and ends both the dialog and the
        // prompt.
        for (int i = 0; i < 4; ++i) {
            Type(find->GetAnswerEdit(), "wrong");
            Click(find, IDOK);
        }
    });
    Click(prompt.get(), CProgramPasswordCheck::IDC_FIND);
    EXPECT_EQ(Messages(), QList<int>({10301, 10301, 10301, 10300}));
    EXPECT_EQ(prompt->GetResult(), 0);
    EXPECT_FALSE(prompt->isVisible());
    // The QPointer turning null shows the dialog object was deleted, not just hidden.
    EXPECT_TRUE(seen.isNull()); // closed and gone with the prompt's end
    // An ended prompt takes no more answers.
    const QString answer = "answer1";
    // Both messages answer 0 after the end, and the password row is not emptied.
    EXPECT_EQ(SendMessage(prompt.get(), UM_CHECK_FIND_ANSWER, reinterpret_cast<WPARAM>(&answer)), 0);
    EXPECT_EQ(SendMessage(prompt.get(), UM_RESET_PASSWORD), 0);
    EXPECT_NE(Row(m_data, "ProgramPassword"), "");
}

TEST_F(PasswordFixture, RecoveryByAnswerOrKey)
{
    // Result 2 means recovery succeeded. Only the password row is emptied, while the question, the
    // answer hash and the e-mail stay.
    const struct {
        const char* what;
        const char* answer;
        bool sendKey;
        const char* key;
        QList<int> messages;
        int result;
    } cases[] = {
        {"right answer", "answer1", false, "", {10302}, 2},
        {"key in lower case", "", true, "abcd", {CAuthKeyMail::IDS_NOT_CONFIGURED, 10302}, 2},
        {"answer checked, key ignored", "wrong", true, "ABCD", {CAuthKeyMail::IDS_NOT_CONFIGURED, 10301}, 0},
        {"nothing typed", "", false, "", {10241}, 0},
        {"wrong key", "", true, "ABCE", {CAuthKeyMail::IDS_NOT_CONFIGURED, 10240}, 0},
    };
    for (const auto& c : cases) {
        // Fresh copies and a fresh prompt record for each case.
        SetUp();
        Lenient().Reset();
        StorePassword("abcd");
        SetRow(m_data, "TrayLock", "1");
        auto prompt = ShownPrompt();
        WhenShown<CFindPasswordDlg>([&c](CFindPasswordDlg* find) {
            EXPECT_EQ(find->GetQuestionLabel()->text(), "나의 좌우명은?");
            // Sending the key first shows IDS_NOT_CONFIGURED, yet the fixed key "ABCD" still
            // counts: a lower-case "abcd" recovers. When an answer is typed, only the answer is
            // checked.
            if (c.sendKey)
                Click(find, CFindPasswordDlg::IDC_SEND_KEY); // no host: the notice, key kept
            Type(find->GetAnswerEdit(), c.answer);
            Type(find->GetKeyEdit(), c.key);
            Click(find, IDOK);
            // Failed cases leave the dialog open, so it is cancelled to let the prompt's click
            // return.
            if (find->isVisible())
                Click(find, IDCANCEL);
        });
        Click(prompt.get(), CProgramPasswordCheck::IDC_FIND);
        EXPECT_EQ(Messages(), c.messages) << c.what;
        EXPECT_EQ(prompt->GetResult(), c.result) << c.what;
        if (c.result == 2) {
            EXPECT_EQ(Row(m_data, "ProgramPassword"), "") << c.what;
            EXPECT_EQ(Row(m_data, "ProgramPasswordFindQuestion"), "나의 좌우명은?");
            EXPECT_TRUE(VerifyPassword("answer1", Row(m_data, "ProgramPasswordFindAnswer")));
            EXPECT_EQ(Row(m_data, "ProgramPasswordFindEmail"), "ab@c.d");
        } else {
            // After a failed recovery the prompt stays open for another try.
            EXPECT_TRUE(prompt->isVisible()) << c.what;
        }
    }
}

// ---- reset of all data -------------------------------------------------------

class ResetFixture : public PasswordFixture
{
protected:
    void Fill()
    {
        // Stores the password, a tray lock, one Schedule row in the data file and one PlogFile row
        // in the second file.
        StorePassword("abcd");
        SetRow(m_data, "TrayLock", "1");
        ASSERT_TRUE(Exec(m_data, "Insert Into Schedule (GUIDKey) Values (?)", {QString("S-1")}));
        ASSERT_TRUE(Exec(m_file, "Insert Into PlogFile (GUIDKey) Values (?)", {QString("F-1")}));
    }
    // Reset through the recovery dialog; the prompt's result.
    int Reset()
    {
        auto prompt = ShownPrompt();
        // Answers the reset confirmation 10303 with IDOK.
        Lenient().QueueAnswer(IDOK, 10303);
        WhenShown<CFindPasswordDlg>([](CFindPasswordDlg* find) { Click(find, CFindPasswordDlg::IDC_RESET_ALL); });
        Click(prompt.get(), CProgramPasswordCheck::IDC_FIND);
        // A failed reset leaves the prompt open; cancelling it makes the result final before it is
        // read.
        if (prompt->isVisible())
            Click(prompt.get(), IDCANCEL);
        return prompt->GetResult();
    }
};

TEST_F(ResetFixture, EmptiesBothFilesAfterNumberedBackups)
{
    Fill();
    EXPECT_EQ(Reset(), 2);
    // 10303 is the confirmation and 10304 follows a completed reset.
    EXPECT_EQ(Messages(), QList<int>({10303, 10304}));
    for (const char* table : {"Primarytask", "Schedule", "Mission", "Plog", "MainTask", "Goal", "GoalMiddleStep",
                              "WeeklyVellicor", "WLLink", "WLRole", "WLGoal", "AddressBook", "Mask", "GoogleInfo",
                              "GoogleSchedule", "GoogleAlarm"})
        EXPECT_EQ(Count(m_data, QString("select count(*) from ") + table), 0) << table;
    // The wipe leaves exactly one default PlogGroup row and three default AddressGroup rows.
    EXPECT_EQ(Count(m_data, "select count(*) from PlogGroup where GUIDKey='EECBA2FB-2DAE-4ADD-A170-3C7DA967702A' "
                            "and Content='기타'"),
              1);
    EXPECT_EQ(Count(m_data, "select count(*) from PlogGroup"), 1);
    EXPECT_EQ(Count(m_data, "select count(*) from AddressGroup where "
                            "(GUIDKey like '%702A' and Content='기타') or (GUIDKey like '%702B' and Content='친구') "
                            "or (GUIDKey like '%702C' and Content='가족')"),
              3);
    // Reset removes the password rows entirely, unlike recovery, which empties them. TrayLock
    // keeps its value.
    EXPECT_EQ(Count(m_data, "select count(*) from UserInfo where VariableName like 'ProgramPassword%'"), 0);
    EXPECT_EQ(Row(m_data, "TrayLock"), "1");
    EXPECT_EQ(Count(m_file, "select count(*) from PlogFile"), 0);
    // The backups in the data folder hold the contents from before the reset: one Schedule row and
    // one PlogFile row.
    EXPECT_EQ(Count(m_backupFolder + "KVEBack.bvdb", "select count(*) from Schedule"), 1);
    EXPECT_EQ(Count(m_backupFolder + "KVEFBack.bvdb", "select count(*) from PlogFile"), 1);

    // A second reset keeps the first copies.
    Lenient().Reset();
    Fill();
    ASSERT_TRUE(Exec(m_data, "Insert Into Schedule (GUIDKey) Values (?)", {QString("S-2")}));
    // With two Schedule rows this time, the new copies get the suffix (2) and the first copies
    // stay unchanged.
    EXPECT_EQ(Reset(), 2);
    EXPECT_EQ(Count(m_backupFolder + "KVEBack.bvdb", "select count(*) from Schedule"), 1);
    EXPECT_EQ(Count(m_backupFolder + "KVEBack(2).bvdb", "select count(*) from Schedule"), 2);
    EXPECT_TRUE(QFile::exists(m_backupFolder + "KVEFBack(2).bvdb"));
}

TEST_F(ResetFixture, FailedWipeLeavesTheDataAndThePromptOpen)
{
    Fill();
    // The trigger aborts every delete on Mask, and the added Mask row ensures the wipe hits it.
    ASSERT_TRUE(Exec(m_data, "create trigger keep before delete on Mask begin select raise(abort, 'kept'); end"));
    ASSERT_TRUE(Exec(m_data, "Insert Into Mask (GUIDKey) Values (?)", {QString("M-1")}));
    EXPECT_EQ(Reset(), 0);
    EXPECT_EQ(Messages(), QList<int>({10303}));
    // The rows in both files survive, so the failed wipe is undone as a whole.
    EXPECT_EQ(Count(m_data, "select count(*) from Schedule"), 1);
    EXPECT_EQ(Count(m_file, "select count(*) from PlogFile"), 1);
    EXPECT_NE(Row(m_data, "ProgramPassword"), "<none>");
}

// ---- setting the password ------------------------------------------------------

class SettingFixture : public PasswordFixture
{
protected:
    void SetUp() override
    {
        // Opens the document, then clears the prompt record so nothing shown while opening counts.
        PasswordFixture::SetUp();
        OpenDocument();
        Lenient().Reset();
    }

    std::unique_ptr<CSettingPasswordDlg> Shown()
    {
        auto dialog = std::make_unique<CSettingPasswordDlg>();
        dialog->show();
        return dialog;
    }
    void Fill(CSettingPasswordDlg* d, const QString& pw, const QString& repeat, const QString& answer,
              const QString& email)
    {
        Type(d->GetEdit(CSettingPasswordDlg::IDC_PASSWORD), pw);
        Type(d->GetEdit(CSettingPasswordDlg::IDC_REPEAT), repeat);
        Type(d->GetEdit(CSettingPasswordDlg::IDC_ANSWER), answer);
        Type(d->GetEdit(CSettingPasswordDlg::IDC_EMAIL), email);
    }
};

TEST_F(SettingFixture, ChecksInOrder)
{
    const QString twenty(20, u'p');
    // Each case has exactly one fault, and the message is that of the first check to fail. The
    // order runs: empty or blank 10253, short 10254, repeat empty 10255, repeat differs in case
    // 10256, own question empty 10257, answer empty 10258, answer equal to password 10259, e-mail
    // empty 10269, malformed e-mail 10270, no key sent 10266, e-mail changed after sending 10265,
    // no key typed 10267, wrong key 10268.
    const struct {
        const char* what;
        QString pw, repeat, answer, email;
        int question; // combo entry; 8 with an empty own question
        bool sendKey;
        QString changedEmail; // typed after the key was sent
        QString key;
        int message;
    } cases[] = {
        {"empty", "", "", "ans", "ab@c.d", 0, false, "", "", 10253},
        {"blanks", "    ", "    ", "ans", "ab@c.d", 0, false, "", "", 10253},
        {"3 chars", "abc", "abc", "ans", "ab@c.d", 0, false, "", "", 10254},
        // The edits take 20 characters: a 21st typed is dropped.
        {"21 typed", twenty + "p", twenty + "p", "ans", "ab@c.d", 0, false, "", "", 10266},
        {"repeat empty", "abcd", "", "ans", "ab@c.d", 0, false, "", "", 10255},
        {"repeat case", "abcd", "ABCD", "ans", "ab@c.d", 0, false, "", "", 10256},
        {"own question empty", "abcd", "abcd", "ans", "ab@c.d", 8, false, "", "", 10257},
        {"answer empty", "abcd", "abcd", "", "ab@c.d", 0, false, "", "", 10258},
        {"answer = password", "abcd", "abcd", "abcd", "ab@c.d", 0, false, "", "", 10259},
        {"e-mail empty", "abcd", "abcd", "ans", "", 0, false, "", "", 10269},
        {"a@b", "abcd", "abcd", "ans", "a@b", 0, false, "", "", 10270},
        {"a@.bc", "abcd", "abcd", "ans", "a@.bc", 0, false, "", "", 10270},
        {"a@bc.", "abcd", "abcd", "ans", "a@bc.", 0, false, "", "", 10270},
        {"4 chars, no key sent", "abcd", "abcd", "ans", "ab@c.d", 0, false, "", "", 10266},
        {"20 chars, no key sent", twenty, twenty, "ans", "ab@c.d", 0, false, "", "", 10266},
        {"e-mail changed after the key", "abcd", "abcd", "ans", "ab@c.d", 0, true, "xy@c.d", "ABCD", 10265},
        {"no key typed", "abcd", "abcd", "ans", "ab@c.d", 0, true, "", "", 10267},
        {"wrong key", "abcd", "abcd", "ans", "ab@c.d", 0, true, "", "ABCE", 10268},
    };
    for (const auto& c : cases) {
        Lenient().Reset();
        auto d = Shown();
        // Entry 8 is the own-question entry, whose edit stays empty in these cases.
        d->GetQuestionCombo()->setCurrentIndex(c.question);
        Fill(d.get(), c.pw, c.repeat, c.answer, c.email);
        if (c.sendKey) {
            Click(d.get(), CSettingPasswordDlg::IDC_SEND_KEY);
            if (!c.changedEmail.isEmpty())
                Type(d->GetEdit(CSettingPasswordDlg::IDC_EMAIL), c.changedEmail);
        }
        Type(d->GetEdit(CSettingPasswordDlg::IDC_KEY), c.key);
        Click(d.get(), IDOK);
        ASSERT_FALSE(Messages().isEmpty()) << c.what;
        // Only the last message is compared, because a key send shows IDS_NOT_CONFIGURED first.
        // The dialog stays open and no password row is written.
        EXPECT_EQ(Messages().last(), c.message) << c.what;
        EXPECT_TRUE(d->isVisible()) << c.what;
        EXPECT_EQ(Row(m_data, "ProgramPassword"), "<none>") << c.what;
    }
}

TEST_F(SettingFixture, StoresHashesAfterTheConfirmation)
{
    auto d = Shown();
    d->GetQuestionCombo()->setCurrentIndex(8);
    Type(d->GetEdit(CSettingPasswordDlg::IDC_OWN_QUESTION), "내 질문");
    Fill(d.get(), "abcd", "abcd", "my answer", "ab@c.d");
    Click(d.get(), CSettingPasswordDlg::IDC_SEND_KEY);
    // Lower-case input still matches the fixed key.
    Type(d->GetEdit(CSettingPasswordDlg::IDC_KEY), "abcd"); // key "ABCD" typed in lower case
    QString shown;
    // The confirmation masks the password with one U+25CF per character; clicking its OK saves.
    WhenShown<CSettingPasswordCheck>([&shown](CSettingPasswordCheck* check) {
        shown = check->GetShownPassword();
        Click(check, IDOK);
    });
    Click(d.get(), IDOK);
    EXPECT_EQ(shown, QString(4, QChar(0x25CF)));
    EXPECT_EQ(Messages(), QList<int>({CAuthKeyMail::IDS_NOT_CONFIGURED, 10260}));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(VerifyPassword("abcd", Row(m_data, "ProgramPassword")));
    EXPECT_TRUE(VerifyPassword("my answer", Row(m_data, "ProgramPasswordFindAnswer")));
    EXPECT_EQ(Row(m_data, "ProgramPasswordFindQuestion"), "내 질문");
    EXPECT_EQ(Row(m_data, "ProgramPasswordFindEmail"), "ab@c.d");

    // Checked with the sqlite3 shell: neither secret is in the file.
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    // The sqlite3 check runs only when the shell is found on the path, with a 30-second limit.
    if (!shell.isEmpty()) {
        QProcess p;
        p.start(shell, {"-readonly", m_data,
                        "select Content from UserInfo where VariableName like 'ProgramPassword%'"});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains("pbkdf2-sha256$"));
        EXPECT_FALSE(out.contains("abcd"));
        EXPECT_FALSE(out.contains("my answer"));
    }
}

TEST_F(SettingFixture, ExistingPasswordKeepsTheStoredAnswer)
{
    StorePassword("old1", "kept answer");
    // Overwrites the hashed answer with a clear value.
    SetRow(m_data, "ProgramPasswordFindAnswer", "kept answer"); // an older clear value
    const struct {
        const char* what;
        QString pw;
        int message;
    } cases[] = {
        {"new password equal to the kept answer", "kept answer", 10259},
        {"new question, no key, answer left empty", "new1", 10260},
    };
    for (const auto& c : cases) {
        Lenient().Reset();
        auto d = Shown();
        // With a password already set, the answer edit starts empty, the e-mail is filled in and
        // the combo shows entry 1 for the stored question.
        EXPECT_TRUE(d->HadPassword());
        EXPECT_EQ(d->GetEdit(CSettingPasswordDlg::IDC_ANSWER)->text(), "");
        EXPECT_EQ(d->GetEdit(CSettingPasswordDlg::IDC_EMAIL)->text(), "ab@c.d");
        EXPECT_EQ(d->GetQuestionCombo()->currentIndex(), 1);
        // With entry 2, no key and an empty answer, saving still works, because the stored answer
        // is kept.
        d->GetQuestionCombo()->setCurrentIndex(2);
        Type(d->GetEdit(CSettingPasswordDlg::IDC_PASSWORD), c.pw);
        Type(d->GetEdit(CSettingPasswordDlg::IDC_REPEAT), c.pw);
        WhenShown<CSettingPasswordCheck>([](CSettingPasswordCheck* check) { Click(check, IDOK); });
        Click(d.get(), IDOK);
        // A new password equal to the kept clear answer is refused with 10259, so the check reads
        // the stored answer too.
        EXPECT_EQ(Messages(), QList<int>({c.message})) << c.what;
    }
    // After saving, the question comes from entry 2 and the kept clear answer is stored again as a
    // hash.
    EXPECT_TRUE(VerifyPassword("new1", Row(m_data, "ProgramPassword")));
    EXPECT_EQ(Row(m_data, "ProgramPasswordFindQuestion"), "나의 보물 제1호는?");
    const QString answer = Row(m_data, "ProgramPasswordFindAnswer");
    EXPECT_TRUE(IsPasswordHash(answer));
    EXPECT_TRUE(VerifyPassword("kept answer", answer));
}

// ---- the settings page ---------------------------------------------------------

TEST_F(SettingFixture, PageReleasesAfterVerification)
{
    StorePassword("abcd");
    SetRow(m_data, "TrayLock", "1");
    COstrivaneConfigPasswordWnd page;
    page.show();
    // With a password set, the page shows the release button and the tray lock box, checked from
    // the stored "1".
    EXPECT_TRUE(page.GetReleaseButton()->isVisible());
    EXPECT_TRUE(page.GetTrayLockBox()->isVisible());
    EXPECT_TRUE(page.GetTrayLockBox()->isChecked());

    page.GetTrayLockBox()->setChecked(false);
    // Applying writes the unchecked box as "0" and answers 1. The row is then set back to "1" to
    // show that release leaves it alone.
    EXPECT_EQ(SendMessage(&page, UM_CONFIG_APPLY), 1);
    EXPECT_EQ(Row(m_data, "TrayLock"), "0");
    SetRow(m_data, "TrayLock", "1");

    // Confirms the release question 10262. The prompt opened by the page shows no find button and
    // takes the right password, after which 10263 follows.
    Lenient().QueueAnswer(IDOK, 10262);
    WhenShown<CProgramPasswordCheck>([](CProgramPasswordCheck* prompt) {
        EXPECT_FALSE(prompt->GetFindButton()->isVisible());
        Type(prompt->GetPasswordEdit(), "abcd");
        Click(prompt, IDOK);
    });
    Click(&page, COstrivaneConfigPasswordWnd::IDC_RELEASE_PASSWORD);
    EXPECT_EQ(Messages(), QList<int>({10262, 10263}));
    for (const QString& row : kPasswordRows)
        EXPECT_EQ(Row(m_data, row), "") << row.toStdString();
    EXPECT_FALSE(page.GetReleaseButton()->isVisible());
    EXPECT_FALSE(page.GetTrayLockBox()->isVisible());
    EXPECT_EQ(Row(m_data, "TrayLock"), "1");
    // Loading the page again answers 1 after the release.
    EXPECT_EQ(SendMessage(&page, UM_CONFIG_LOAD), 1);
}

// ---- screenshots ---------------------------------------------------------------

TEST_F(SettingFixture, Screenshots)
{
    // Screenshots are taken only when TRELLANE_SHOTS is set.
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    uitest::ScopedSkin skin(uitest::RealAtlas(), 11);
    StorePassword("abcd");
    // Waits until the window is exposed before saving, so the shot shows drawn content.
    const auto shoot = [](QWidget* w, const char* name) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name;
        testsupport::SaveShot(w, QString::fromLatin1(name));
    };
    COstrivaneConfigPasswordWnd page;
    page.resize(380, 300);
    shoot(&page, "password-page");
    CSettingPasswordDlg setting;
    shoot(&setting, "password-setting");
    CSettingPasswordCheck check;
    check.SetData("abcd", "나의 좌우명은?", "answer", "ab@c.d");
    shoot(&check, "password-confirmation");
    auto prompt = ShownPrompt();
    shoot(prompt.get(), "password-prompt");
    // The recovery dialog gets the prompt as parent and its question and e-mail directly.
    CFindPasswordDlg find(prompt.get());
    find.SetQuestionAndEmail("나의 좌우명은?", "ab@c.d");
    shoot(&find, "password-recovery");
}

} // namespace
