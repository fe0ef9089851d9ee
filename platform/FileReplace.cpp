/*
 * Replaces a file whole: the bytes go to a new hidden file beside the target, which is synced and
 * closed, then renamed over the target. Readers therefore see either the old content or the new.
 * Each failure is stored as a CWriteFault in the caller's out parameter and in a per-thread slot,
 * which LastWriteFault reads and ClearWriteFault resets. Tests use FailStep to make one named step
 * fail with a chosen errno.
 */
#include "platform/FileReplace.h"

#include "platform/Ids.h"
#include "platform/StringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// This holds the last failure on the current thread; a later success does not clear it.
thread_local CWriteFault t_lastFault;

// A step of -1 matches no step, and an error of 0 turns injection off.
std::atomic<int> g_failStep{-1};
std::atomic<int> g_failError{0};

// The error a test asks the step to fail with, or 0.
int InjectedError(filereplace_test::Step step)
{
    const int error = g_failError.load();
    return error != 0 && g_failStep.load() == int(step) ? error : 0;
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    if (const int error = InjectedError(filereplace_test::Step::Write)) {
        // As a disk that fills part way: some bytes go out first.
        WriteAllToFd(fd, data, size / 2);
        errno = error;
        return false;
    }
    if (const int error = WriteAllToFd(fd, data, size)) {
        errno = error;
        return false;
    }
    return true;
}

// A zero error is stored as EIO, so a recorded fault always has a non-zero code. The function
// always returns false, so callers can return its result directly.
bool Fail(const QString& path, int error, CWriteFault* fault)
{
    t_lastFault = CWriteFault{error != 0 ? error : EIO, path};
    if (fault)
        *fault = t_lastFault;
    return false;
}

} // namespace

// Returns 0 on success or the errno of the write that failed. A short write carries on from where
// it stopped, and an interrupted call is tried again.
int WriteAllToFd(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Nothing written and no error: the file takes no more.
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

bool CWriteFault::IsFull() const
{
    return error == ENOSPC || error == EDQUOT;
}

QString CWriteFault::UserText() const
{
    if (IsFull())
        return StringTableText(IDS_19082).arg(QFileInfo(path).absolutePath());
    return StringTableText(IDS_19083).arg(path);
}

QString CWriteFault::LogText() const
{
    char buffer[256] = {};
    const char* message = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(message) + QStringLiteral(" [") + path + u']';
}

CWriteFault LastWriteFault()
{
    return t_lastFault;
}

void ClearWriteFault()
{
    t_lastFault = CWriteFault();
}

bool ReplaceFileWhole(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode, CWriteFault* fault)
{
    QString target = path;
    struct stat st {};
    // A symbolic link at path is kept, and the file it points to is replaced. The temporary file
    // is made in the target's folder, so the rename stays on one file system.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const QString linked = QFileInfo(path).symLinkTarget();
        if (!linked.isEmpty())
            target = linked;
    }
    const QByteArray native = QFile::encodeName(target);
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    // The temporary file's name starts with a dot and is made exclusively:
    // whatever is found at it is somebody else's and is never written through.
    QByteArray temp;
    int fd = -1;
    // Up to 16 random names are tried, but only while the name is already taken; any other open
    // error ends the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/." + QFile::encodeName(info.fileName()) + '.'
               + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        // With an explicit mode the file starts out as 0600, and fchmod sets the wanted mode
        // before any bytes are written.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Fail(target, errno, fault);

    const auto failAfterOpen = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return Fail(target, error, fault);
    };
    struct stat old {};
    const bool existed = ::stat(native.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // An explicit mode wins. Otherwise an existing regular file's permission bits are kept;
    // otherwise the mode the file was created with stands.
    const std::optional<mode_t> wanted = mode ? mode : existed ? std::optional<mode_t>(old.st_mode & 07777) : std::nullopt;
    if (wanted && ::fchmod(fd, *wanted) != 0)
        return failAfterOpen(errno);
    if (!WriteAll(fd, bytes.constData(), bytes.size()))
        return failAfterOpen(errno);
    if (const int error = InjectedError(filereplace_test::Step::Sync))
        return failAfterOpen(error);
    // The content reaches the disk before the rename makes it visible under the target's name.
    if (::fsync(fd) != 0)
        return failAfterOpen(errno);
    const int closeError = InjectedError(filereplace_test::Step::Close);
    // fd is reset so that failAfterOpen does not close it a second time. An error reported by
    // close counts as a failed write.
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || closeError != 0)
        return failAfterOpen(closeError != 0 ? closeError : errno);
    if (const int error = InjectedError(filereplace_test::Step::Rename))
        return failAfterOpen(error);
    if (::rename(temp.constData(), native.constData()) != 0)
        return failAfterOpen(errno);
    // The new name must survive a crash too; the file is in place whatever
    // this answers.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool FolderDiskIsFull(const QString& folder)
{
    struct statvfs fs {};
    // The disk counts as full when the file system reports a size but no blocks free to
    // unprivileged users. A failing statvfs answers false.
    return ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_blocks > 0 && fs.f_bavail == 0;
}

namespace filereplace_test {

void FailStep(Step step, int error)
{
    g_failStep = int(step);
    g_failError = error;
}

} // namespace filereplace_test
