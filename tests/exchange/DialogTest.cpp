// The export and import dialogs: their checks before any work, the engine
// call they make, the result they show, and the worker's questions reaching
// the UI thread.
#include "ExchangeKit.h"
#include "OldEditionKit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include "data/ForeignDataFile.h"
#include "data/MainTask.h"
#include "exchange/ExportDataDlg.h"
#include "exchange/ImportDataDlg.h"
#include "exchange/Zipper.h"
#include "platform/Ids.h"
#include "platform/gui/SkinContext.h"
#include "support/LogTail.h"
#include "support/TestSupport.h"
#include "ui/ImageRgnButton.h"
#include "ui/QDDateTimeCtrl.h"
#include "ui/ShellHooks.h"

using namespace exchangetest;

namespace {

class DialogTest : public ExchangeFixture
{
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        m_archive = m_dir.path() + QStringLiteral("/x.mbk");
    }
    // Clicks the first CImageRgnButton child whose dialog control id matches, at the centre of its
    // rect so the press lands inside the button. If no button has that id, a non-fatal failure is
    // recorded and the test carries on.
    static void Click(QWidget* dialog, int id)
    {
        for (CImageRgnButton* button : dialog->findChildren<CImageRgnButton*>()) {
            if (button->GetDlgCtrlID() == id) {
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                return;
            }
        }
        // ADD_FAILURE is used because it is non-fatal, so this void static helper can report a
        // missing button and return.
        ADD_FAILURE() << "no button " << id;
    }
    // Clicks each numbered category box in turn at a fixed point near its left edge. A click
    // toggles the box, so ticking a box that is already checked unticks it.
    static void Tick(CBackupDlgBase& dialog, QList<int> boxes)
    {
        for (int n : boxes)
            QTest::mouseClick(dialog.GetCategoryBox(n), Qt::LeftButton, {}, QPoint(5, 10));
    }
    // Path of an archive inside the fixture's temporary folder, set anew by SetUp for each test.
    QString m_archive;
};

// Records the arguments of the last export engine call and how many calls were made; the -1
// defaults show that no call happened.
struct EngineCall {
    int mask = -1;
    QString path;
    int first = -1;
    int last = -1;
    int calls = 0;
};

TEST_F(DialogTest, ExportChecksBeforeAnyWorkAndPassesTheChoice)
{
    EngineCall call;
    CExportDataDlg dialog;
    // This engine stub replaces the real export. It counts the call, keeps the arguments and
    // returns 1, which the next test shows is read as success.
    dialog.SetEngine([&](CMergeDB&, int mask, const QString& path, int first, int last) {
        ++call.calls;
        // The aggregate assignment overwrites every field, so the count that was just incremented
        // is passed back in to keep it.
        call = {mask, path, first, last, call.calls};
        return 1;
    });
    dialog.show();
    // A fresh account has no documents folder: the home folder stands in.
    EXPECT_EQ(dialog.GetPathEdit()->text(), QDir::homePath() + QStringLiteral("/QDExpt_20250307.mbk"));
    EXPECT_TRUE(dialog.GetPathEdit()->text().endsWith(QStringLiteral("/QDExpt_20250307.mbk")));
    // The default range the dialog offers when shown, before any date is chosen.
    EXPECT_EQ(dialog.GetStartDate(), COleDateTime(2025, 2, 7, 0, 0, 0));
    EXPECT_EQ(dialog.GetEndDate(), COleDateTime(2025, 4, 30, 0, 0, 0));

    // Nothing ticked; then the start after the end; then no path.
    Expect(IDS_10210);
    // With no category ticked, the save is refused with IDS_10210 before the other checks run.
    Click(&dialog, IDC_EXPORT_SAVE);
    Tick(dialog, {1});
    // The start is one day after the end, so the next click is refused by the range check.
    dialog.SetDates(COleDateTime(2025, 3, 2, 0, 0, 0), COleDateTime(2025, 3, 1, 0, 0, 0));
    Expect(IDS_10088);
    Click(&dialog, IDC_EXPORT_SAVE);
    // The default path is saved here and restored before the successful save. Clearing the field
    // makes the third click stop at the empty-path check.
    const QString path = dialog.GetPathEdit()->text();
    dialog.GetPathEdit()->clear();
    Expect(IDS_10076);
    Click(&dialog, IDC_EXPORT_SAVE);
    // None of the three refusals reached the engine or closed the dialog. The messages arrive in
    // the order of the checks.
    EXPECT_EQ(call.calls, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Messages(), (QList<int>{IDS_10210, IDS_10088, IDS_10076}));

    // The eight boxes tick "전체"; the range box gives days 0, 0.
    Tick(dialog, {2, 3, 4, 5, 6, 7});
    // With boxes 1 to 7 ticked, box 0 is still clear.
    EXPECT_FALSE(dialog.GetCategoryBox(0)->isChecked());
    Tick(dialog, {8});
    // Box 0 becomes checked through the dialog, not by a click, once the last of the eight is
    // ticked.
    EXPECT_TRUE(dialog.GetCategoryBox(0)->isChecked());
    // Ticking the all-dates box disables the start picker. The engine then receives 0 as both the
    // first and the last day.
    QTest::mouseClick(dialog.GetAllDatesBox(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(dialog.GetStartPicker()->isEnabled());
    dialog.GetPathEdit()->setText(path);
    Expect(IDS_10073);
    // Only log text written after this point is inspected, so the success line must come from this
    // save.
    LogSince log;
    Click(&dialog, IDC_EXPORT_SAVE);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.mask, kAllCategories);
    EXPECT_EQ(call.path, path);
    EXPECT_EQ(call.first, 0);
    EXPECT_EQ(call.last, 0);
    // A successful save closes the dialog with IDOK.
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("CExportDataDlg::OnExportFinished(498) - Success")));
}

TEST_F(DialogTest, TheResultDecidesTheMessage)
{
    // A message of 0 means the dialog shows nothing, and a null logged word means the log is not
    // checked. Result 2 exercises a value that is neither success nor failure.
    struct Case {
        int result;
        int exportMessage;
        int importMessage;
        const char* logged;
    } cases[] = {
        {1, IDS_10073, IDS_10072, "Success"},
        {0, IDS_10071, IDS_10070, "Fail"},
        {2, 0, 0, nullptr},
    };
    // A one-byte file at m_archive lets the import dialog pass its file check in every case, so
    // each import reaches its engine.
    ASSERT_TRUE(WriteBytes(m_archive, "x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Clears the prompt record so Messages() lists only this case's messages.
        testsupport::Prompt().Reset();
        LogSince log;
        {
            // Each dialog lives in its own block, so it is destroyed before the next one is made.
            CExportDataDlg dialog;
            dialog.SetEngine([&](CMergeDB&, int, const QString&, int, int) { return c.result; });
            dialog.show();
            // A single tick on box 0 is enough to pass the nothing-ticked check.
            Tick(dialog, {0});
            if (c.exportMessage)
                Expect(c.exportMessage);
            Click(&dialog, IDC_EXPORT_SAVE);
        }
        {
            CImportDataDlg dialog;
            dialog.SetEngine([&](CMergeDB&, int, const QString&) { return c.result; });
            dialog.show();
            Tick(dialog, {0});
            dialog.GetPathEdit()->setText(m_archive);
            if (c.importMessage)
                Expect(c.importMessage);
            Click(&dialog, IDOK);
            // GetResult returns the engine's value unchanged, including 2.
            EXPECT_EQ(dialog.GetResult(), c.result);
        }
        // In these rows both messages are non-zero together, so exportMessage alone decides
        // whether any message is expected.
        const QList<int> shown = c.exportMessage ? QList<int>{c.exportMessage, c.importMessage} : QList<int>();
        EXPECT_EQ(Messages(), shown);
        if (c.logged) {
            // The word is logged once by each dialog, so it appears twice in all.
            EXPECT_EQ(log.Text().count(QLatin1StringView(c.logged)), 2);
        }
    }
}

// A fresh account: no documents folder. The default target is the home
// folder and the export with the defaults is written there; once the
// documents folder exists it is the default.
TEST_F(DialogTest, ExportWithTheDefaultsOnAFreshAccount)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The test depends on the documents location not existing yet; this assertion stops it from
    // running against a real folder.
    ASSERT_FALSE(QFileInfo::exists(documents));
    QString written;
    {
        // No engine is set here, so the dialog's own engine runs, and the written file is checked
        // below.
        CExportDataDlg dialog;
        dialog.show();
        written = dialog.GetPathEdit()->text();
        EXPECT_EQ(QFileInfo(written).absolutePath(), QDir::homePath());
        Tick(dialog, {0});
        Expect(IDS_10073);
        Click(&dialog, IDC_EXPORT_SAVE);
        EXPECT_EQ(dialog.result(), IDOK);
    }
    EXPECT_EQ(Messages(), QList<int>{IDS_10073});
    EXPECT_GT(QFileInfo(written).size(), 0);
    // Exporting to the home folder does not create the documents location.
    EXPECT_FALSE(QFileInfo::exists(documents)) << "no folder is made";
    // Once the folder exists, dialogs shown from here on default to it.
    ASSERT_TRUE(QDir().mkpath(documents));
    // The default folder is checked under frame colour indices 0, 11 and 22, and a screenshot is
    // saved for each index.
    for (int colour : {0, 11, 22}) {
        CSkinContext::Current().SetFrameColorIndex(colour);
        CExportDataDlg dialog;
        dialog.show();
        // Handles pending events so the dialog is laid out and painted before its screenshot is
        // taken.
        QCoreApplication::processEvents();
        EXPECT_EQ(QFileInfo(dialog.GetPathEdit()->text()).absolutePath(), documents);
        testsupport::SaveShot(&dialog, QStringLiteral("export-default-folder-%1").arg(colour));
    }
    // Clears the colour index and removes the folder so later tests start as on a fresh account.
    CSkinContext::Current().ClearFrameColorIndex();
    ASSERT_TRUE(QDir(documents).removeRecursively());
}

// A target that cannot be written is named before any work, a failed run
// says why where it can, and the dialog stays open with the choices made.
TEST_F(DialogTest, ExportFailuresSayWhyAndKeepTheDialog)
{
    const QString folder = m_dir.path() + QStringLiteral("/target");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A plain file used as a folder in a target path, so that path's folder check fails.
    ASSERT_TRUE(WriteBytes(m_dir.path() + QStringLiteral("/plain"), "x"));
    // The effective user id is read once so the read-only case can be skipped when running as
    // root.
    const bool root = ::geteuid() == 0;
    // Before any work, a missing folder and a file standing in the folder's place both give
    // IDS_10620, and a read-only folder gives IDS_10621. After a failed engine run, zero free
    // bytes give IDS_10622, a folder removed during the run gives IDS_10620, and with neither the
    // general IDS_10071 is shown.
    struct Case {
        const char* what;
        QString path;
        int engineResult;
        qint64 freeBytes;  // -1: the disk's own answer
        bool readOnly;
        bool removeDuringRun;
        int engineCalls;
        int message;
    } cases[] = {
        {"missing folder", m_dir.path() + QStringLiteral("/none/x.mbk"), 1, -1, false, false, 0, IDS_10620},
        {"folder is a file", m_dir.path() + QStringLiteral("/plain/x.mbk"), 1, -1, false, false, 0, IDS_10620},
        {"not writable", folder + QStringLiteral("/x.mbk"), 1, -1, true, false, 0, IDS_10621},
        {"disk full", folder + QStringLiteral("/x.mbk"), 0, 0, false, false, 1, IDS_10622},
        {"folder gone while writing", folder + QStringLiteral("/x.mbk"), 0, -1, false, true, 1, IDS_10620},
        {"no reason seen", folder + QStringLiteral("/x.mbk"), 0, -1, false, false, 1, IDS_10071},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && root)
            continue;  // root writes anywhere; the check is access(2)'s
        // An earlier case may have removed the folder, so it is made again on each pass.
        ASSERT_TRUE(QDir().mkpath(folder));
        // The permissions are set on every pass; only the read-only case drops the owner's write
        // bit.
        QFile::setPermissions(folder, c.readOnly ? QFile::ReadOwner | QFile::ExeOwner
                                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        testsupport::Prompt().Reset();
        int calls = 0;
        CExportDataDlg dialog;
        dialog.SetEngine([&](CMergeDB&, int, const QString&, int, int) {
            ++calls;
            if (c.removeDuringRun)
                QDir(folder).removeRecursively();
            return c.engineResult;
        });
        // With -1 the probe is left as it is and the dialog asks the disk. A value of 0 reports a
        // full disk.
        if (c.freeBytes >= 0)
            dialog.SetFreeSpaceProbe([&](const QString&) { return c.freeBytes; });
        dialog.show();
        // Box n sets bit 1 << n, so boxes 1 and 3 give the mask 2 | 8 checked below; it shows the
        // choices survive a failure.
        Tick(dialog, {1, 3});
        dialog.GetPathEdit()->setText(c.path);
        Expect(c.message);
        Click(&dialog, IDC_EXPORT_SAVE);
        EXPECT_EQ(calls, c.engineCalls);
        EXPECT_EQ(Messages(), QList<int>{c.message});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetMask(), 2 | 8);
        EXPECT_EQ(dialog.GetPathEdit()->text(), c.path);
        // No file is left at the target in any case, even after a failing engine run.
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    // Restores the write bit so the temporary folder can be removed afterwards.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(DialogTest, ImportChecksTheFileAndHandsOtherEditionFilesOn)
{
    int calls = 0;
    CImportDataDlg dialog;
    dialog.show();
    // The import path starts as the home folder itself, not as a file.
    EXPECT_EQ(dialog.GetPathEdit()->text(), QDir::homePath());
    Tick(dialog, {0});
    const QString other = m_dir.path() + QStringLiteral("/X.WBK");
    const QString text = m_dir.path() + QStringLiteral("/x.txt");
    ASSERT_TRUE(WriteBytes(other, "old edition"));
    ASSERT_TRUE(WriteBytes(text, "text"));
    // A text file and a missing .mbk are both refused with IDS_10074 before any work.
    for (const QString& path : {text, m_dir.path() + QStringLiteral("/none.mbk")}) {
        dialog.GetPathEdit()->setText(path);
        Expect(IDS_10074);
        Click(&dialog, IDOK);
    }
    dialog.GetPathEdit()->setText(other);
    // Box 0 was ticked earlier, so this second tick clears it and the click is refused by the
    // nothing-ticked check.
    Tick(dialog, {0});
    Expect(IDS_10210);
    Click(&dialog, IDOK);
    EXPECT_TRUE(dialog.isVisible());

    // The other edition's merge is reached through the document's seam.
    QString merged;
    // Writes its arguments into the string the test reads back and returns 1. Both duplicate
    // removals do nothing.
    struct CRecordingMerge : CDocMerge {
        QString* log;
        int MergeDatabase(const QString& path, CQDDatabase* target, int silent, int mask) override
        {
            *log = path + QStringLiteral(" %1 %2 %3").arg(target ? 1 : 0).arg(silent).arg(mask);
            return 1;
        }
        void RemoveAllDuplicateData() override {}
        void RemoveDuplicateData(int) override {}
    };
    // The document gets its merge object through this factory. Counting the factory's calls shows
    // the other-edition path ran exactly once.
    RegisterDocMergeFactory([&](CTrellaneDoc&) {
        auto merge = std::make_unique<CRecordingMerge>();
        merge->log = &merged;
        ++calls;
        return merge;
    });
    // Box 4 sets bit 16, which the merge receives together with silent 1 and a non-null target.
    Tick(dialog, {4});
    Click(&dialog, IDOK);
    // Restores a factory that builds the real CMergeDB, so later tests are unaffected.
    RegisterDocMergeFactory([](CTrellaneDoc& doc) -> std::unique_ptr<CDocMerge> { return std::make_unique<CMergeDB>(doc); });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(merged, other + QStringLiteral(" 1 1 16"));
    // The other-edition import reports 2 even though the recording merge returned 1.
    EXPECT_EQ(dialog.GetResult(), 2);
    // The merge itself shows no message; only the three refusals are listed.
    EXPECT_EQ(Messages(), (QList<int>{IDS_10074, IDS_10074, IDS_10210}));
}

TEST_F(DialogTest, TheWorkersQuestionsRunOnTheUiThread)
{
    Put<CMainTask>(nullptr, QStringLiteral("M"), QStringLiteral("x"), COleDateTime(2025, 1, 1, 0, 0, 0));
    QList<QThread*> asked;
    // Records the thread on which each password question arrives and accepts every password.
    ShellHooks().checkProgramPassword = [&](const QString&, BOOL) {
        asked << QThread::currentThread();
        return TRUE;
    };
    {
        CExportDataDlg dialog;
        dialog.show();
        Tick(dialog, {0});
        dialog.GetPathEdit()->setText(m_archive);
        Expect(IDS_10073);
        Click(&dialog, IDC_EXPORT_SAVE);
    }
    {
        CImportDataDlg dialog;
        dialog.show();
        Tick(dialog, {0});
        dialog.GetPathEdit()->setText(m_archive);
        Expect(IDS_10072);
        // Imports the archive that the export above just wrote.
        Click(&dialog, IDOK);
    }
    // A Windows data file that cannot be read: after its password, its
    // message, shown from the worker.
    const QString jet = m_dir.path() + QStringLiteral("/KVEBack.bvdb");
    // Only a 15-byte header at offset 4 is set; every other byte stays zero.
    QByteArray bytes(4096, '\0');
    bytes.replace(4, 15, "Standard ACE DB");
    ASSERT_TRUE(WriteBytes(jet, bytes));
    // Removes the exported archive so the zipper starts a new one holding only this file.
    QFile::remove(m_archive);
    {
        CZipper zipper(m_archive);
        ASSERT_TRUE(zipper.AddFileToZip(jet, QString(), true));
    }
    {
        CImportDataDlg dialog;
        dialog.show();
        Tick(dialog, {0});
        dialog.GetPathEdit()->setText(m_archive);
        Expect(IDS_19025);
        Click(&dialog, IDOK);
        EXPECT_EQ(dialog.GetResult(), 2);
    }
    ShellHooks().checkProgramPassword = nullptr;
    // Three password questions were asked across the three exchanges, and every one ran on the
    // application's thread.
    EXPECT_EQ(asked, (QList<QThread*>{qApp->thread(), qApp->thread(), qApp->thread()}));
    // Three prompts were recorded, IDS_10073, IDS_10072 and IDS_19025, and each was shown on the
    // application's thread.
    const QList<CScriptedPrompt::Call> calls = testsupport::Prompt().Calls();
    ASSERT_EQ(calls.size(), 3);
    for (const CScriptedPrompt::Call& call : calls)
        EXPECT_EQ(call.thread, qApp->thread()) << call.id;
}

// A Windows backup holding a text whose stored bytes hold the FF FE that
// begins a compressed text past their start, ASCII bytes after it: restored
// as stored, and the closing message says how many such texts came and
// where the log is.
TEST_F(DialogTest, AWindowsBackupWithATextHoldingTheMarkerSaysSoWhenDone)
{
    const QString fixture = QStringLiteral(TRELLANE_JET_SAMPLES "/windows/marker-texts/nickname-feff.vdb");
    // The test is skipped where the sample tree lacks this fixture.
    if (!QFileInfo::exists(fixture))
        GTEST_SKIP() << "no Windows layout fixtures";
    const QString jet = m_dir.path() + QStringLiteral("/KVEBack.bvdb");
    // The nickname "가\uFEFF나" with its last character's bytes made "12".
    QByteArray bytes = FileBytes(fixture);
    // The six-byte pattern must be present. The two bytes four past its start are then overwritten
    // with "12".
    const qint64 at = bytes.indexOf(QByteArray("\x00\xac\xff\xfe\x98\xb0", 6));
    ASSERT_GE(at, 0);
    bytes.replace(at + 4, 2, "12");
    ASSERT_TRUE(WriteBytes(jet, bytes));
    {
        CZipper zipper(m_archive);
        ASSERT_TRUE(zipper.AddFileToZip(jet, QString(), true));
    }
    ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
    {
        CImportDataDlg dialog;
        dialog.show();
        Tick(dialog, {0});
        dialog.GetPathEdit()->setText(m_archive);
        Expect(IDS_19079);
        Click(&dialog, IDOK);
        // This import reports 1, unlike the 2 for the unreadable Windows file above.
        EXPECT_EQ(dialog.GetResult(), 1);
    }
    ShellHooks().checkProgramPassword = nullptr;
    EXPECT_EQ(Messages(), QList<int>{IDS_19079});
    // The closing prompt's text is the detail for one marked text.
    EXPECT_EQ(testsupport::Prompt().Calls().value(0).text, MarkedTextsDetail(1));
    EXPECT_EQ(Value(QStringLiteral("Select NickName From AddressBook Where GUIDKey Like 'C0000001-%'")),
              QStringLiteral("가\uFEFF\u3231"));
}

TEST_F(DialogTest, AnOtherEditionFileTheUserChoseIsMergedEvenWithTheOfferTurnedOff)
{
    // "다시 보지 않음" turned the start-up offer off; a file the user picks
    // is still merged, its questions and messages on the UI thread.
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("KSEDBMergeNotAgainMsg"), QStringLiteral("1")));
    const QString other = m_dir.path() + QStringLiteral("/X.WBK");
    {
        // The file is written with one task keyed 42 and closed at the end of the block, so it is
        // complete before the import.
        OldFile old(other);
        old.Task(42, CSqlValue(), COleDateTime(2025, 1, 10, 8, 0, 0), QStringLiteral("old"));
    }
    QList<QThread*> asked;
    // Checks that the question is about the chosen file, asked with find set, and records its
    // thread.
    ShellHooks().checkProgramPassword = [&](const QString& path, BOOL find) {
        EXPECT_EQ(path, other);
        EXPECT_TRUE(find);
        asked << QThread::currentThread();
        return TRUE;
    };
    CImportDataDlg dialog;
    dialog.show();
    Tick(dialog, {0});
    dialog.GetPathEdit()->setText(other);
    Expect(IDS_10072);
    Click(&dialog, IDOK);
    ShellHooks().checkProgramPassword = nullptr;
    EXPECT_EQ(dialog.GetResult(), 2);
    // Task key 42 yields a key beginning "00000000-0000-042", so a match on the first 17
    // characters finds the merged task.
    EXPECT_EQ(Value(QStringLiteral("Select Content From Primarytask Where substr(GUIDKey, 1, 17) = "
                                   "'00000000-0000-042'")),
              QStringLiteral("old"));
    EXPECT_EQ(asked, QList<QThread*>{qApp->thread()});
    const QList<CScriptedPrompt::Call> calls = testsupport::Prompt().Calls();
    // Exactly one prompt, IDS_10072, was shown, and it ran on the application's thread.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().thread, qApp->thread());
}

} // namespace
