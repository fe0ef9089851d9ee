// Whole runs of the updater against the loopback HTTPS server, in-process
// (rows that show a message or press Cancel) and as the built program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UpdaterFixture.h"
#include "common/LogWriter.h"
#include "platform/IniFile.h"
#include "platform/InstanceChannel.h"
#include "platform/Paths.h"
#include "platform/WinTypes.h"
#include "support/LogTail.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "updater/ImageRgnButton.h"
#include "updater/UplevantApp.h"
#include "updater/UplevantDlg.h"

using namespace updatertest;
using uplevant::CUplevantApp;

namespace {

// An unopenable file gives an empty array.
QByteArray UpdaterRunReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Asserts the open. The mode is set with chmod after the close, so it is exact whatever the umask:
// 0600 stays 0600.
void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Permission bits from stat, which follows links; a missing path leaves st zeroed and gives 0.
mode_t Mode(const QString& path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QString LastAction()
{
    return CIniFile(GetDataFolder() + "KVE.ini").GetString("Uplevant", "LastActionVersion", "<none>");
}

// Message ids in the order the scripted prompt received them since its last Reset.
QList<int> MessagesShown()
{
    QList<int> ids;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        ids.append(call.id);
    return ids;
}

// Makes a folder read-only for this process while it lives: by its mode where
// that binds the user; for root (who writes anyway) by a read-only bind
// mount, made only inside a mount namespace of the test's own (the ctest
// entry "updater_readonly_folder" starts the tests in one and names the
// namespace it came from), never in the machine's.
class ReadOnlyFolder
{
public:
    // chmod 0555 first. If that already denies write access, the folder is read-only and no mount
    // is needed.
    explicit ReadOnlyFolder(const QString& folder)
        : m_path(QFile::encodeName(folder))
    {
        ::chmod(m_path.constData(), 0555);
        if (::access(m_path.constData(), W_OK) != 0) {
            m_ok = true;
            return;
        }
        // Still writable means the process writes anyway. The bind mount is tried only inside the
        // test's own mount namespace; otherwise ok stays false.
        if (!testsupport::InOwnMountNamespace())
            return;
        // Binds the folder onto itself, then remounts that bind read-only. m_mounted is set before
        // the remount, so the destructor unmounts even when the remount fails. ok requires the
        // remount to succeed and write access to be denied afterwards.
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        m_ok = ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 &&
               ::access(m_path.constData(), W_OK) != 0;
    }
    // Unmounts first, then sets 0755 whatever the earlier mode, so TearDown can delete the tree.
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount(m_path.constData());
        ::chmod(m_path.constData(), 0755);
    }
    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_ok = false;
};

} // namespace

class UpdaterInProcess : public UpdaterRun
{
protected:
    // Runs the updater in this process with these words.
    void Run(const QStringList& words, std::function<void(uplevant::CUplevantDlg*)> onDialog = {})
    {
        // The program folder and the updater path are given explicitly, as if Uplevant ran from
        // m_prog. Notes are recorded in m_notesShown instead of being shown.
        CUplevantApp app(words, m_prog, m_prog + "Uplevant");
        app.showNotes = [this](const QString& path) { m_notesShown.append(path); };
        app.onDialog = std::move(onDialog);
        app.InitInstance();
        // Read after InitInstance returns and before app is destroyed.
        m_finished = app.FinishingStepRan();
    }

    QStringList m_notesShown;
    bool m_finished = false;
};

// A failed update changes nothing in the program folder, says 158 with the
// reason it logged and starts the old planner again.
TEST_F(UpdaterInProcess, FailedSecondFileCommitsNothing)
{
    struct Row
    {
        const char* what;
        Fault fault;
        const char* hash; // "" the right one, "-" none, else this value
        const char* logged;
        const char* reason; // in the log and in what 158 shows
    } rows[] = {
        {"404", Fault::NotFound, "", "HTTP 404", "HTTP 404"},
        {"truncated", Fault::Truncated, "", "Error = 0x00000012", "Transferred a partial file"},
        {"stalled", Fault::Stall, "", "Error = 0x0000001C", "Operation too slow"},
        // No byte within the stall bound, not even the head of the reply.
        {"no reply", Fault::NoReply, "", "Error = 0x0000001C", "Operation too slow"},
        {"wrong bytes", Fault::WrongBytes, "", "SHA-256 mismatch", "SHA-256 mismatch"},
        {"no hash", Fault::None, "-", "SHA-256 missing", "SHA-256 missing"},
    };
    // Each row gets a fresh tree through TearDown and SetUp, a cleared prompt and
    // LastActionVersion 2300, so rows share no files, servers or messages.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        testsupport::Prompt().Reset();
        CIniFile(GetDataFolder() + "KVE.ini").SetString("Uplevant", "LastActionVersion", "2300");
        // The planner entry, 2301, is newer than 2300 and downloads cleanly. Only the second file
        // carries the row's fault or hash, so a good first download must not be committed either.
        Publish({{"Trellane", "2301", "", "", 0, 0, 0, StubPlannerBytes("2, 3, 0, 1"), ""},
                 {"libQDPrint.so", "", "209912312359", "", 0, 0, 0, QByteArray(5000, 'p'), row.hash}});
        s_server->SetFault("libQDPrint.so", row.fault);
        // Taken before the planner starts, so the comparison covers the name, mode and bytes of
        // every file in the program folder.
        const auto before = Snapshot(m_prog);
        StartPlanner();
        testsupport::LogTail log;
        // One OK is queued, for message 158.
        testsupport::Prompt().QueueAnswer(IDOK, 158);
        Run({"auto"});
        EXPECT_EQ(Snapshot(m_prog), before);
        EXPECT_EQ(MessagesShown(), QList<int>({158}));
        const QString text = log.Text();
        // Exactly one failure line: the run stops at the first failed file.
        EXPECT_EQ(text.count("Download failed."), 1) << qPrintable(text);
        EXPECT_TRUE(text.contains(row.logged)) << qPrintable(text);
        EXPECT_TRUE(text.contains(row.reason)) << qPrintable(text);
        const QString shown = testsupport::Prompt().Calls().value(0).text;
        EXPECT_TRUE(shown.startsWith("libQDPrint.so: ") && shown.contains(row.reason)) << qPrintable(shown);
        // Two starts: StartPlanner's and the restart after the failure. A single MAINAPP_CLOSE
        // means the planner was asked to close once.
        EXPECT_TRUE(WaitForMarker("start", 2)) << "the old planner is started again";
        EXPECT_EQ(CountMarker("MAINAPP_CLOSE"), 1);
        // Unchanged, since nothing was committed.
        EXPECT_EQ(LastAction(), "2300");
    }
}

TEST_F(UpdaterInProcess, NamesOutsideTheFolderAreNeverSelected)
{
    const QByteArray newGrid = UpdaterRunReadAll(m_prog + "libQDScheduleCtrl2.so") + "padding";
    // Six names that leave the folder or break a line, each with hash "-", so Publish writes no
    // file and no hash for them. The last entry is one plain name with its real hash.
    Publish({{"../outside/x", "", "209912312359", "", 0, 0, 0, "evil", "-"},
             {"/tmp/x", "", "209912312359", "", 0, 0, 0, "evil", "-"},
             {"a/b", "", "209912312359", "", 0, 0, 0, "evil", "-"},
             {"..", "", "209912312359", "", 0, 0, 0, "evil", "-"},
             {"", "", "209912312359", "", 0, 0, 0, "evil", "-"},
             {"line\nfeed", "", "209912312359", "", 0, 0, 0, "evil", "-"},
             {"extra.dat", "", "209912312359", "", 0, 0, 0, "new data", ""}});
    testsupport::LogTail log;
    Run({"auto"});
    const QString text = log.Text();
    // Each of the six is logged once as rejected. The newline name appears only percent-encoded,
    // as line%0Afeed, never raw.
    EXPECT_EQ(text.count("Entry not a plain file name"), 6) << qPrintable(text);
    EXPECT_TRUE(text.contains("line%0Afeed"));
    EXPECT_FALSE(text.contains("line\nfeed"));
    // outside/x keeps its bytes. The one plain entry is installed with mode 0644, and no message
    // is shown.
    EXPECT_EQ(UpdaterRunReadAll(m_root + "/outside/x"), "outside");
    EXPECT_EQ(UpdaterRunReadAll(m_prog + "extra.dat"), "new data");
    EXPECT_EQ(Mode(m_prog + "extra.dat"), 0644);
    EXPECT_TRUE(MessagesShown().isEmpty());
}

// Without a usable list, a manual check says 157 and an automatic one
// stays silent; settings that allow no check at all (no server, an http
// server, a missing CA file) say 159, that updates are not set up. The
// planner is started either way.
TEST_F(UpdaterInProcess, ListNotReadable)
{
    struct Row
    {
        const char* what;
        int setting; // 0 http server, 1 untrusted certificate, 2 nothing listening, 3 no list, 4 CA file missing,
                     // 5 no server
        int message;
    } rows[] = {{"http", 0, 159},       {"untrusted", 1, 157},       {"closed port", 2, 157},
                {"no list", 3, 157},    {"CA file missing", 4, 159}, {"no server", 5, 159}};
    // Every setting runs twice, MANUAL then auto, each time with a fresh tree, a cleared prompt
    // and a list offering extra.dat.
    for (const Row& row : rows) {
        for (const char* word : {"MANUAL", "auto"}) {
            SCOPED_TRACE(std::string(row.what) + " " + word);
            TearDown();
            SetUp();
            testsupport::Prompt().Reset();
            Publish({{"extra.dat", "", "209912312359", "", 0, 0, 0, "new", ""}});
            if (row.setting == 0)
                SetRegistry("UpdateServer", "http" + s_server->Address().mid(5));
            else if (row.setting == 1)
                SetRegistry("UpdateServer", s_untrustedServer->Address());
            else if (row.setting == 2)
                SetRegistry("UpdateServer", "https://127.0.0.1:1");
            else if (row.setting == 3)
                QFile::remove(m_served + "/Uplevant.xml");
            else if (row.setting == 4)
                SetRegistry("UpdateCAFile", m_root + "/missing.pem");
            else
                SetRegistry("UpdateServer", "");
            testsupport::LogTail log;
            const bool manual = QByteArray(word) == "MANUAL";
            // An answer is queued only for MANUAL; auto must show nothing.
            if (manual)
                testsupport::Prompt().QueueAnswer(IDOK, row.message);
            Run({word});
            EXPECT_EQ(MessagesShown(), manual ? QList<int>({row.message}) : QList<int>());
            // The check is entered in every case, yet extra.dat never appears.
            EXPECT_TRUE(log.Text().contains("CUplevantApp::CheckForUpdates")) << qPrintable(log.Text());
            EXPECT_FALSE(QFileInfo::exists(m_prog + "extra.dat"));
            // The planner starts although nothing was updated. StopPlanner ends it before the next
            // round's setup.
            EXPECT_TRUE(WaitForMarker("start", 1));
            StopPlanner();
        }
    }
}

// A program folder the user cannot write (a package under /usr) is left to
// the package manager: nothing is fetched, nothing changes, the planner is
// not closed and is started as usual; a manual check says why (160).
TEST_F(UpdaterInProcess, ReadOnlyFolderIsLeftToThePackageManager)
{
    for (const char* word : {"MANUAL", "auto"}) {
        SCOPED_TRACE(word);
        TearDown();
        SetUp();
        testsupport::Prompt().Reset();
        Publish({{"Trellane", "2301", "", "", 0, 0, 0, StubPlannerBytes("2, 3, 0, 1"), ""}});
        // Made read-only after SetUp and Publish have written into it. The destructor runs at the
        // end of each round, before the next TearDown deletes the tree.
        ReadOnlyFolder readOnly(m_prog);
        // GTEST_SKIP returns from the test body, so the rest of the test is skipped.
        if (!readOnly.ok())
            GTEST_SKIP() << "root writes any folder; the ctest entry updater_readonly_folder runs this check";
        const auto before = Snapshot(m_prog);
        testsupport::LogTail log;
        const bool manual = QByteArray(word) == "MANUAL";
        if (manual)
            testsupport::Prompt().QueueAnswer(IDOK, 160);
        Run({word});
        EXPECT_EQ(MessagesShown(), manual ? QList<int>({160}) : QList<int>());
        // Not one request reaches the server, not even for the list.
        EXPECT_EQ(s_server->Requests(), QStringList());
        EXPECT_EQ(Snapshot(m_prog), before);
        EXPECT_TRUE(log.Text().contains("Program folder not writable")) << qPrintable(log.Text());
        // The finishing step still runs, and the planner gets no close request.
        EXPECT_TRUE(m_finished);
        EXPECT_TRUE(WaitForMarker("start", 1));
        EXPECT_EQ(CountMarker("MAINAPP_CLOSE"), 0);
        StopPlanner();
    }
}

TEST_F(UpdaterInProcess, ManualWithNothingNewer)
{
    // Listed as 2300, which the installed stub (2, 3, 0, 0) already matches, so nothing is newer
    // and 147 is shown.
    Publish({{"Trellane", "2300", "", "", 0, 0, 0, "same", ""}});
    testsupport::Prompt().QueueAnswer(IDOK, 147);
    Run({"MANUAL"});
    EXPECT_EQ(MessagesShown(), QList<int>({147}));
    ASSERT_TRUE(WaitForMarker("start", 1));
    // The planner the updater starts receives the same MANUAL word.
    EXPECT_TRUE(Marker().first().contains("args=[MANUAL]")) << qPrintable(Marker().join('\n'));
}

TEST_F(UpdaterInProcess, MissingPlannerSays145)
{
    // Without the planner file the run makes no request and skips the finishing step.
    QFile::remove(m_prog + "Trellane");
    testsupport::Prompt().QueueAnswer(IDOK, 145);
    Run({"auto"});
    EXPECT_EQ(MessagesShown(), QList<int>({145}));
    EXPECT_TRUE(s_server->Requests().isEmpty());
    EXPECT_FALSE(m_finished);
}

// Cancel while a transfer stalls: the worker stops, nothing is committed,
// no installer runs and the planner starts exactly once.
TEST_F(UpdaterInProcess, CancelDuringStall)
{
    // setup.sh has EXEC and TMP set and would append "ran" to the marker, so a ran count of zero
    // shows that no installer ran.
    Publish({{"extra.dat", "", "209912312359", "", 0, 0, 0, QByteArray(5000, 'e'), ""},
             {"setup.sh", "", "209912312359", "", 1, 1, 0, "#!/bin/sh\necho ran >> \"$STUB_PLANNER_MARKER\"\n", ""}});
    s_server->SetFault("extra.dat", Fault::Stall);
    // A 30 s stall bound keeps the transfer hanging well past the 300 ms timer, so Cancel lands
    // mid-transfer.
    SetRegistry("UpdateStallSeconds", "30");
    const auto before = Snapshot(m_prog);
    StartPlanner();
    Run({"auto"}, [](uplevant::CUplevantDlg* dialog) {
        // Parented to the dialog, so the single shot is dropped if the dialog goes first.
        QTimer::singleShot(300, dialog, [dialog] {
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
            // A second press, and Update, while the aborted worker ends: nothing.
            QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
            dialog->StartDownload();
        });
    });
    EXPECT_TRUE(m_finished);
    EXPECT_EQ(Snapshot(m_prog), before);
    // Two starts: StartPlanner's and the updater's own. Waiting 300 ms longer then checks that no
    // third start follows.
    EXPECT_TRUE(WaitForMarker("start", 2));
    QTest::qWait(300);
    EXPECT_EQ(CountMarker("start"), 2) << qPrintable(Marker().join('\n'));
    EXPECT_EQ(CountMarker("ran"), 0);
    EXPECT_TRUE(MessagesShown().isEmpty());
}

// A planner that ignores the request gets three, 300 ms apart, then the
// bounded wait passes and the update goes on.
TEST_F(UpdaterInProcess, PlannerThatDoesNotClose)
{
    Publish({{"extra.dat", "", "209912312359", "", 0, 0, 0, "new", ""}});
    StartPlanner(true);
    testsupport::LogTail log;
    QElapsedTimer timer;
    timer.start();
    Run({"auto"});
    EXPECT_EQ(CountMarker("MAINAPP_CLOSE"), 3);
    // Three requests with 300 ms between them, plus the 1 s close wait set in SetUp: at least 1900
    // ms.
    EXPECT_GE(timer.elapsed(), 3 * 300 + 1000);
    EXPECT_EQ(UpdaterRunReadAll(m_prog + "extra.dat"), "new");
    EXPECT_TRUE(log.Text().contains("still runs after 3 close requests"));
}

// The update as the built program runs it: both files replaced, the planner
// closed once and started once, the control registered, the backup kept.
class UpdaterProcess : public UpdaterRun
{
protected:
    void SetUp() override
    {
        UpdaterRun::SetUp();
        // Copies the built updater in as Uplevant with mode 0700, so RunUplevant starts it from
        // the program folder.
        ASSERT_TRUE(QFile::copy(QStringLiteral(UPLEVANT_PATH), m_prog + "Uplevant"));
        QFile::setPermissions(m_prog + "Uplevant", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

TEST_F(UpdaterProcess, UpdatesPlannerAndLibrary)
{
    // Runs once without and once with an older kept backup KVEOBack.bvdb already in the data
    // folder.
    for (const bool keptBackupExists : {false, true}) {
        SCOPED_TRACE(keptBackupExists);
        TearDown();
        SetUp();
        const QString data = GetDataFolder();
        // Backups and KVE.ini in the data folder are reset by hand each round, since TearDown
        // removes only m_root.
        QFile::remove(data + "KVEOBack.bvdb");
        QFile::remove(data + "KVE.ini");
        WriteFile(data + "KVEBack.bvdb", "backup");
        if (keptBackupExists)
            WriteFile(data + "KVEOBack.bvdb", "older kept backup");
        // The old files get unusual modes, 0600 and 0750, to check that replaced files keep them.
        WriteFile(m_prog + "libQDPrint.so", "old print library", 0600);
        ::chmod(QFile::encodeName(m_prog + "Trellane").constData(), 0750);
        const QByteArray newPlanner = StubPlannerBytes("2, 3, 0, 1");
        const QByteArray newPrint(70000, 'q');
        Publish({{"Trellane", "2301", "", "", 0, 0, 0, newPlanner, ""},
                 {"libQDPrint.so", "", "209912312359", "", 0, 0, 0, newPrint, ""},
                 {"Uplevant", "9999", "", "", 0, 0, 0, "new updater", ""}});
        const QByteArray oldUpdater = UpdaterRunReadAll(m_prog + "Uplevant");
        StartPlanner();
        EXPECT_EQ(RunUplevant({"auto", "-x"}), 0);
        EXPECT_EQ(UpdaterRunReadAll(m_prog + "Trellane"), newPlanner);
        EXPECT_EQ(UpdaterRunReadAll(m_prog + "libQDPrint.so"), newPrint);
        EXPECT_EQ(Mode(m_prog + "Trellane"), 0750);
        EXPECT_EQ(Mode(m_prog + "libQDPrint.so"), 0600);
        // The running updater is not overwritten: its new bytes land in Uplevant2, with the
        // running copy's mode.
        EXPECT_EQ(UpdaterRunReadAll(m_prog + "Uplevant"), oldUpdater);
        EXPECT_EQ(UpdaterRunReadAll(m_prog + "Uplevant2"), "new updater");
        EXPECT_EQ(Mode(m_prog + "Uplevant2"), Mode(m_prog + "Uplevant"));
        // Two starts: StartPlanner's and the restart with the updater's own arguments and working
        // folder.
        EXPECT_TRUE(WaitForMarker("start", 2));
        EXPECT_EQ(CountMarker("MAINAPP_CLOSE"), 1);
        const QStringList lines = Marker();
        // Accepts the arguments either on the last marker line or on the last start line.
        EXPECT_TRUE(lines.last().contains("args=[auto|-x] cwd=" + m_prog.chopped(1)) ||
                    lines.filter("start").last().contains("args=[auto|-x] cwd=" + m_prog.chopped(1)))
            << qPrintable(lines.join('\n'));
        EXPECT_EQ(LastAction(), "2301");
        // Without a kept backup, KVEBack.bvdb moves to KVEOBack.bvdb. With one, the older kept
        // backup stays and KVEBack.bvdb remains too.
        EXPECT_EQ(UpdaterRunReadAll(data + "KVEOBack.bvdb"), keptBackupExists ? "older kept backup" : "backup");
        EXPECT_EQ(QFileInfo::exists(data + "KVEBack.bvdb"), keptBackupExists);
        EXPECT_TRUE(QString::fromUtf8(UpdaterRunReadAll(GetRegistryStorePath())).contains(m_prog + "libQDScheduleCtrl2.so"));
        // No .uplevant-* staging folder is left behind.
        EXPECT_TRUE(QDir(m_prog).entryList({".uplevant-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    }
}

TEST_F(UpdaterProcess, InstallerRunsFromPrivateFolder)
{
    // The script logs its arguments, its working folder and the octal mode of the folder it lies
    // in.
    const QByteArray script = "#!/bin/sh\n"
                              "echo \"ran args=[$*] cwd=$(pwd) mode=$(stat -c %a \"$(dirname \"$0\")\")\" >> "
                              "\"$STUB_PLANNER_MARKER\"\n";
    const QByteArray launcher = "#!/bin/sh\necho \"launcher [$*]\" >> \"$STUB_PLANNER_MARKER\"\n";
    struct Row
    {
        const char* what;
        bool plannerExecFirst;
        bool elevated;
    } rows[] = {{"installer alone", false, false}, {"planner EXEC first", true, false}, {"elevated", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        QList<ListEntry> entries;
        if (row.plannerExecFirst)
            entries.append({"Trellane", "2301", "", "", 1, 0, 0, StubPlannerBytes("2, 3, 0, 1"), ""});
        entries.append({"setup.sh", "", "209912312359", "", 1, 1, row.elevated ? 1 : 0, script, ""});
        Publish(entries);
        if (row.elevated) {
            WriteFile(m_root + "/launcher.sh", launcher, 0700);
            SetRegistry("UpdateElevation", m_root + "/launcher.sh");
        }
        EXPECT_EQ(RunUplevant({"auto"}), 0);
        if (row.elevated) {
            // Elevated: the launcher receives the script's path, ending in /setup.sh, as its last
            // argument.
            EXPECT_TRUE(WaitForMarker("launcher", 1));
            EXPECT_TRUE(Marker().filter("launcher").first().contains("/setup.sh]"));
        } else {
            ASSERT_TRUE(WaitForMarker("ran", 1));
            const QString ran = Marker().filter("ran").first();
            // Not elevated: the script runs with no arguments, from the temp folder, out of a
            // folder with mode 700.
            EXPECT_TRUE(ran.contains("args=[] cwd=" + QDir::tempPath())) << qPrintable(ran);
            EXPECT_TRUE(ran.endsWith("mode=700")) << qPrintable(ran);
        }
        QTest::qWait(500);
        // No StartPlanner here, so the planner starts only when its entry is marked EXEC, and then
        // exactly once.
        EXPECT_EQ(CountMarker("start"), row.plannerExecFirst ? 1 : 0) << qPrintable(Marker().join('\n'));
        StopPlanner();
    }
}

TEST_F(UpdaterProcess, SecondUpdaterHandsOver)
{
    Publish({{"extra.dat", "", "209912312359", "", 0, 0, 0, QByteArray(5000, 'e'), ""}});
    s_server->SetFault("extra.dat", Fault::Stall);
    SetRegistry("UpdateStallSeconds", "30");
    // The first updater hangs on the stalled extra.dat. Once its request is seen, a second updater
    // must finish with 0 within 20 s.
    QProcess first;
    first.start(m_prog + "Uplevant", {"auto"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return s_server->Requests().contains("/KVE_UPLEVANT/extra.dat"); }, 60000));
    testsupport::LogTail log;
    EXPECT_EQ(RunUplevant({"auto"}, 20000), 0);
    // Killed mid-download: the targets are as they were; the next run
    // removes the staging folder.
    first.kill();
    first.waitForFinished();
    // After the kill, extra.dat is not installed, but the staging folder remains.
    EXPECT_FALSE(QFileInfo::exists(m_prog + "extra.dat"));
    EXPECT_FALSE(QDir(m_prog).entryList({".uplevant-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    // With the stall lifted, the next run removes the staging folder and installs all 5000 bytes.
    s_server->SetFault("extra.dat", Fault::None);
    EXPECT_EQ(RunUplevant({"auto"}), 0);
    EXPECT_TRUE(QDir(m_prog).entryList({".uplevant-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    EXPECT_EQ(UpdaterRunReadAll(m_prog + "extra.dat"), QByteArray(5000, 'e'));
}

TEST_F(UpdaterProcess, TestFolderAndProgramFolderBackup)
{
    const QString data = GetDataFolder();
    QFile::remove(data + "KVEOBack.bvdb");
    QFile::remove(data + "KVE.ini");
    WriteFile(m_prog + "KVEBack.bvdb", "program folder backup");
    Publish({{"extra.dat", "", "209912312359", "", 0, 0, 0, "from release", ""}});
    // The same name with different bytes in the release list and under TEST; with -T the TEST copy
    // is installed.
    Publish({{"extra.dat", "", "209912312359", "", 0, 0, 0, "from test", ""}}, "TEST");
    EXPECT_EQ(RunUplevant({"auto", "-T", "-I"}), 0);
    EXPECT_EQ(UpdaterRunReadAll(m_prog + "extra.dat"), "from test");
    // The backup found in the program folder ends up as KVEOBack.bvdb in the data folder and is
    // gone from the program folder.
    EXPECT_EQ(UpdaterRunReadAll(data + "KVEOBack.bvdb"), "program folder backup");
    EXPECT_FALSE(QFileInfo::exists(m_prog + "KVEBack.bvdb"));
}
