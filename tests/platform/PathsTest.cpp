/*
 * These tests check the program's path helpers. The data folder comes from XDG_DATA_HOME, or from
 * ~/.local/share when that is unset or relative, is read again at each call, and is created with
 * mode 0700. The registry store path comes from XDG_CONFIG_HOME. The per-process private temp
 * folder is made again when removed. A sweep removes only temp folders left by killed runs, and
 * ForEachLine reads a descriptor line by line. ScopedEnv changes one environment variable for a
 * block, and Mode reads permission bits for the checks.
 */
#include "platform/Paths.h"

#include "support/FifoGuard.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets (or unsets) an environment variable for one test.
class ScopedEnv
{
public:
    // The old value is saved before any change, so the destructor can put it back. A null value
    // unsets the variable.
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // The variable is restored to its saved value, or unset if it had none, so later tests see the
    // environment as it was.
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept. Every caller passes a string literal as the name.
    const char* m_name;
    // Empty means the variable was unset, which is different from set to an empty string.
    std::optional<std::string> m_old;
};

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type,
// so a folder compares equal to 0700. When stat fails, the zeroed struct gives 0.
mode_t Mode(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

} // namespace

TEST(Paths, DataFolderFollowsXdgDataHomeAtEachCall)
{
    const QString root = testsupport::PrivateRoot();
    const QString x = root + QStringLiteral("/xdg-x");
    {
        ScopedEnv env("XDG_DATA_HOME", x.toLocal8Bit().constData());
        // The path ends in a slash, so callers can append a file name directly.
        EXPECT_EQ(GetDataFolder(), x + QStringLiteral("/TolvaranPlanner/"));
        EXPECT_EQ(Mode(GetDataFolder()), mode_t(0700));
    }
    {
        ScopedEnv env("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(GetDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/TolvaranPlanner/"));
        EXPECT_TRUE(QFileInfo(GetDataFolder()).isDir());
        EXPECT_EQ(Mode(GetDataFolder()), mode_t(0700));
    }
    {
        // A relative value is not a base folder.
        ScopedEnv env("XDG_DATA_HOME", "relative/folder");
        // A relative XDG_DATA_HOME is ignored in the same way as an unset one.
        EXPECT_EQ(GetDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/TolvaranPlanner/"));
    }
}

TEST(Paths, RegistryStoreUnderXdgConfigHome)
{
    {
        ScopedEnv env("XDG_CONFIG_HOME", "/some/where");
        EXPECT_EQ(GetRegistryStorePath(), QStringLiteral("/some/where/DUNMARROW/registry.ini"));
    }
    ScopedEnv env("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(GetRegistryStorePath(), QDir::homePath() + QStringLiteral("/.config/DUNMARROW/registry.ini"));
}

TEST(Paths, PrivateTempFolderIsPerProcessAndPrivate)
{
    // Repeated calls in one process give the same folder.
    const QString folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith(u'/'));
    EXPECT_TRUE(folder.startsWith(QDir::tempPath() + u'/'));
    EXPECT_EQ(Mode(folder), mode_t(0700));
    EXPECT_EQ(GetPrivateTempFolder(), folder);

    // Removed behind the program's back: made again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString again = GetPrivateTempFolder();
    EXPECT_TRUE(QFileInfo(again).isDir());
    EXPECT_EQ(Mode(again), mode_t(0700));
}

// True only if the file opens and every byte is written.
static bool WriteBytesTo(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(Paths, FoldersThatKilledRunsLeftAreRemovedOnlyWhenSurelyStale)
{
    const QString own = GetPrivateTempFolder();
    ASSERT_FALSE(own.isEmpty());
    const QString temp = QDir::tempPath() + u'/';
    int held = -1;
    // marker means a .in-use file inside the folder. lockedByARunningProcess means this test holds
    // an flock on that marker during the sweep. removed is what the sweep must do.
    struct Case {
        const char* name;
        mode_t mode;
        bool marker;
        bool lockedByARunningProcess;
        bool removed;
    } cases[] = {
        {"trellane-Stale1", 0700, true, false, true},
        {"trellane-InUse1", 0700, true, true, false},
        {"trellane-NoMark", 0700, false, false, false}, // kept on purpose, or not ours
        {"trellane-Opened", 0755, true, false, false},
        {"elsewhere-Stale", 0700, true, false, false},
        // Names this program never makes: another case, another length.
        {"TRELLANE-UPPER1", 0700, true, false, false},
        {"Trellane-Stale2", 0700, true, false, false},
        {"trellane-Stale12", 0700, true, false, false},
    };
    for (const Case& c : cases) {
        const QByteArray path = QFile::encodeName(temp + QLatin1StringView(c.name));
        // chmod after mkdir sets the exact mode, because the umask can clear bits passed to mkdir.
        ASSERT_EQ(::mkdir(path.constData(), c.mode), 0) << c.name;
        ::chmod(path.constData(), c.mode);
        // Every case folder holds a file, so emptiness cannot decide; only the name, mode and
        // marker rules do.
        ASSERT_TRUE(WriteBytesTo(temp + QLatin1StringView(c.name) + QStringLiteral("/KVEBack.bvdb"), "deciphered"));
        if (c.marker) {
            const int fd = ::open((path + "/.in-use").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            if (c.lockedByARunningProcess) {
                // LOCK_NB makes the lock attempt fail at once instead of blocking. The descriptor
                // stays open so the lock lasts through the sweep.
                ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
                held = fd;
            } else {
                ::close(fd);
            }
        }
    }
    // A FIFO where the marker should be: the sweep must not wait on it.
    const QString fifoFolder = temp + QStringLiteral("trellane-Fifo01");
    ASSERT_EQ(::mkdir(QFile::encodeName(fifoFolder).constData(), 0700), 0);
    CFifoGuard fifo(fifoFolder + QStringLiteral("/.in-use"));
    ASSERT_TRUE(fifo.Made());
    // Empty and without a marker: left by a process killed as it made the
    // folder. Only an empty one of ours goes.
    const QString emptyFolder = temp + QStringLiteral("trellane-Empty1");
    const QString emptyOpen = temp + QStringLiteral("trellane-Empty2");
    ASSERT_EQ(::mkdir(QFile::encodeName(emptyFolder).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(emptyOpen).constData(), 0700), 0);
    ::chmod(QFile::encodeName(emptyOpen).constData(), 0755);
    // One sweep handles every case, the FIFO folder and both empty folders together.
    RemoveStalePrivateTempFolders();
    EXPECT_FALSE(QFileInfo::exists(emptyFolder));
    // The empty folder with mode 0755 is kept, because only a private empty folder counts as one
    // of this program's.
    EXPECT_TRUE(QFileInfo(emptyOpen).isDir());
    QDir(emptyOpen).removeRecursively();
    // The guard must report that it never had to unblock the FIFO, so the sweep did not stall on
    // opening it.
    EXPECT_FALSE(fifo.HadToUnblock());
    EXPECT_TRUE(QFileInfo(fifoFolder).isDir());
    QDir(fifoFolder).removeRecursively();
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(temp + QLatin1StringView(c.name)), !c.removed) << c.name;
    // The process's own private folder survives the sweep.
    EXPECT_TRUE(QFileInfo(own).isDir());
    ::close(held);
    for (const Case& c : cases)
        QDir(temp + QLatin1StringView(c.name)).removeRecursively();
}

// Lines come whole however the pieces of the read cut them: at a piece's
// end, longer than a piece, the last one without its break.
TEST(Paths, EveryLineOfAFileComesWholeFromWhereItStands)
{
    // 1 << 20 bytes, the length of one piece of the read according to the test's comment.
    const QByteArray piece(1 << 20, 'x'); // a line as long as a piece
    struct Case
    {
        const char* label;
        QByteArray text;
        qsizetype from; // where the file stands when the read starts
        QList<QByteArray> lines;
    };
    // Cases: an empty file gives no lines. A last line without a break still comes. Empty lines
    // come as empty. Reading starts at the descriptor's current offset: 5 skips past skip and its
    // newline. Then come breaks at and one byte past a piece's end, and a line spanning two
    // pieces.
    const Case cases[] = {
        {"empty", {}, 0, {}},
        {"no break at the end", "a\nbb\nccc", 0, {"a", "bb", "ccc"}},
        {"empty lines", "\n\na\n", 0, {"", "", "a"}},
        {"from the middle", "skip\nkept\n", 5, {"kept"}},
        {"a break at a piece's end", piece.first(piece.size() - 1) + "\nnext\n", 0,
         {piece.first(piece.size() - 1), "next"}},
        {"a line over two pieces", "a\n" + piece + piece + "\nb", 0, {"a", piece + piece, "b"}},
        {"a line ending one byte past a piece", piece + "\n", 0, {piece}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = testsupport::PrivateRoot() + QStringLiteral("/lines");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.text), c.text.size());
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // ForEachLine must start from this offset, not from the start of the file.
        ASSERT_EQ(::lseek(fd, c.from, SEEK_SET), c.from);
        QList<QByteArray> lines;
        // True means the whole file was read. Each line arrives without its newline.
        EXPECT_TRUE(ForEachLine(fd, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); }));
        ::close(fd);
        // Sizes are compared first, so a missing or extra line is reported clearly.
        EXPECT_EQ(lines.size(), c.lines.size());
        EXPECT_TRUE(lines == c.lines);
    }
    // A descriptor that cannot be read.
    EXPECT_FALSE(ForEachLine(-1, [](QByteArrayView) {}));
}
