// The data-file page: checking foreign files, moving and switching the data
// files, and what is left after each failure.
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/SecretStore.h"
#include "data/PlogFile.h"
#include "data/QDDatabase.h"
#include "data/TrellaneDoc.h"
#include "platform/DataFolderLock.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/Paths.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigDBLocation.h"
#include "shell/OstrivaneConfigWnd.h"
#include "ShellTestSupport.h"
#include "support/LogTail.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts the UM_REFRESH_VIEW messages the settings pages send to the main window. SetUp registers
// it with SetMainWindow, so a case can check how many refreshes an OK produced: for example 2
// after a general-data move and 0 after any failed one.
class CRefreshCounter : public QWidget, public CMessageTarget
{
public:
    // Hands this widget to the CMessageTarget base, so messages aimed at the main window arrive in
    // OnMessage below.
    CRefreshCounter()
        : CMessageTarget(this)
    {
    }
    // Public so a case can read it and, in a loop over rows, set it back to 0 before each row.
    int refreshes = 0;

protected:
    // Every message is answered with 1; only UM_REFRESH_VIEW is counted and all others are
    // ignored.
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override
    {
        if (msg == UM_REFRESH_VIEW)
            ++refreshes;
        return 1;
    }
};

// Returns the ids of every message the scripted prompt has shown, in the order they were asked.
// Picker calls are skipped, so the result compares directly with a list such as {IDS_10584,
// IDS_19044, IDS_10312}.
QList<int> AskedMessages()
{
    QList<int> ids;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        if (call.kind == CScriptedPrompt::Kind::Message)
            ids << call.id;
    return ids;
}

// The detail the message id was shown with ("" when it was not shown).
QString DetailOf(int id)
{
    // Only the first showing of the id is looked at; a later showing of the same id with another
    // detail is never returned.
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        if (call.kind == CScriptedPrompt::Kind::Message && call.id == id)
            return call.text;
    return QString();
}

// The program log from here on (its folder made first).
testsupport::LogTail LogFromHere()
{
    // mkpath changes nothing when the folder is already there, so each row of a loop can call this
    // before its own checks.
    QDir().mkpath(QFileInfo(theLog.GetPath()).absolutePath());
    return testsupport::LogTail();
}

// Runs the sqlite3 command-line program found on PATH with the database path and one command,
// waits up to 30 s and returns its trimmed standard output. When the program is missing or fails,
// the result is empty, so a comparison with "ok" fails instead of passing.
QString Sqlite(const QString& path, const QString& command)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")), {path, command});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Fixture for the data-file page. Each case runs in private folders with fresh copies of both
// template files, a document opened over them and m_frame as the main window, so the moves and
// failures of one case cannot reach another.
class DBLocationTest : public ::testing::Test
{
protected:
    // m_folders.Apply comes first so that DataFolder and Path name this case's folders. The
    // templates are copied before the document is built over those paths.
    void SetUp() override
    {
        m_folders.Apply();
        QDir().mkpath(m_folders.DataFolder());
        m_data = m_folders.DataFolder() + "KVEData.vdb";
        m_file = m_folders.DataFolder() + "KVEFile.vdb";
        // The templates are read from beside the test program; if either is missing, the case
        // stops here.
        ASSERT_FALSE(Template("KVEData.vdb", m_data).isEmpty());
        ASSERT_FALSE(Template("KVEFile.vdb", m_file).isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_data, m_file);
        // Messages the pages send to the main window now reach m_frame's counter.
        SetMainWindow(&m_frame);
        // m_elsewhere ends in '/', so file names are appended to it directly. It is a folder apart
        // from the data folder and holds the move targets and probe files.
        m_elsewhere = m_folders.Path("home") + "/elsewhere/";
        QDir().mkpath(m_elsewhere);
    }
    // The window goes first, then the main window is unset, then the document: the reverse of how
    // SetUp and Open built them, so no page outlives the document or frame it was shown over.
    void TearDown() override
    {
        m_wnd.reset();
        SetMainWindow(nullptr);
        m_doc.reset();
        // A move or switch takes the process's claim onto the case's
        // folders, as the planner's own start would; they go with the case.
        CDataFolderLock::Process().Release();
        // A queued answer left unused means a message the case expected was never shown.
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
    }
    // Copies a template from beside the test program to target and returns target, or an empty
    // string when the copy fails. The old target is removed first because QFile::copy does not
    // overwrite an existing file. The copy is then made owner read/write only, which the
    // cross-file-system case later checks is kept.
    static QString Template(const char* name, const QString& target)
    {
        QFile::remove(target);
        if (!QFile::copy(QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name), target))
            return QString();
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return target;
    }
    // Each call builds a new window, which destroys the one before, starts it on the data-file
    // page and returns that page. The cast yields nullptr for a page of another class, and the
    // dereference assumes that does not happen.
    COstrivaneConfigDBLocation& Open()
    {
        m_wnd = std::make_unique<COstrivaneConfigWnd>();
        m_wnd->SetStartPage(COstrivaneConfigWnd::PageDBLocation);
        m_wnd->show();
        return *qobject_cast<COstrivaneConfigDBLocation*>(m_wnd->GetPage(COstrivaneConfigWnd::PageDBLocation));
    }
    // Clicks the browse button found by object name: 1193 for the file-data file, 1447 for the
    // general-data file. The page's picker then takes the next path queued on the scripted prompt.
    void Browse(BOOL isFileData)
    {
        QWidget* button = m_wnd->findChild<QWidget*>(QString::number(isFileData ? 1193 : 1447));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The click lands on the centre of the window's OK button, so the window's own OK handling
    // runs.
    void ClickOk()
    {
        QTest::mouseClick(m_wnd->GetOkButton(), Qt::LeftButton, {}, m_wnd->GetOkButton()->rect().center());
    }
    // Reads a stored setting through the document; cases compare it with "" to show that a failed
    // move stored nothing.
    QString Reg(const char* name)
    {
        QString value;
        m_doc->GetRegString(QLatin1String(name), value);
        return value;
    }
    // A statement the document runs on its general file works.
    bool DocWorks() { return m_doc->GetUserInfo("DatabaseVersion").toInt() > 0; }

    // Gives each case its own home, data and tmp folders.
    shelltest::CUserFolders m_folders;
    // Full path of this case's general-data file.
    QString m_data;
    // Full path of this case's file-data file.
    QString m_file;
    QString m_elsewhere;
    // Declared before m_frame and m_wnd, so it is destroyed after both of them.
    std::unique_ptr<CTrellaneDoc> m_doc;
    CRefreshCounter m_frame;
    std::unique_ptr<COstrivaneConfigWnd> m_wnd;
};

// Each row copies a template to the same probe path, may change it with SQL, and checks whether
// IsDBFileValidityCheck accepts it for the given kind. The rows cover a file of the wrong kind, a
// DatabaseVersion of 0 or none at all, a missing AddressGroup table, and AddressGroup or PlogFile
// replaced by a view of the same name.
TEST_F(DBLocationTest, ValidityCheckRefusesWhatIsNoDataFile)
{
    // change may hold several statements separated by ';', for example a drop followed by a create
    // view.
    const struct {
        const char* name;
        const char* base;    // template copied
        const char* change;  // SQL run on the copy, or nullptr
        BOOL isFileData;
        BOOL valid;
    } cases[] = {
        {"general", "KVEData.vdb", nullptr, FALSE, TRUE},
        {"file data", "KVEFile.vdb", nullptr, TRUE, TRUE},
        {"general as file data", "KVEData.vdb", nullptr, TRUE, FALSE},
        {"version 0", "KVEData.vdb", "Update UserInfo Set Content='0' Where VariableName='DatabaseVersion'", FALSE,
         FALSE},
        {"no version", "KVEData.vdb", "Delete From UserInfo Where VariableName='DatabaseVersion'", FALSE, FALSE},
        {"no AddressGroup", "KVEData.vdb", "Drop Table AddressGroup", FALSE, FALSE},
        {"AddressGroup a view", "KVEData.vdb",
         "Drop Table AddressGroup; Create View AddressGroup As Select GUIDKey From AddressBook", FALSE, FALSE},
        {"PlogFile a view", "KVEFile.vdb",
         "Alter Table PlogFile Rename To P2; Create View PlogFile As Select * From P2", TRUE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one probe file; Template removes the previous row's copy before it
        // copies.
        const QString path = m_elsewhere + "probe.vdb";
        ASSERT_FALSE(Template(c.base, path).isEmpty());
        if (c.change) {
            CQDDatabase db;
            ASSERT_TRUE(db.OpenFile(path, QString()));
            // QueryExecute is given one statement at a time, so the change is split at ';' and
            // each piece is trimmed.
            for (const QString& sql : QString::fromLatin1(c.change).split(u';'))
                ASSERT_TRUE(db.QueryExecute(sql.trimmed()));
            // The probe is closed before the check, so the check opens it on its own.
            db.Close();
        }
        EXPECT_EQ(COstrivaneConfigDBLocation::IsDBFileValidityCheck(path, c.isFileData), c.valid);
    }
    // 4096 bytes of 'x' are not a database at all, and none.vdb does not exist; both are refused
    // as general data.
    QFile garbage(m_elsewhere + "garbage.vdb");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    EXPECT_FALSE(COstrivaneConfigDBLocation::IsDBFileValidityCheck(garbage.fileName(), FALSE));
    EXPECT_FALSE(COstrivaneConfigDBLocation::IsDBFileValidityCheck(m_elsewhere + "none.vdb", FALSE));
}

// A "./" spelling and a symbolic link both name the file-data file. Chosen as the general-data
// file, each one is refused with IDS_10581. The picker then opens again, and the empty path queued
// for it ends the choice, so m_data stays chosen.
TEST_F(DBLocationTest, SameFileUnderAnotherSpellingIsRefused)
{
    ASSERT_TRUE(QFile::link(m_file, m_elsewhere + "link.vdb"));
    COstrivaneConfigDBLocation& page = Open();
    for (const QString& spelling : {m_folders.DataFolder() + "./KVEFile.vdb", m_elsewhere + "link.vdb"}) {
        SCOPED_TRACE(spelling.toStdString());
        // Reset drops what the previous spelling queued and recorded, so AskedMessages sees only
        // this spelling.
        testsupport::Prompt().Reset();
        testsupport::Prompt().QueuePath(spelling);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10581);
        testsupport::Prompt().QueuePath(""); // the picker opens again
        Browse(FALSE);
        EXPECT_EQ(AskedMessages(), QList<int>{IDS_10581});
        EXPECT_EQ(page.GetChosenPath(FALSE), m_data);
    }
    // The folder x never exists, yet a path through x/.. canonicalises to the same value as
    // m_data.
    EXPECT_EQ(COstrivaneConfigDBLocation::CanonicalPath(m_folders.DataFolder() + "x/../KVEData.vdb"),
              COstrivaneConfigDBLocation::CanonicalPath(m_data));
}

// The file-data picker is a save dialog over *.vdb with the default suffix vdb and no overwrite
// question; the page asks its own question about an existing file (IDS_10582 in a later case). The
// picker starts at the current file, and the field beside it shows that path and cannot be typed
// into.
TEST_F(DBLocationTest, PickerAsksForVdbWithoutOverwritePrompt)
{
    COstrivaneConfigDBLocation& page = Open();
    // The empty path ends the picker without a choice, so only the recorded call is checked.
    testsupport::Prompt().QueuePath("");
    Browse(TRUE);
    const CScriptedPrompt::Call call = testsupport::Prompt().Calls().value(0);
    EXPECT_EQ(call.kind, CScriptedPrompt::Kind::SaveFile);
    EXPECT_EQ(call.filter, QStringLiteral("Tolvaran Planner Database Files (*.vdb)"));
    EXPECT_EQ(call.defaultSuffix, QStringLiteral("vdb"));
    EXPECT_FALSE(call.promptOverwrite);
    EXPECT_EQ(call.startPath, m_file);
    EXPECT_TRUE(page.GetEdit(TRUE)->isReadOnly());
    EXPECT_EQ(page.GetEdit(TRUE)->text(), m_file);
}

// Choosing a path that does not exist asks IDS_10584 and only fills the field. OK then moves the
// general-data file there, stores DatabaseLocation, reopens the document on the moved file and
// closes the window. sqlite3's integrity check shows the moved file is a whole database.
TEST_F(DBLocationTest, NewPathMovesFileStoresSettingAndReopens)
{
    COstrivaneConfigDBLocation& page = Open();
    const QString target = m_elsewhere + "Moved.vdb";
    testsupport::Prompt().QueuePath(target);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
    Browse(FALSE);
    EXPECT_EQ(page.GetEdit(FALSE)->text(), target);
    EXPECT_TRUE(QFileInfo::exists(m_data)); // nothing moves before OK
    ClickOk();
    EXPECT_FALSE(m_wnd->isVisible());
    EXPECT_EQ(AskedMessages(), QList<int>{IDS_10584});
    EXPECT_FALSE(QFileInfo::exists(m_data));
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(Reg("DatabaseLocation"), target);
    EXPECT_EQ(m_doc->GetPaths().dataFilePath, target);
    EXPECT_TRUE(DocWorks());
    EXPECT_EQ(m_doc->GetGeneralDatabase().GetPath(), target);
    // One from this page, one from the calendar page, which refreshes on
    // every apply.
    EXPECT_EQ(m_frame.refreshes, 2);
    EXPECT_EQ(Sqlite(target, "pragma integrity_check"), "ok");
}

// Another process's claim is imitated with an exclusive flock on the target folder itself. While
// it is held, OK shows IDS_19030 and IDS_10312 and leaves the file, the document and the claim as
// they were. Once it is released, a second OK moves the file and the planner holds the folder.
TEST_F(DBLocationTest, AFolderAnotherPlannerHoldsIsRefusedAndTheClaimMovesWithTheFile)
{
    // Another planner holds the target folder: nothing is closed or moved.
    const QByteArray otherLock = QFile::encodeName(m_elsewhere);
    // flock needs a descriptor, and O_DIRECTORY opens the folder itself for it.
    const int other = ::open(otherLock.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the call fail at once, instead of waiting, if the folder is already locked.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    COstrivaneConfigDBLocation& page = Open();
    const QString target = m_elsewhere + "Moved.vdb";
    testsupport::Prompt().QueuePath(target);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19030);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10312);
    Browse(FALSE);
    ClickOk();
    EXPECT_EQ(AskedMessages(), (QList<int>{IDS_10584, IDS_19030, IDS_10312}));
    EXPECT_TRUE(QFileInfo::exists(m_data));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(DocWorks());
    EXPECT_FALSE(CDataFolderLock::Process().IsHeld(m_elsewhere));

    // Once it ends, the file moves and this planner holds the new folder.
    ::close(other);
    // Closing the only descriptor released the lock. The failed OK left the window open, so OK can
    // be pressed again.
    ClickOk();
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_TRUE(DocWorks());
    EXPECT_TRUE(CDataFolderLock::Process().IsHeld(m_elsewhere));
    // A new open file description gets a lock of its own, so this non-blocking exclusive flock
    // fails while the planner's claim on the folder is held, even within the same process.
    const int probe = ::open(otherLock.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
    (void)page;
}

// An existing valid file asks IDS_10582. Declined, the chosen path stays m_file. Accepted,
// IDS_10584 follows, and OK switches the document's file-data database to that file without moving
// or removing the old one, and stores FileDatabaseLocation.
TEST_F(DBLocationTest, ExistingValidFileIsSwitchedToAfterQuestion)
{
    const QString other = Template("KVEFile.vdb", m_elsewhere + "Other.vdb");
    COstrivaneConfigDBLocation& page = Open();
    testsupport::Prompt().QueuePath(other);
    testsupport::Prompt().QueueAnswer(IDCANCEL, IDS_10582); // declined: nothing chosen
    Browse(TRUE);
    EXPECT_EQ(page.GetChosenPath(TRUE), m_file);
    testsupport::Prompt().QueuePath(other);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10582);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
    Browse(TRUE);
    ClickOk();
    EXPECT_FALSE(m_wnd->isVisible());
    EXPECT_TRUE(QFileInfo::exists(m_file)); // the old file stays where it was
    EXPECT_EQ(Reg("FileDatabaseLocation"), other);
    EXPECT_EQ(m_doc->GetFileDatabase().GetPath(), other);
    EXPECT_TRUE(m_doc->IsDatabaseOpen(1));
    EXPECT_EQ(m_frame.refreshes, 1); // the calendar page's: a file-data switch sends none
}

// A general-data file without the AddressGroup table is refused when picked, with IDS_10583, and
// the chosen path stays m_data.
TEST_F(DBLocationTest, RefusedFileIsDroppedWhenBrowsing)
{
    const QString broken = Template("KVEData.vdb", m_elsewhere + "Broken.vdb");
    {
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(broken, QString()));
        ASSERT_TRUE(db.QueryExecute("Drop Table AddressGroup"));
    }
    COstrivaneConfigDBLocation& page = Open();
    testsupport::Prompt().QueuePath(broken);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10583);
    Browse(FALSE);
    EXPECT_EQ(page.GetChosenPath(FALSE), m_data);
}

// Two ways OK can fail after a move target was accepted: the target folder is removed after
// picking, or a folder sits where the settings file belongs, so the new location cannot be stored.
// In both, the window stays open, the file and document stay at m_data, nothing is stored and no
// refresh is sent.
TEST_F(DBLocationTest, FailedMoveKeepsPathAndReopensThere)
{
    const struct {
        const char* name;
        bool registryBroken;
    } cases[] = {{"missing folder", false}, {"settings not writable", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        // In the missing-folder row the target lies in a folder that is made only so the picker
        // accepts it, and removed before OK.
        const QString target = c.registryBroken ? m_elsewhere + "New.vdb" : m_elsewhere + "missing/New.vdb";
        if (c.registryBroken) {
            // A folder in the settings file's place makes storing any setting fail.
            QFile::remove(GetRegistryStorePath());
            ASSERT_TRUE(QDir().mkpath(GetRegistryStorePath())); // a folder where the file belongs
        } else {
            ASSERT_TRUE(QDir().mkpath(m_elsewhere + "missing")); // gone once chosen
        }
        Open();
        testsupport::Prompt().QueuePath(target);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
        Browse(FALSE);
        // Runs for both rows; in the settings row this folder was never made, so nothing happens.
        QDir(m_elsewhere + "missing").removeRecursively();
        // A place that cannot be stored is told once, by the settings' message.
        if (!c.registryBroken)
            testsupport::Prompt().QueueAnswer(IDOK, IDS_19044);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10312);
        ClickOk();
        // The settings row shows no IDS_19044: only IDS_10584 from picking and IDS_10312 from OK.
        EXPECT_EQ(AskedMessages(), c.registryBroken ? (QList<int>{IDS_10584, IDS_10312})
                                                    : (QList<int>{IDS_10584, IDS_19044, IDS_10312}));
        EXPECT_TRUE(m_wnd->isVisible());
        EXPECT_TRUE(QFileInfo(m_data).isFile());
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(m_doc->GetPaths().dataFilePath, m_data);
        EXPECT_TRUE(DocWorks());
        EXPECT_EQ(m_frame.refreshes, 0);
        // The settings file's place is freed again before Reg reads and before the next row.
        if (c.registryBroken)
            QDir(GetRegistryStorePath()).removeRecursively();
        EXPECT_EQ(Reg("DatabaseLocation"), "");
    }
}

// CopyAcrossFileSystems is called directly. It refuses an existing target and an unreadable source
// without leaving anything in the target folder. On success it removes the source, keeps the bytes
// and does not widen the owner-only permissions Template gave.
TEST_F(DBLocationTest, CrossFileSystemCopyLeavesNoPartialFile)
{
    const QString source = Template("KVEFile.vdb", m_elsewhere + "source.vdb");
    // The bytes are read now because a successful copy removes the source.
    const QByteArray bytes = [&] {
        QFile f(source);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The target folder lies under tmp, apart from m_elsewhere where the source is.
    const QString targetDir = m_folders.Path("tmp") + "/target/";
    QDir().mkpath(targetDir);

    // The target exists: nothing replaced, the source stays, no temp file.
    Template("KVEData.vdb", targetDir + "taken.vdb");
    EXPECT_FALSE(COstrivaneConfigDBLocation::CopyAcrossFileSystems(source, targetDir + "taken.vdb"));
    EXPECT_TRUE(QFileInfo::exists(source));
    // The source cannot be read (a folder): nothing is left behind.
    EXPECT_FALSE(COstrivaneConfigDBLocation::CopyAcrossFileSystems(m_elsewhere, targetDir + "dir.vdb"));
    // QDir::Hidden is needed to see dot-named temporary files; only the existing taken.vdb may be
    // there.
    EXPECT_EQ(QDir(targetDir).entryList(QDir::Files | QDir::Hidden), QStringList{"taken.vdb"});

    EXPECT_TRUE(COstrivaneConfigDBLocation::CopyAcrossFileSystems(source, targetDir + "copied.vdb"));
    EXPECT_FALSE(QFileInfo::exists(source));
    QFile copied(targetDir + "copied.vdb");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytes);
    // Template made the source owner read/write only; the copy must have no group or other read
    // bit.
    EXPECT_EQ(copied.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_EQ(QDir(targetDir).entryList(QDir::Files | QDir::Hidden), (QStringList{"copied.vdb", "taken.vdb"}));
}

// Ways to make a folder no data file can be moved into. Root ignores mode
// bits: for root the read-only folder is an immutable one, and that row is
// left out where the file system or the process cannot set the flag.
enum class Spoil { None, Removed, FileInItsPlace, ReadOnly, Settings };

using testsupport::SetImmutable;

// Puts a spoiled folder back so it can be written and removed: the immutable flag is cleared and
// the mode set to 0700.
void Unspoil(const QString& folder)
{
    SetImmutable(folder, false);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// Returns false only when the spoiling could not be done; callers accept that only for ReadOnly
// and then skip the row. None leaves the folder as it is, and Settings ignores folder.
bool SpoilFolder(Spoil how, const QString& folder)
{
    switch (how) {
    case Spoil::Removed:
        return QDir(folder).removeRecursively();
    case Spoil::FileInItsPlace: {
        QDir(folder).removeRecursively();
        // cleanPath drops any trailing slash, so the file takes the folder's own name.
        QFile file(QDir::cleanPath(folder));
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    case Spoil::ReadOnly:
        // For root, mode 0500 would not stop writes, so the immutable flag is used instead;
        // SetImmutable can fail where the file system or the process does not allow it.
        if (::geteuid() == 0)
            return SetImmutable(folder, true);
        return ::chmod(QFile::encodeName(folder).constData(), 0500) == 0;
    case Spoil::Settings:
        QFile::remove(GetRegistryStorePath());
        return QDir().mkpath(GetRegistryStorePath()); // a folder where the file belongs
    case Spoil::None:
        break;
    }
    return true;
}

// Each row spoils its own folder, then picks KVEData.vdb inside it as general data. The picker
// must show the cause with the folder as detail, keep m_data chosen, and log the refused move with
// source and target.
TEST_F(DBLocationTest, AFolderThatCannotTakeTheFileIsRefusedByThePickerWithItsCause)
{
    const struct {
        const char* name;
        Spoil how;
        int cause;
    } cases[] = {
        {"missing folder", Spoil::Removed, IDS_19044},
        {"a file where the folder should be", Spoil::FileInItsPlace, IDS_19044},
        {"read-only folder", Spoil::ReadOnly, IDS_19045},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        // ++n gives each row a new folder (pick1, pick2, pick3), so a folder spoiled by an earlier
        // row is never reused.
        const QString folder = m_elsewhere + "pick" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!SpoilFolder(c.how, folder)) {
            ASSERT_EQ(c.how, Spoil::ReadOnly);
            std::cerr << "no immutable folders here: row left out\n";
            continue;
        }
        // Taken before the picker runs, so the log check sees only this row's lines.
        const testsupport::LogTail log = LogFromHere();
        COstrivaneConfigDBLocation& page = Open();
        testsupport::Prompt().QueuePath(folder + "/KVEData.vdb");
        testsupport::Prompt().QueueAnswer(IDOK, c.cause);
        Browse(FALSE);
        EXPECT_EQ(AskedMessages(), QList<int>{c.cause});
        EXPECT_EQ(DetailOf(c.cause), folder);
        EXPECT_EQ(page.GetChosenPath(FALSE), m_data);
        EXPECT_TRUE(log.Text().contains("Data file cannot be moved [" + m_data + "] Target [" + folder));
        // Done at the end of each row, since a failed EXPECT does not stop the row, so later
        // cleanup can remove the folder.
        Unspoil(folder);
    }
}

// Both new paths are chosen first, file data then general data, and each is accepted with
// IDS_10584. Only then is one folder spoiled, so the picker had nothing to refuse and the failure
// shows at OK. Every row must leave both files, both stored locations and the document as they
// were.
TEST_F(DBLocationTest, BothFilesAreCheckedBeforeEitherMovesAndPutBackWhenALaterStepFails)
{
    // The file-data file goes first: when the general-data file's folder
    // cannot take it, or the settings cannot be stored, nothing is left
    // split over two folders.
    const struct {
        const char* name;
        Spoil how;
        bool spoilFileFolder; // else the general-data file's folder
        // 0 in the Settings row, where no cause message is queued.
        int cause;
    } cases[] = {
        {"general-data folder removed", Spoil::Removed, false, IDS_19044},
        {"a file where the general-data folder should be", Spoil::FileInItsPlace, false, IDS_19044},
        {"general-data folder read-only", Spoil::ReadOnly, false, IDS_19045},
        {"file-data folder removed", Spoil::Removed, true, IDS_19044},
        {"settings not writable after both moved", Spoil::Settings, false, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        m_frame.refreshes = 0;
        // The folders are numbered per row (files1 and data1, and so on), so no row meets
        // another's leftovers.
        const QString files = m_elsewhere + "files" + QString::number(++n);
        const QString data = m_elsewhere + "data" + QString::number(n);
        ASSERT_TRUE(QDir().mkpath(files));
        ASSERT_TRUE(QDir().mkpath(data));
        Open();
        for (const BOOL isFileData : {TRUE, FALSE}) {
            testsupport::Prompt().QueuePath(isFileData ? files + "/KVEFile.vdb" : data + "/KVEData.vdb");
            testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
            Browse(isFileData);
        }
        // Spoiled after both choices, so the picker had accepted both paths.
        if (!SpoilFolder(c.how, c.spoilFileFolder ? files : data)) {
            ASSERT_EQ(c.how, Spoil::ReadOnly);
            std::cerr << "no immutable folders here: row left out\n";
            continue;
        }
        const testsupport::LogTail log = LogFromHere();
        // A place that cannot be stored is told once, by the settings' message.
        if (c.cause != 0)
            testsupport::Prompt().QueueAnswer(IDOK, c.cause);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10312);
        ClickOk();
        // IDS_10584 appears twice, once per Browse, before the cause and IDS_10312 from OK.
        EXPECT_EQ(AskedMessages(), c.cause != 0 ? (QList<int>{IDS_10584, IDS_10584, c.cause, IDS_10312})
                                                : (QList<int>{IDS_10584, IDS_10584, IDS_10312}));
        // In the Settings row the failure is in storing the setting, so the log shows the setting
        // not stored, and the folder in the settings file's place is removed for the next row.
        if (c.how == Spoil::Settings) {
            EXPECT_TRUE(log.Text().contains("setting not stored ["));
            QDir(GetRegistryStorePath()).removeRecursively();
        } else {
            EXPECT_EQ(DetailOf(c.cause), c.spoilFileFolder ? files : data);
            EXPECT_TRUE(log.Text().contains("Data file cannot be moved ["));
        }
        EXPECT_TRUE(QFileInfo(m_data).isFile());
        EXPECT_TRUE(QFileInfo(m_file).isFile());
        EXPECT_FALSE(QFileInfo::exists(files + "/KVEFile.vdb"));
        EXPECT_FALSE(QFileInfo::exists(data + "/KVEData.vdb"));
        EXPECT_EQ(Reg("DatabaseLocation"), "");
        EXPECT_EQ(Reg("FileDatabaseLocation"), "");
        EXPECT_EQ(m_doc->GetPaths().dataFilePath, m_data);
        EXPECT_EQ(m_doc->GetPaths().fileDataFilePath, m_file);
        EXPECT_TRUE(DocWorks());
        EXPECT_TRUE(m_doc->IsDatabaseOpen(1));
        EXPECT_EQ(m_frame.refreshes, 0);
        // Only data is put back: it is the folder the read-only row spoils, and the file-data row
        // removed files outright.
        Unspoil(data);
    }
}

// Every file the planner replaces whole, on a disk that fails as a full or
// failing one does (the file layer made to fail its write, sync or close):
// the call reports failure, the file holds its old bytes, no temporary file
// is left beside it, and the user is told.
TEST_F(DBLocationTest, EveryFileReplacedWholeKeepsItsOldBytesOnAFullOrFailingDisk)
{
    using filereplace_test::Step;
    // Each fault makes one step of the file layer fail with that errno. It is set through
    // filereplace_test::FailStep and cleared with 0 right after the writer runs.
    const struct {
        const char* name;
        Step step;
        int error;
    } faults[] = {
        {"disk full at the write", Step::Write, ENOSPC},
        {"failing disk at the sync", Step::Sync, EIO},
        {"quota at the close", Step::Close, EDQUOT},
    };
    // Lists hidden files beside file whose names are '.' + its name + a suffix, the name shape the
    // case treats as a leftover temporary; none may remain after a failure.
    const auto leftovers = [](const QString& file) {
        return QDir(QFileInfo(file).absolutePath())
            .entryList({u'.' + QFileInfo(file).fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    };
    const QString kve = m_folders.DataFolder() + "KVE.ini";
    const QString saveOut = m_elsewhere + "kept.bin";
    // One file the planner replaces whole: target is the file whose bytes must survive, write
    // makes the change and returns whether it reported success, and told lists the message ids the
    // user must be shown.
    struct Writer {
        const char* name;
        QString target;
        std::function<bool()> write;
        QList<int> told; // the messages the user sees
    };
    // Four writers: the ini file, the secrets file, an attachment saved out, and a data-file move.
    // The move's last write goes to the settings store, so its target is GetRegistryStorePath.
    const std::vector<Writer> writers = {
        {"ini file", kve, [&] { return CIniFile(kve).SetString("Configure", "BGColor", "7"); }, {}},
        {"secrets file", CSecretStore::FilePath(),
         [] { return CSecretStore::Set(QStringLiteral("name-a"), QStringLiteral("new value")); }, {}},
        {"attachment saved out", saveOut,
         [&] {
             CPlogFile file;
             file.FileName = QStringLiteral("kept.bin");
             file.FileStream = QByteArray(300, 'n');
             file.FileLength = 300;
             QString target = saveOut;
             // Saving out is expected to tell the user with IDS_10071, so the answer is queued
             // before the call.
             testsupport::Prompt().QueueAnswer(IDOK, IDS_10071);
             return file.OutputFile(target, TRUE) != 0;
         },
         {IDS_10071}},
        {"data file moved", GetRegistryStorePath(),
         [&] {
             // A general-data move to a new file: IDS_10584 when picking, then IDS_19081 at OK
             // when storing the new location fails.
             Open();
             testsupport::Prompt().QueuePath(m_elsewhere + "Moved.vdb");
             testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
             Browse(FALSE);
             testsupport::Prompt().QueueAnswer(IDOK, IDS_19081);
             ClickOk();
             // A failed OK keeps the window open, so a closed window means the move and its
             // storing succeeded.
             const bool closed = !m_wnd->isVisible();
             m_wnd.reset();
             return closed;
         },
         {IDS_10584, IDS_19081}},
    };
    // Each target holds something of its own first.
    ASSERT_TRUE(CIniFile(kve).SetString("Configure", "BGColor", "3"));
    // A second key whose value must still be there at the end, after every failed write of
    // BGColor.
    ASSERT_TRUE(CIniFile(kve).SetString("Configure", "DayOfTheWeek", "2"));
    ASSERT_TRUE(CSecretStore::Set(QStringLiteral("name-a"), QStringLiteral("old value")));
    // Likewise a second secret, name-b, checked after the loops.
    ASSERT_TRUE(CSecretStore::Set(QStringLiteral("name-b"), QStringLiteral("another")));
    {
        // The saved-out target starts with 1024 bytes of 'o', unlike the 300 bytes of 'n' the
        // writer would put there.
        QFile file(saveOut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(1024, 'o')), 1024);
    }
    // Gives the settings store content of its own, so its before bytes are not empty; 0 is taken
    // as success.
    ASSERT_EQ(m_doc->SetRegString(QStringLiteral("SomeValue"), QStringLiteral("kept")), 0);
    // The settings' other pages store what they show: once stored, they
    // have nothing to write, so the move is the only write of its row.
    Open();
    ClickOk();
    m_wnd.reset();
    // Clears the write fault when the case ends, even when an ASSERT leaves the loops early.
    const auto restore = qScopeGuard([] { filereplace_test::FailStep(Step::Write, 0); });
    // 3 faults times 4 writers make 12 runs, each starting from a reset prompt and the target's
    // current bytes.
    for (const auto& fault : faults) {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(std::string(fault.name) + ", " + writer.name);
            testsupport::Prompt().Reset();
            QFile target(writer.target);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            const QByteArray before = target.readAll();
            target.close();
            ASSERT_FALSE(before.isEmpty());
            const testsupport::LogTail log = LogFromHere();
            // The fault is on only around the writer's call, so reading before and checking after
            // use the file layer normally.
            filereplace_test::FailStep(fault.step, fault.error);
            const bool done = writer.write();
            filereplace_test::FailStep(fault.step, 0);
            EXPECT_FALSE(done);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), before);
            target.close();
            EXPECT_EQ(leftovers(writer.target), QStringList());
            EXPECT_EQ(AskedMessages(), writer.told);
            if (writer.told.contains(IDS_19081)) {
                // The cause, by the folder of the disk that is full, or the file.
                const CWriteFault told{fault.error, GetRegistryStorePath()};
                EXPECT_EQ(DetailOf(IDS_19081), told.UserText());
                // The move undone: the data file where it was, and working.
                EXPECT_TRUE(QFileInfo(m_data).isFile());
                EXPECT_FALSE(QFileInfo::exists(m_elsewhere + "Moved.vdb"));
                EXPECT_EQ(m_doc->GetPaths().dataFilePath, m_data);
                EXPECT_TRUE(DocWorks());
                EXPECT_TRUE(log.Text().contains("Value not stored ["));
            }
        }
    }
    // Nothing was lost on the way.
    EXPECT_EQ(CIniFile(kve).GetString("Configure", "DayOfTheWeek"), "2");
    QString value;
    EXPECT_EQ(CSecretStore::Get(QStringLiteral("name-b"), value), CSecretStore::Found);
    EXPECT_EQ(value, "another");
    EXPECT_EQ(Reg("SomeValue"), "kept");
}

// CheckMoveTarget is given the number of bytes that will be copied. 0 needs no room and passes
// with 0, while 2^62 bytes (about 4.6 × 10^18) exceeds any free space and gives IDS_19046 with a
// reason mentioning "free".
TEST_F(DBLocationTest, AMoveTargetNeedsRoomForWhatIsCopiedThere)
{
    // A rename on one file system needs no room; what is copied there does.
    QString reason;
    EXPECT_EQ(COstrivaneConfigDBLocation::CheckMoveTarget(m_data, m_elsewhere + "KVEData.vdb", 0, &reason), 0);
    EXPECT_EQ(COstrivaneConfigDBLocation::CheckMoveTarget(m_data, m_elsewhere + "KVEData.vdb", qint64(1) << 62, &reason),
              IDS_19046);
    EXPECT_TRUE(reason.contains("free")) << reason.toStdString();
    // The probe leaves nothing behind.
    EXPECT_EQ(QDir(m_elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
