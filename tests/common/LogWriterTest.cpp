#include "common/LogWriter.h"
#include "platform/DataFolderLock.h"
#include "platform/FakeClock.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include "FileTestUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace filetest;

namespace {

class LogWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = FreshFolder(QStringLiteral("log"));
        m_path = m_folder + QStringLiteral("TolvaranPlannerForMobile.log");
        CClock::Install(&m_clock);
    }
    void TearDown() override { CClock::Install(nullptr); }

    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = ReadAll(m_path).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    CFakeClock m_clock{COleDateTime(2025, 3, 7, 14, 5, 9)};
    QString m_folder;
    QString m_path;
};

// The lines of a log of exactly size bytes, made of numbered 1000-byte lines.
QByteArray BigLog(int size)
{
    QByteArray log;
    for (int i = 0; log.size() < size; ++i) {
        QByteArray line = QByteArray::number(i).rightJustified(6, '0') + ' ';
        line += QByteArray(std::min(1000, size - int(log.size())) - line.size() - 2, 'x');
        log += line + "\r\n";
    }
    return log;
}

// This process's stderr goes to the file at path while it lives.
class StderrToFile
{
public:
    explicit StderrToFile(const QString& path)
        : m_saved(::dup(STDERR_FILENO))
    {
        const int err = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(err, 0);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
    }
    ~StderrToFile()
    {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

} // namespace

TEST_F(LogWriterTest, LineFormatPerLevel)
{
    CLogWriter log(m_folder);
    log.Log("CTrellaneDoc::InItDB", 120, 1, "text");
    log.Log("F", 1, 0, "debug is dropped %d", 1);
    log.Log("F", 2, 2, "w %d %s %.2f", 7, "s", 1.5);
    log.Log("F", 3, 3, "e");
    log.Log("F", 4, 4, "f");
    log.Log("F", 5, 5, "no prefix");
    log.LogW("F", 6, 1, QStringLiteral("한글 100%d\r\nsecond"));
    log.LogException("CQDDatabase::Open", 7, std::runtime_error(std::string(300, 'm')));
    log.LogComError("CQDDatabase::Execute", 8, QStringLiteral("m"), QStringLiteral("d"), QStringLiteral("s"));
    const QByteArray stamp = "[25/03/07 14:05:09] ";
    EXPECT_EQ(ReadAll(m_path), stamp + "Info    : CTrellaneDoc::InItDB(120) - text\r\n"
                                   + stamp + "Warning : F(2) - w 7 s 1.50\r\n"
                                   + stamp + "Error   : F(3) - e\r\n"
                                   + stamp + "Fatal   : F(4) - f\r\n"
                                   + stamp + "F(5) - no prefix\r\n"
                                   + stamp + "Info    : F(6) - " + QStringLiteral("한글 100%d  second").toUtf8() + "\r\n"
                                   + stamp + "Error   : CQDDatabase::Open(7) - Msg [" + QByteArray(300, 'm') + "]\r\n"
                                   + stamp + "Error   : CQDDatabase::Execute(8) - Msg [m]\r\n"
                                   + stamp + "Error   : CQDDatabase::Execute(8) - Description [d]\r\n"
                                   + stamp + "Error   : CQDDatabase::Execute(8) - Source [s]\r\n");
    EXPECT_EQ(Mode(m_path), 0600);
}

TEST_F(LogWriterTest, LongTextIsCutAtACharacterBoundary)
{
    CLogWriter log(m_folder);
    // 5,000 bytes: one ASCII byte, then three-byte characters, so a cut at a
    // fixed byte count would split a character.
    const QByteArray message = "a" + QStringLiteral("가").repeated(1666).toUtf8() + "b";
    ASSERT_EQ(message.size(), 5000);
    log.Log("F", 1, 1, "%s", message.constData());
    log.LogW("F", 2, 1, QString::fromUtf8(message));
    const QList<QByteArray> lines = Lines();
    ASSERT_EQ(lines.size(), 2);
    for (const QByteArray& line : lines) {
        EXPECT_LE(line.size() + 1, qsizetype(CLogWriter::kLineBytes));
        EXPECT_GT(line.size() + 1, qsizetype(CLogWriter::kLineBytes) - 3);
        EXPECT_TRUE(line.endsWith('\r'));
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(line);
        EXPECT_FALSE(decoder.hasError());
        EXPECT_TRUE(text.endsWith(QStringLiteral("가\r")));
    }
}

TEST_F(LogWriterTest, TrimAtConstructionKeepsWholeLines)
{
    for (const int size : {1048576, 1048575}) {
        const QByteArray before = BigLog(size);
        ASSERT_EQ(before.size(), size);
        ASSERT_TRUE(WriteAll(m_path, before));
        CLogWriter log(m_folder);
        // The first 210 lines add up to 210,000 >= 209,715 bytes.
        EXPECT_EQ(ReadAll(m_path), size == 1048576 ? before.mid(210000) : before) << size;
        EXPECT_TRUE(ReadAll(m_path).startsWith(size == 1048576 ? "000210 " : "000000 "));
        EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("TolvaranPlannerForMobile.temp")));
    }
}

TEST_F(LogWriterTest, FailedTrimLeavesTheLogAsItWas)
{
    const QByteArray before = BigLog(1048576);
    ASSERT_TRUE(WriteAll(m_path, before));
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("TolvaranPlannerForMobile.temp")));
    CLogWriter log(m_folder);
    EXPECT_EQ(ReadAll(m_path), before);
    log.Log("F", 1, 1, "after");
    EXPECT_TRUE(ReadAll(m_path).endsWith("Info    : F(1) - after\r\n"));
}

TEST_F(LogWriterTest, UnwritableLinesAreQueuedAndWrittenInOrder)
{
    CLogWriter log(m_folder);
    ASSERT_TRUE(QDir().mkpath(m_path));
    for (int i = 1; i <= 3; ++i)
        log.Log("F", i, 1, "line %d", i);
    EXPECT_EQ(log.GetPendingCount(), 3u);
    ASSERT_TRUE(QDir(m_path).removeRecursively());
    log.Log("F", 4, 1, "line %d", 4);
    EXPECT_EQ(log.GetPendingCount(), 0u);
    const QList<QByteArray> lines = Lines();
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].endsWith("line " + QByteArray::number(i + 1) + "\r")) << lines[i].constData();
}

TEST_F(LogWriterTest, ThreadsAndProcessesWriteWholeLines)
{
    CClock::Install(nullptr); // the writers use the real clock
    {
        CLogWriter log(m_folder);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < 500; ++i)
                    log.Log("CTestWriter::Run", 1, 1, "T%d %d", t, i);
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    ASSERT_TRUE(RunWritersAtOnce({{"log", m_folder, "A", "5000"}, {"log", m_folder, "B", "5000"}}));

    static const QRegularExpression pattern(
        QStringLiteral("^\\[\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Info    : CTestWriter::Run\\(\\d+\\) - (\\w+) (\\d+)\r$"));
    QMap<QString, int> counts;
    QMap<QString, int> next;
    for (const QByteArray& line : Lines()) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
        ASSERT_TRUE(match.hasMatch()) << line.constData();
        const QString tag = match.captured(1);
        // Each writer's own lines stay in its order.
        EXPECT_EQ(match.captured(2).toInt(), next[tag]++) << line.constData();
        ++counts[tag];
    }
    EXPECT_EQ(counts.value(QStringLiteral("A")), 5000);
    EXPECT_EQ(counts.value(QStringLiteral("B")), 5000);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(counts.value(QStringLiteral("T%1").arg(t)), 500);
}

TEST_F(LogWriterTest, ProgramLogLivesInTheDataFolder)
{
    EXPECT_EQ(theLog.GetPath(), GetDataFolder() + QStringLiteral("TolvaranPlannerForMobile.log"));
    theLog.Log("LogWriterTest::Program", __LINE__, 1, "hello");
    EXPECT_TRUE(ReadAll(theLog.GetPath()).endsWith("- hello\r\n"));
    EXPECT_EQ(Mode(theLog.GetPath()), 0600);
}

TEST_F(LogWriterTest, HeldLinesWaitForTheClaimThenGoToTheLogOrToStderr)
{
    const QString errPath = FreshFolder(QStringLiteral("log-stderr")) + QStringLiteral("stderr");
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile);
        const QByteArray before = BigLog(1048576);
        ASSERT_TRUE(WriteAll(m_path, before));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        const ino_t inode = st.st_ino;
        {
            StderrToFile err(errPath);
            CLogWriter log(m_folder, CLogWriter::kSizeLimit, CLogWriter::kTrimBytes, true);
            log.Log("F", 1, 1, "first");
            log.Log("F", 2, 3, "second");
            // Not a byte written, not even the trim.
            EXPECT_EQ(ReadAll(m_path), before);
            EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("TolvaranPlannerForMobile.temp")));
            log.ReleaseLines(toFile);
            log.Log("F", 3, 1, "third");
        }
        const QByteArray lines = "Info    : F(1) - first\r\n"
                                 "[25/03/07 14:05:09] Error   : F(2) - second\r\n"
                                 "[25/03/07 14:05:09] Info    : F(3) - third\r\n";
        if (toFile) {
            EXPECT_TRUE(ReadAll(m_path).startsWith(before.mid(210000)));
            EXPECT_TRUE(ReadAll(m_path).endsWith(lines));
            EXPECT_TRUE(ReadAll(errPath).isEmpty());
        } else {
            EXPECT_EQ(ReadAll(m_path), before);
            ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &st), 0);
            EXPECT_EQ(st.st_ino, inode);
            EXPECT_TRUE(ReadAll(errPath).endsWith(lines));
        }
    }
}

// A data folder that two logins of one group share (the group may write
// it): the log is made, and stays after a trim, one the group can write,
// whatever the umask. A private folder keeps a private log.
TEST_F(LogWriterTest, TheLogOfAFolderAGroupSharesIsTheGroupsToWrite)
{
    const mode_t umaskBefore = ::umask(077);
    for (const mode_t folderMode : {02770u, 0700u}) {
        SCOPED_TRACE(folderMode);
        QFile::remove(m_path);
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), folderMode), 0);
        const mode_t logMode = folderMode == 0700 ? 0600 : 0660;
        {
            CLogWriter log(m_folder);
            log.Log("F", 1, 1, "made");
        }
        EXPECT_EQ(Mode(m_path), logMode);
        ASSERT_TRUE(WriteAll(m_path, BigLog(1048576)));
        CLogWriter trimmed(m_folder);
        EXPECT_LT(QFileInfo(m_path).size(), 1048576);
        EXPECT_EQ(Mode(m_path), logMode);
    }
    ::umask(umaskBefore);
}

TEST_F(LogWriterTest, ALogThatCannotBeWrittenSaysSoOnceOnStderr)
{
    const QString errPath = FreshFolder(QStringLiteral("log-stderr")) + QStringLiteral("stderr");
    {
        StderrToFile err(errPath);
        CLogWriter log(m_folder);
        ASSERT_TRUE(QDir().mkpath(m_path));
        for (int i = 1; i <= 3; ++i)
            log.Log("F", i, 1, "line %d", i);
        ASSERT_TRUE(QDir(m_path).removeRecursively());
        log.Log("F", 4, 1, "line %d", 4);
    }
    const QByteArray said = ReadAll(errPath);
    EXPECT_EQ(said.count("cannot be written"), 1) << said.constData();
    EXPECT_TRUE(said.contains(QFile::encodeName(m_path))) << said.constData();
    EXPECT_EQ(Lines().size(), 4);
}

// The data folder renamed aside while the program runs, and a new folder
// made at its path (where another planner may log): the lines of this
// process follow the folder its claim holds, and none goes into the new
// folder's log. Where the held folder is gone, they wait in memory.
TEST_F(LogWriterTest, TheLogFollowsTheFolderThisProcessHolds)
{
    const struct {
        const char* name;
        bool anotherLogThere; // the new folder holds a log of its own
        bool heldFolderRemoved;
    } cases[] = {
        {"a new folder with another planner's log", true, false},
        {"an empty new folder", false, false},
        {"the held folder removed", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = FreshFolder(QStringLiteral("log-moved"));
        const QString aside = QDir::cleanPath(folder) + QStringLiteral(".aside/");
        QDir(aside).removeRecursively();
        const QString name = QStringLiteral("TolvaranPlannerForMobile.log");
        CDataFolderLock& claim = CDataFolderLock::Process();
        ASSERT_EQ(claim.Hold({folder}), CDataFolderLock::Held);
        const auto release = qScopeGuard([&claim] { claim.Release(); });
        CLogWriter log(folder);
        log.Log("F", 1, 1, "before the move");
        ASSERT_TRUE(QDir().rename(folder, aside));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.anotherLogThere) {
            ASSERT_TRUE(WriteAll(folder + name, "another planner's line\r\n"));
        }
        if (c.heldFolderRemoved) {
            ASSERT_TRUE(QDir(aside).removeRecursively());
        }
        log.Log("F", 2, 1, "after the move");
        if (c.anotherLogThere)
            EXPECT_EQ(ReadAll(folder + name), QByteArray("another planner's line\r\n"));
        else
            EXPECT_FALSE(QFileInfo::exists(folder + name));
        if (c.heldFolderRemoved) {
            EXPECT_EQ(log.GetPendingCount(), 1u);
            continue;
        }
        const QByteArray moved = ReadAll(aside + name);
        EXPECT_TRUE(moved.contains("before the move") && moved.contains("after the move")) << moved.constData();
        EXPECT_EQ(log.GetPendingCount(), 0u);
    }
}

// Another login of a folder shared through its group puts a link at the
// log's name, to a private file of this user's elsewhere (a symbolic link,
// or a hard link on the same file system): no line goes into that file, and
// a trim due reads nothing from it into the folder. The file stays as it
// was, in content and mode.
TEST_F(LogWriterTest, ALinkPlantedAtTheLogsNameIsNeverFollowed)
{
    const QString privateFile = FreshFolder(QStringLiteral("log-elsewhere")) + QStringLiteral("private");
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 02770), 0);
    const QString errPath = FreshFolder(QStringLiteral("log-link-stderr")) + QStringLiteral("stderr");
    const auto inodeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    for (const bool hardLink : {false, true}) {
        for (const bool trimDue : {false, true}) {
            SCOPED_TRACE(hardLink ? "a hard link" : "a symbolic link");
            SCOPED_TRACE(trimDue ? "a trim due" : "a line written");
            const QByteArray text = trimDue ? BigLog(1048576) : QByteArray("private text\r\n");
            QFile::remove(privateFile);
            ASSERT_TRUE(WriteAll(privateFile, text));
            ASSERT_EQ(::chmod(QFile::encodeName(privateFile).constData(), 0600), 0);
            QFile::remove(m_path);
            const QByteArray from = QFile::encodeName(privateFile);
            ASSERT_EQ(hardLink ? ::link(from.constData(), QFile::encodeName(m_path).constData())
                               : ::symlink(from.constData(), QFile::encodeName(m_path).constData()),
                      0);
            {
                StderrToFile err(errPath);
                CLogWriter log(m_folder);
                log.Log("F", 1, 1, "a line");
            }
            EXPECT_EQ(ReadAll(privateFile), text);
            EXPECT_EQ(Mode(privateFile), 0600);
            // Nothing of it in the folder but the planted name itself.
            const QByteArray part = text.mid(text.size() / 2, 60);
            for (const QString& name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (!QFileInfo(m_folder + name).isSymLink() && inodeOf(m_folder + name) != inodeOf(privateFile)) {
                    EXPECT_FALSE(ReadAll(m_folder + name).contains(part)) << name.toStdString();
                }
            }
        }
    }
}

// A data folder on an overlay file system (a live session's home, a
// container), whose layers lie on different devices: the overlay gives its
// folders a device of its own and each file its layer's. The log is made,
// appended to and trimmed there as in any other folder. The overlay is
// mounted only in a mount namespace of the test's own (the ctest entry
// common_overlay_log runs this case there).
TEST_F(LogWriterTest, InItsOwnMountNamespaceTheLogOnAnOverlayIsWritten)
{
    if (!testsupport::InOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own (ctest entry common_overlay_log)";
    const QString root = FreshFolder(QStringLiteral("log-overlay"));
    for (const char* name : {"lower", "upper", "work", "merged"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1String(name)));
    const QByteArray lower = QFile::encodeName(root + QStringLiteral("lower"));
    const QByteArray merged = QFile::encodeName(root + QStringLiteral("merged"));
    // Unmounted, the top first, however the case ends.
    std::vector<QByteArray> mounted;
    const auto unmount = qScopeGuard([&mounted] {
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    });
    // The lower layer on a file system of its own, so the layers' devices differ.
    ASSERT_EQ(::mount("tmpfs", lower.constData(), "tmpfs", 0, "size=16m"), 0) << std::strerror(errno);
    mounted.push_back(lower);
    const QString folderInLower = root + QStringLiteral("lower/TolvaranPlanner/");
    ASSERT_TRUE(QDir().mkpath(folderInLower));
    const QByteArray before = BigLog(1048576);
    ASSERT_TRUE(WriteAll(folderInLower + QStringLiteral("TolvaranPlannerForMobile.log"), before));
    const QByteArray options = "lowerdir=" + lower + ",upperdir=" + QFile::encodeName(root + QStringLiteral("upper"))
                               + ",workdir=" + QFile::encodeName(root + QStringLiteral("work"));
    if (::mount("overlay", merged.constData(), "overlay", 0, options.constData()) != 0)
        GTEST_SKIP() << "the kernel refuses an overlay mount here: " << std::strerror(errno);
    mounted.push_back(merged);

    // A log from the lower layer, due a trim; then a log made on the overlay.
    const QString folder = root + QStringLiteral("merged/TolvaranPlanner/");
    const QString path = folder + QStringLiteral("TolvaranPlannerForMobile.log");
    struct stat dir {};
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &dir), 0);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    ASSERT_NE(dir.st_dev, file.st_dev) << "the overlay gives its files their own layer's device";
    const QString errPath = FreshFolder(QStringLiteral("log-overlay-stderr")) + QStringLiteral("stderr");
    {
        StderrToFile err(errPath);
        CLogWriter log(folder);
        log.Log("F", 1, 1, "after the trim");
        EXPECT_EQ(log.GetPendingCount(), 0u);
    }
    const QByteArray stamp = "[25/03/07 14:05:09] ";
    EXPECT_EQ(ReadAll(path), before.mid(210000) + stamp + "Info    : F(1) - after the trim\r\n");
    ASSERT_TRUE(QFile::remove(path));
    {
        StderrToFile err(errPath);
        CLogWriter log(folder);
        log.Log("F", 2, 1, "made here");
        log.Log("F", 3, 1, "appended");
        EXPECT_EQ(log.GetPendingCount(), 0u);
    }
    EXPECT_EQ(ReadAll(path), stamp + "Info    : F(2) - made here\r\n" + stamp + "Info    : F(3) - appended\r\n");
    EXPECT_EQ(ReadAll(errPath), QByteArray());
}

// The log holds record text: in a folder its group may write, it is never
// more open than the data file beside it, made or trimmed.
TEST_F(LogWriterTest, TheLogIsNoMoreOpenThanTheDataFileBesideIt)
{
    const mode_t umaskBefore = ::umask(002);
    const auto restore = qScopeGuard([&] { ::umask(umaskBefore); });
    const QString data = m_folder + QStringLiteral("KVEData.vdb");
    const struct {
        int dataMode; // -1: no data file
        int logMode;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0660, 0660}, {-1, 0660}};
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 02775), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataMode);
        QFile::remove(m_path);
        QFile::remove(data);
        if (c.dataMode >= 0) {
            ASSERT_TRUE(WriteAll(data, "data"));
            ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), mode_t(c.dataMode)), 0);
        }
        {
            CLogWriter log(m_folder);
            log.Log("F", 1, 1, "made");
        }
        EXPECT_EQ(Mode(m_path), c.logMode);
        ASSERT_TRUE(WriteAll(m_path, BigLog(1048576)));
        ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0664), 0);
        CLogWriter trimmed(m_folder);
        EXPECT_LT(QFileInfo(m_path).size(), 1048576);
        EXPECT_EQ(Mode(m_path), c.logMode);
    }
}
