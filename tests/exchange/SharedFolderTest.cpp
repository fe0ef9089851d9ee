// Data folders shared whole: two logins of one group taking turns on a data
// folder they share through it (attaching, reading each other's
// attachments, restoring after the other's killed restore), and two
// planners whose data folders share one attachment folder. The other
// planners are this test program started again, as another login where one
// is needed, on its disabled case.
#include "ExchangeKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/Plog.h"
#include "data/PlogFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace exchangetest;

namespace {

const char* const kOp = "TRELLANE_SHARED_OP";        // attach, read, restore
const char* const kData = "TRELLANE_SHARED_DATA";    // the data folder
const char* const kArg = "TRELLANE_SHARED_ARG";      // attach: a tag; restore: the archive
const char* const kStopAt = "TRELLANE_SHARED_STOP";  // "kill N" or "pause N": at the N-th body placed
const char* const kSignals = "TRELLANE_SHARED_SIGNALS"; // where "paused" and "go" are put

int g_bodies = 0;

// A restore hands each body it placed to the disk here: a run told so stops
// at its n-th, the body written under its hidden name, not yet under its own.
void StopWhereTold()
{
    const QByteArray stop = qgetenv(kStopAt);
    if (stop.isEmpty() || ++g_bodies != stop.split(' ').value(1).toInt())
        return;
    if (stop.startsWith("kill"))
        ::raise(SIGKILL);
    const QString meetingFolder = qEnvironmentVariable(kSignals);
    WriteBytes(meetingFolder + QStringLiteral("/paused"), "paused");
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(meetingFolder + QStringLiteral("/go")) && waited.elapsed() < 60000)
        QThread::msleep(5);
}

} // namespace

extern "C" int sync_file_range(int fd, __off64_t offset, __off64_t count, unsigned int flags)
{
    StopWhereTold();
    using Next = int (*)(int, __off64_t, __off64_t, unsigned int);
    static const auto next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "sync_file_range"));
    return next(fd, offset, count, flags);
}

namespace {

struct Login {
    uid_t uid;
    gid_t gid;           // its own group
    gid_t shared;        // the group the data folder is shared through
    mode_t mask;
};

// This program again, on the disabled case, as login (root when uid 0).
class CPlanner
{
public:
    CPlanner(const Login& login, const QString& op, const QString& data, const QString& arg,
             const QString& stopAt = QString(), const QString& signalFolder = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kOp), op);
        env.insert(QLatin1String(kData), data);
        env.insert(QLatin1String(kArg), arg);
        env.insert(QLatin1String(kStopAt), stopAt);
        env.insert(QLatin1String(kSignals), signalFolder);
        // Its own private root: the test main makes one for whoever runs it.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                 "TMPDIR"})
            env.remove(QLatin1String(name));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (login.uid != 0) {
            m_process.setChildProcessModifier([login] {
                ::umask(login.mask);
                const gid_t groups[] = {login.shared};
                if (::setgroups(1, groups) != 0 || ::setgid(login.gid) != 0 || ::setuid(login.uid) != 0)
                    ::_exit(127);
            });
        }
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=SharedFolder.DISABLED_Planner"),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    ~CPlanner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // True when it ran its work to the end without a failure.
    bool Succeeded()
    {
        m_process.waitForFinished(120000);
        m_output = m_process.readAll();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // True when it was killed where it was told.
    bool Killed()
    {
        m_process.waitForFinished(120000);
        m_output = m_process.readAll();
        return m_process.exitStatus() == QProcess::CrashExit;
    }
    QProcess& Process() { return m_process; }
    std::string Output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

struct Owner {
    gid_t gid;
    mode_t mode;
    bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return {st.st_gid, st.st_mode & 07777};
}

std::ostream& operator<<(std::ostream& out, const Owner& owner)
{
    return out << "group " << owner.gid << " mode " << std::oct << owner.mode << std::dec;
}

class SharedFolder : public ExchangeFixture
{
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        ASSERT_TRUE(m_place.isValid());
        ::chmod(QFile::encodeName(m_place.path()).constData(), 0711);
    }
    // What a case makes for the planners' logins: in a folder of the private
    // root they can pass through, gone with the case, so that the next case
    // (or this one again) finds none of it.
    QString Place(const QString& name) const { return m_place.path() + u'/' + name; }
    // A data folder of blank files whose attachments go to folders, to the
    // folder attachments when given, else to its own attachment folder.
    QString DataFolder(const QString& name, const QString& attachments = QString())
    {
        const QString folder = Place(name) + u'/';
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_FALSE(CopyTemplate("KVEData.vdb", folder).isEmpty());
        EXPECT_FALSE(CopyTemplate("KVEFile.vdb", folder).isEmpty());
        CTrellaneDoc doc(folder + QStringLiteral("KVEData.vdb"), folder + QStringLiteral("KVEFile.vdb"));
        EXPECT_TRUE(doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
        if (!attachments.isEmpty()) {
            EXPECT_TRUE(doc.SetUserInfo(QStringLiteral("FileSaveLocationUserPath"), attachments));
        }
        return folder;
    }
    // An archive of a daily record with files attachments, readable by all.
    QString Archive(int files)
    {
        EXPECT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
        CPlog plog;
        plog.Content = QStringLiteral("restored");
        plog.SetCreateTime(doctest::At(2025, 2, 1, 10));
        plog.SetModifyTime(doctest::At(2025, 2, 1, 10));
        EXPECT_EQ(m_doc->NewData(&plog, QStringLiteral("RESTORED")), 0);
        for (int i = 0; i < files; ++i) {
            const QString source = m_dir.path() + QStringLiteral("/src%1/page.bin").arg(i);
            QDir().mkpath(QFileInfo(source).path());
            EXPECT_TRUE(WriteBytes(source, "restored page " + QByteArray::number(i)));
            CPlogFile file;
            file.PlogGUID = QStringLiteral("RESTORED");
            file.FileName = QStringLiteral("page.bin");
            file.FilePath = source;
            file.FileOrder = i;
            file.State = CPlogFile::StateNew;
            file.SetModifyTime(doctest::At(2025, 2, 1, 10));
            EXPECT_EQ(m_doc->SetFileData(&file), 1);
        }
        const QString archive = Place(QStringLiteral("restore.mbk"));
        EXPECT_EQ(CMergeDB(*m_doc).Export(kAllCategories, archive, 0, 0), 1);
        ::chmod(QFile::encodeName(archive).constData(), 0644);
        return archive;
    }
    // Every file in the attachment folder is named by an attachment row of
    // the data folder's file-data file.
    static QStringList Unnamed(const QString& data, const QString& attachments)
    {
        CQDDatabase files;
        EXPECT_TRUE(files.OpenFile(data + QStringLiteral("KVEFile.vdb"), QString()));
        QSet<QString> named;
        for (CQDRecordsetPtr rs = files.Select(QStringLiteral("Select FilePath From PlogFile")); rs && !rs->IsEOF();
             rs->MoveNext())
            named.insert(QFileInfo(rs->GetString("FilePath")).fileName());
        QStringList unnamed;
        for (const QString& name : FilesIn(attachments))
            if (!named.contains(name))
                unnamed << name;
        return unnamed;
    }

    QTemporaryDir m_place{testsupport::PrivateRoot() + QStringLiteral("/shared-XXXXXX")};
};

} // namespace

// The work of one planner, as the parent test asks it through the
// environment.
TEST_F(SharedFolder, DISABLED_Planner)
{
    const QString op = qEnvironmentVariable(kOp);
    const QString data = qEnvironmentVariable(kData);
    const QString arg = qEnvironmentVariable(kArg);
    ASSERT_FALSE(data.isEmpty());
    // Where a run killed on purpose leaves its private root, for the parent
    // to remove.
    if (const QString meetingFolder = qEnvironmentVariable(kSignals); !meetingFolder.isEmpty())
        WriteBytes(meetingFolder + QStringLiteral("/root-%1").arg(::getpid()), testsupport::PrivateRoot().toUtf8());
    CTrellaneDoc doc(data + QStringLiteral("KVEData.vdb"), data + QStringLiteral("KVEFile.vdb"));
    if (op == QLatin1String("attach")) {
        // Three files attached to a record of this login's.
        const QString key = QStringLiteral("PLOG-") + arg;
        CPlog plog;
        plog.Content = key;
        plog.SetCreateTime(doctest::At(2025, 3, 1, 9));
        plog.SetModifyTime(doctest::At(2025, 3, 1, 9));
        ASSERT_EQ(doc.NewData(&plog, key), 0);
        for (int i = 0; i < 3; ++i) {
            const QString source = QDir::tempPath() + QStringLiteral("/%1-%2.txt").arg(arg).arg(i);
            ASSERT_TRUE(WriteBytes(source, "attachment of " + arg.toUtf8()));
            CPlogFile file;
            file.PlogGUID = key;
            file.FileName = QFileInfo(source).fileName();
            file.FilePath = source;
            file.FileOrder = i;
            file.State = CPlogFile::StateNew;
            file.SetModifyTime(doctest::At(2025, 3, 1, 9));
            EXPECT_EQ(doc.SetFileData(&file), 1) << source.toStdString();
        }
    } else if (op == QLatin1String("read")) {
        // Every attachment of every login.
        int read = 0;
        CQDRecordsetPtr rs = doc.GetFileDatabase().Select(QStringLiteral("Select FilePath From PlogFile"));
        for (; rs && !rs->IsEOF(); rs->MoveNext(), ++read) {
            const QString path = rs->GetString("FilePath");
            EXPECT_TRUE(FileBytes(path).startsWith("attachment of ")) << path.toStdString();
        }
        EXPECT_EQ(read, arg.toInt());
    } else if (op == QLatin1String("restore")) {
        EXPECT_EQ(CMergeDB(doc).ImportBackup(kAllCategories, arg), 1);
    } else {
        FAIL() << op.toStdString();
    }
}

// Two logins of one group, taking turns on a data folder they share
// through it (umask 007 or 077): what either makes there is the group's,
// so each attaches, reads the other's attachments, and restores after the
// other's restore was killed, its list and files cleared. In a shared
// folder without the set-group-id bit (each login in a group of its own),
// a restore's files are the folder's group's too.
TEST_F(SharedFolder, TwoLoginsAttachReadAndRestoreInTurn)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run the planners as two logins";
    const gid_t group = 61220;
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t mask;
        bool ownGroups; // each login's own group is not the folder's
    } cases[] = {
        {"2770, umask 007", 02770, 007, false},
        {"2770, umask 077", 02770, 077, false},
        {"0770 without the set-group-id bit, umask 077", 0770, 077, true},
    };
    const QString archive = Archive(6);
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(&c - cases);
        const Login logins[] = {{uid_t(61221), c.ownGroups ? gid_t(61223) : group, group, c.mask},
                                {uid_t(61222), c.ownGroups ? gid_t(61224) : group, group, c.mask}};
        const QString data = DataFolder(QStringLiteral("shared-%1").arg(n));
        const QString attachments = data + QStringLiteral("KVEData/");
        const QString list = data + QStringLiteral("KVERestore.placed");
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("61221:%1").arg(group), data});
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), c.folderMode), 0);
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
            ASSERT_EQ(::chmod(QFile::encodeName(data + QLatin1String(name)).constData(), 0660), 0);
        const auto everythingTheGroups = [&] {
            EXPECT_EQ(OwnerOf(attachments), (Owner{group, 02770}));
            for (const QString& name : FilesIn(attachments))
                EXPECT_EQ(OwnerOf(attachments + name), (Owner{group, 0660})) << name.toStdString();
        };

        for (const int who : {0, 1}) {
            CPlanner attach(logins[who], QStringLiteral("attach"), data, QStringLiteral("login%1").arg(who));
            EXPECT_TRUE(attach.Succeeded()) << who << attach.Output();
        }
        for (const int who : {0, 1}) {
            CPlanner read(logins[who], QStringLiteral("read"), data, QStringLiteral("6"));
            EXPECT_TRUE(read.Succeeded()) << who << read.Output();
        }
        everythingTheGroups();

        if (c.ownGroups) {
            CPlanner restore(logins[0], QStringLiteral("restore"), data, archive);
            EXPECT_TRUE(restore.Succeeded()) << restore.Output();
        } else {
            // The first login's restore killed with bodies placed, one in
            // flight; the second login's start clears them, and its
            // restore runs.
            const QString meetingFolder = Place(QStringLiteral("killed-%1").arg(n));
            ASSERT_TRUE(QDir().mkpath(meetingFolder));
            ::chmod(QFile::encodeName(meetingFolder).constData(), 0777);
            CPlanner killed(logins[0], QStringLiteral("restore"), data, archive, QStringLiteral("kill 4"), meetingFolder);
            ASSERT_TRUE(killed.Killed()) << killed.Output();
            for (const QString& name : QDir(meetingFolder).entryList({QStringLiteral("root-*")}, QDir::Files)) {
                const QString root = QString::fromUtf8(FileBytes(meetingFolder + u'/' + name));
                if (root.startsWith(QStringLiteral("/tmp/trellane-test-")))
                    QDir(root).removeRecursively();
            }
            EXPECT_EQ(OwnerOf(list), (Owner{group, 0660}));
            CPlanner restore(logins[1], QStringLiteral("restore"), data, archive);
            EXPECT_TRUE(restore.Succeeded()) << restore.Output();
            EXPECT_FALSE(QFileInfo::exists(list));
        }
        EXPECT_EQ(Unnamed(data, attachments), QStringList());
        EXPECT_EQ(FilesIn(attachments).size(), 12);
        everythingTheGroups();
    }
}

// Two data folders whose attachments go to one folder: a planner starting
// on one, with a killed restore's list to clear, while a restore into the
// other is writing a body into the shared folder. The start removes what
// its own list names and nothing of the other's; the restore completes.
TEST_F(SharedFolder, AStartClearsOnlyWhatItsOwnListNames)
{
    const QString archive = Archive(3);
    const QString attachments = Place(QStringLiteral("attachments/"));
    ASSERT_TRUE(QDir().mkpath(attachments));
    const QString restoring = DataFolder(QStringLiteral("restoring"), attachments);
    const QString starting = DataFolder(QStringLiteral("starting"), attachments);
    // The starting planner's killed restore left a file it had placed.
    const QString orphan = attachments + QStringLiteral("orphan.bin");
    ASSERT_TRUE(WriteBytes(orphan, "placed, never committed"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(orphan).constData(), &st), 0);
    ASSERT_TRUE(WriteBytes(starting + QStringLiteral("KVERestore.placed"),
                           QByteArray::number(quint64(st.st_ino)) + '\t' + orphan.toUtf8() + '\n'));

    const QString meetingFolder = Place(QStringLiteral("meetingFolder"));
    ASSERT_TRUE(QDir().mkpath(meetingFolder));
    CPlanner restore(Login{0, 0, 0, 022}, QStringLiteral("restore"), restoring, archive, QStringLiteral("pause 2"),
                     meetingFolder);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(meetingFolder + QStringLiteral("/paused")) && waited.elapsed() < 60000
           && restore.Process().state() != QProcess::NotRunning)
        QThread::msleep(5);
    ASSERT_TRUE(QFileInfo::exists(meetingFolder + QStringLiteral("/paused"))) << restore.Output();
    {
        CTrellaneDoc start(starting + QStringLiteral("KVEData.vdb"), starting + QStringLiteral("KVEFile.vdb"));
    }
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_FALSE(QFileInfo::exists(starting + QStringLiteral("KVERestore.placed")));
    ASSERT_TRUE(WriteBytes(meetingFolder + QStringLiteral("/go"), "go"));
    EXPECT_TRUE(restore.Succeeded()) << restore.Output();
    EXPECT_EQ(Unnamed(restoring, attachments), QStringList());
    EXPECT_EQ(FilesIn(attachments).size(), 3);
}
