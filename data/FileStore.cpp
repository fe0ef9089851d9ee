/*
 * Creates files without replacing or following existing entries: each file is opened with O_EXCL
 * and O_NOFOLLOW, and renames use RENAME_NOREPLACE or a hard link. CreateUnique drives the three
 * unique-file writers: it picks names through CFolderNames and fills the file through a writer
 * callback. With an announce listener, it writes the body under a hidden name and links it into
 * place after announcing the name and inode; otherwise it creates the file under its final name.
 * Fill owns the descriptor once the file is opened. The other helpers flush placed files and
 * folders, copy into a fixed path and probe a folder.
 */
#include "data/FileStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/FileReplace.h"
#include "platform/Guid.h"
#include "platform/Paths.h"

namespace {

bool WriteAll(int fd, const char* data, qint64 size)
{
    // The returned error code goes into errno, as a failing system call would leave it.
    if (const int error = WriteAllToFd(fd, data, size)) {
        errno = error;
        return false;
    }
    return true;
}

// Opens a file that did not exist: -1 with errno EEXIST when it did.
int CreateExclusive(const QString& path)
{
    // An existing name fails with EEXIST instead of being truncated, and a symlink at the name is
    // refused. The new file is then passed to GiveFolderFileMode with its folder.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        GiveFolderFileMode(fd, QFileInfo(path).absolutePath());
    return fd;
}

// Fills a freshly created file; the writer returns false on failure.
// flush: on disk before it returns; else only handed to the disk, for the
// caller to flush later (FlushPlacedFile).
template <typename Writer>
bool Fill(int fd, const QString& path, Writer write, bool flush = true)
{
    bool ok = write(fd);
    // With flush, fsync runs whatever the write did. Without it, sync_file_range over 0..0 starts
    // writeback to the end of the file without waiting, and only after a successful write.
    if (flush ? ::fsync(fd) != 0 : ok && ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0)
        ok = false;
    // A failed close also counts as failure, since a delayed write error can surface there.
    if (::close(fd) != 0)
        ok = false;
    // The partial file is removed, so a failure leaves nothing behind.
    if (!ok)
        ::unlink(QFile::encodeName(path).constData());
    return ok;
}

bool CopyInto(int fd, const QString& sourcePath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray buffer;
    while (!source.atEnd()) {
        // The file is read in 1 MiB chunks. An empty read with an error aborts; an empty read at
        // the end writes nothing.
        buffer = source.read(1 << 20);
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        if (!WriteAll(fd, buffer.constData(), buffer.size()))
            return false;
    }
    return source.error() == QFileDevice::NoError;
}

// A hidden name of kPlacingTemplate's form, its six characters random.
QString HiddenName()
{
    static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // chop(6) drops the six template characters and keeps the prefix. The six alphanumerics
    // appended here match what IsPlacingName accepts.
    QString name = QLatin1String(kPlacingTemplate);
    name.chop(6);
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(kCharacters[QRandomGenerator::system()->bounded(int(sizeof kCharacters - 1))]);
    return name;
}

template <typename Writer>
QString CreateUnique(const QString& folder, const QString& fileName, const FileCreated& created, Writer write)
{
    // The name is cut to its base. An unusable name returns "" before anything touches the disk.
    const QString name = SafeBaseName(fileName);
    if (name.isEmpty())
        return QString();
    std::optional<CFolderNames> own;
    // The caller's names are used only when they serve this folder. Otherwise a local set is read
    // from the folder, and it lives for this call only.
    CFolderNames& names = created.names && created.names->Serves(folder) ? *created.names : own.emplace(folder);
    if (!created.announce) {
        // Each free name is tried exclusively. EEXIST means a file appeared after the folder was
        // read, so the name is noted and the next is tried. Any other error gives up.
        for (QString path = names.FirstFree(name); !path.isEmpty(); path = names.FirstFree(name)) {
            const int fd = CreateExclusive(path);
            if (fd >= 0) {
                names.Take(path);
                return Fill(fd, path, write) ? path : QString();
            }
            if (errno != EEXIST)
                return QString();
            names.Take(path);
        }
        return QString();
    }

    // Written whole under a hidden name first; the name it takes is
    // announced with the inode before the file is linked there. The hidden
    // name is the caller's own, or told before the file is made under it,
    // so that no moment leaves a body its caller's list does not name.
    const QString dir = WithSlash(folder);
    int fd = -1;
    QString hiddenPath;
    // Up to 100 tries. The first uses the caller's bodyName when it has one; the others use random
    // hidden names, each reported through writing with inode 0 before the file is made. EEXIST
    // retries with a new name; any other error returns "".
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const bool own = attempt == 0 && !created.bodyName.isEmpty();
        hiddenPath = dir + (own ? created.bodyName : HiddenName());
        if (!own && created.writing)
            created.writing(hiddenPath, 0);
        fd = ::open(QFile::encodeName(hiddenPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0 && errno != EEXIST)
            return QString();
    }
    if (fd < 0)
        return QString();
    const QByteArray hidden = QFile::encodeName(hiddenPath);
    // The inode is taken before the fill so that announce can name it.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        ::unlink(hidden.constData());
        return QString();
    }
    GiveFolderFileMode(fd, folder);
    // Only writeback is started here; the caller flushes later through FlushPlacedFile. On failure
    // Fill has already removed the hidden body.
    if (!Fill(fd, hiddenPath, write, false))
        return QString();
    // Each candidate is announced with the inode before the no-replace rename, so the listener
    // knows the name before the file appears there. EEXIST marks the name taken and tries the
    // next.
    for (QString path = names.FirstFree(name); !path.isEmpty(); path = names.FirstFree(name)) {
        created.announce(path, quint64(st.st_ino));
        if (RenameNoReplace(hiddenPath, path)) {
            names.Take(path);
            return path;
        }
        if (errno != EEXIST)
            break;
        names.Take(path);
    }
    // errno is kept across the unlink, so the caller sees the rename's error.
    const int error = errno;
    ::unlink(hidden.constData());
    errno = error;
    return QString();
}

} // namespace

CFolderNames::CFolderNames(const QString& folder)
    : m_dir(WithSlash(folder))
{
}

bool CFolderNames::Serves(const QString& folder) const
{
    return m_dir == WithSlash(folder);
}

void CFolderNames::Read()
{
    // Read when first asked, once the folder is there. A folder that cannot
    // be read leaves every name to be tried on disk.
    m_read = true;
    DIR* const dir = ::opendir(QFile::encodeName(m_dir).constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        // Names are kept as raw bytes, to compare with QFile::encodeName of each candidate.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            m_taken.insert(name);
    }
    ::closedir(dir);
}

QString CFolderNames::FirstFree(const QString& fileName)
{
    if (!m_read)
        Read();
    // The extension starts at the name's last dot, as MakeUniqueFilePath
    // counts it.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // No dot, or only a leading dot as in ".profile", means no extension. "report.tar.gz" gives
    // stem "report.tar" and extension ".gz", so its candidates are "report.tar(2).gz" and so on.
    const QString stem = dot <= 0 ? fileName : fileName.left(dot);
    const QString extension = dot <= 0 ? QString() : fileName.mid(dot);
    // The counter a name last stopped at is remembered, so later calls skip candidates already
    // known taken. With "a.txt" and "a(2).txt" taken, the result is "a(3).txt" and from becomes 3;
    // after Take the next call moves on to 4.
    int& from = m_from[fileName];
    for (int counter = std::max(from, 1); counter < INT_MAX; ++counter) {
        const QString candidate =
            counter == 1 ? fileName : stem + u'(' + QString::number(counter) + u')' + extension;
        if (!m_taken.contains(QFile::encodeName(candidate))) {
            from = counter;
            return m_dir + candidate;
        }
    }
    // Once every counter is taken, later calls for this name return "" at once.
    from = INT_MAX;
    return QString();
}

void CFolderNames::Take(const QString& path)
{
    // Only the file name after the last "/" is recorded, encoded the same way as the names read
    // from disk.
    m_taken.insert(QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1)));
}

bool RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the file system or kernel lacks the flag. Any other error, such as
    // EEXIST, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails on an existing
    // target just the same.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

QString SafeBaseName(const QString& name)
{
    // lastIndexOf gives -1 when there is no separator, so cut + 1 keeps the whole name.
    // "C:\docs\a.txt" gives "a.txt".
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString base = name.mid(cut + 1);
    if (base.isEmpty() || base == u"." || base == u"..")
        return QString();
    return base;
}

QString WriteUniqueFile(const QString& folder, const QString& fileName, const QByteArray& bytes,
                        const FileCreated& created)
{
    return CreateUnique(folder, fileName, created,
                        [&bytes](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); });
}

QString CopyToUniqueFile(const QString& folder, const QString& fileName, const QString& sourcePath,
                         const FileCreated& created)
{
    return CreateUnique(folder, fileName, created, [&sourcePath](int fd) { return CopyInto(fd, sourcePath); });
}

QString WriteBodyToUniqueFile(const QString& folder, const QString& fileName, const BodyWriter& write,
                              const FileCreated& created)
{
    // An empty BodyWriter counts as a failed write.
    return CreateUnique(folder, fileName, created, [&write](int fd) { return write && write(fd); });
}

bool FlushPlacedFile(const QString& path, quint64 inode)
{
    // O_NONBLOCK keeps a FIFO placed at the name from blocking the open. O_NOFOLLOW makes a
    // symlink fail with ELOOP.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP;
    struct stat st {};
    // Only a regular file with the announced inode is flushed; any other file at the name is
    // passed over as success.
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_ino) == inode;
    const bool ok = !ours || ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

bool FlushFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync on the folder descriptor makes its new entries durable.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool CopyToNewFile(const QString& sourcePath, const QString& targetPath)
{
    const int fd = CreateExclusive(targetPath);
    if (fd < 0)
        return false;
    return Fill(fd, targetPath, [&sourcePath](int out) { return CopyInto(out, sourcePath); });
}

bool LastStepRefused(const QString& path, const char* function, const QString& what)
{
    if (CDataFolderWriteGate::MayWrite(path))
        return false;
    theLog.LogW(function, __LINE__, 3,
                what + QStringLiteral(" not put in place, the data is another planner's now [") + path + u']');
    return true;
}

bool WriteBodyToNewFile(const QString& targetPath, const BodyWriter& write)
{
    const int fd = CreateExclusive(targetPath);
    if (fd < 0)
        return false;
    // Unlike Fill, no fsync is done here.
    bool ok = write && write(fd);
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(QFile::encodeName(targetPath).constData());
    return ok;
}

FolderRefusal CheckFolderTakesFiles(const QString& folder, qint64 needed, QString* reason)
{
    const auto refuse = [reason](FolderRefusal refusal, const QString& why) {
        if (reason)
            *reason = why;
        return refusal;
    };
    const QString dir = WithSlash(folder);
    // The probe name carries a fresh GUID, so it cannot collide with an existing file. The probe
    // is removed right after it is created.
    const QByteArray probe = QFile::encodeName(dir + QStringLiteral(".trellane-probe-") + CreateGuidText(false));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        // ENOENT or ENOTDIR gives Missing; any other error, such as EACCES or EROFS, gives
        // NotWritable.
        return refuse(error == ENOENT || error == ENOTDIR ? FolderRefusal::Missing : FolderRefusal::NotWritable, why);
    }
    ::close(fd);
    ::unlink(probe.constData());

    struct statvfs room {};
    // Room is checked only when needed is positive and statvfs succeeds, as free blocks for
    // unprivileged users times the fragment size. With 1000 blocks of 4096 bytes (4,096,000
    // bytes), a need of 5,000,000 gives NoRoom. A failed statvfs lets the folder pass.
    if (needed > 0 && ::statvfs(QFile::encodeName(folder).constData(), &room) == 0
        && qint64(room.f_bavail) * qint64(room.f_frsize) < needed)
        return refuse(FolderRefusal::NoRoom, QStringLiteral("%1 bytes needed, %2 free")
                                                 .arg(needed)
                                                 .arg(qint64(room.f_bavail) * qint64(room.f_frsize)));
    return FolderRefusal::None;
}
