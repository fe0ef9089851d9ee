#include "platform/Paths.h"

#include "platform/DataFolderWriteGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An XDG base folder: the variable when it holds an absolute path (relative
// values are ignored, as the XDG rules say), else the fallback under $HOME.
QString XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + QLatin1String(fallbackUnderHome));
}

} // namespace

namespace {

// Creates one folder level with mode 0700 (its parents with the default
// mode, when withParents); made: its path when this call made it. True when
// the folder exists afterwards.
bool MakeFolderLevel(const QString& folder, QByteArray* made = nullptr, bool withParents = true)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty())
        return false;
    const QFileInfo info(clean);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir() && (!withParents || !QDir().mkpath(parent))) {
        errno = ENOENT;
        return false;
    }
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) == 0) {
        if (made)
            *made = native;
        return true;
    }
    return errno == EEXIST && QFileInfo(clean).isDir();
}

} // namespace

bool MakePrivateFolder(const QString& folder)
{
    return MakeFolderLevel(folder);
}

namespace {

// groupMode: what the group may at most be given (0060 for a new file of
// its own; a copy no more than the file it copies grants).
bool GiveFolderFileMode(int fd, const struct stat& folder, mode_t groupMode = 0060)
{
    if ((folder.st_mode & S_IWGRP) != 0 && groupMode != 0) {
        struct stat file {};
        // Anyone may pass a file of theirs to a group they are in; the
        // folder's own set-group-id bit may have done so already.
        if (::fstat(fd, &file) == 0
            && (file.st_gid == folder.st_gid || ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) == 0))
            return ::fchmod(fd, 0600 | groupMode) == 0;
    }
    ::fchmod(fd, 0600);
    return false;
}

bool FolderStat(const QString& folder, struct stat& st)
{
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        return true;
    st.st_mode = 0;
    return false;
}

} // namespace

bool MakeFolderInDataFolder(const QString& folder)
{
    // A data folder that is gone (the one this planner holds removed, or
    // moved to another file system) is not made again here.
    QByteArray made;
    if (!MakeFolderLevel(folder, &made, false))
        return false;
    if (made.isEmpty())
        return true;
    // Shared as a file made in the parent would be: the set-group-id bit
    // keeps what is made in it in the group.
    const int fd = ::open(made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat parent {};
    struct stat own {};
    FolderStat(QFileInfo(QFile::decodeName(made)).absolutePath(), parent);
    if ((parent.st_mode & S_IWGRP) != 0 && ::fstat(fd, &own) == 0
        && (own.st_gid == parent.st_gid || ::fchown(fd, static_cast<uid_t>(-1), parent.st_gid) == 0))
        ::fchmod(fd, 02770);
    else
        ::fchmod(fd, 0700);
    ::close(fd);
    return true;
}

bool GiveFolderFileMode(int fd, int folderFd)
{
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0)
        folder.st_mode = 0;
    return GiveFolderFileMode(fd, folder);
}

bool GiveFolderFileMode(int fd, const QString& folder)
{
    struct stat st {};
    FolderStat(folder, st);
    return GiveFolderFileMode(fd, st);
}

bool GiveCopyFileMode(int fd, const QString& folder, const QString& originalPath)
{
    struct stat st {};
    FolderStat(folder, st);
    struct stat original {};
    mode_t groupMode = 0060;
    if (!originalPath.isEmpty() && ::stat(QFile::encodeName(originalPath).constData(), &original) == 0)
        groupMode = original.st_gid == st.st_gid ? (original.st_mode & 0060) : 0;
    return GiveFolderFileMode(fd, st, groupMode);
}

bool GiveFolderFileMode(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool shared = GiveFolderFileMode(fd, QFileInfo(path).absolutePath());
    ::close(fd);
    return shared;
}

QString GetDataFolder()
{
    const QString folder = XdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/TolvaranPlanner/");
    // The folder this planner holds, renamed aside while it runs, is where
    // it writes (each writer asks the claim where that is): a folder made
    // at the path would take the held one inside it when the user moves it
    // back.
    if (!QFileInfo(folder).isDir() && CDataFolderWriteGate::PlaceOf(folder) == folder)
        MakePrivateFolder(folder);
    return folder;
}

QString GetRegistryStorePath()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/DUNMARROW/registry.ini");
}

namespace {
std::mutex& PrivateTempGuard()
{
    static std::mutex guard;
    return guard;
}
std::unique_ptr<QTemporaryDir>& PrivateTempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

namespace {
// The marker a private folder holds, locked by its process for as long as it
// runs: a folder whose marker nobody holds was left by a killed process.
const char* const kPrivateMarker = "/.in-use";
int& PrivateMarkerFd()
{
    static int fd = -1;
    return fd;
}
} // namespace

QStringList EntriesMatching(const QString& folder, const QString& pattern)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    QStringList found;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (whole.match(entry).hasMatch())
            found << entry;
    }
    return found;
}

int OpenPlainFile(const QByteArray& path, int flags)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Replaced between the look and the open: the open's own file decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool ForEachLine(int fd, const std::function<void(QByteArrayView line)>& line)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qsizetype kept = 0; // the start of a line the last piece cut
    for (;;) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than the buffer
        const ssize_t n = ::read(fd, buffer.data() + kept, size_t(buffer.size() - kept));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        const qsizetype filled = kept + n;
        qsizetype at = 0;
        for (;;) {
            const char* const end = static_cast<const char*>(std::memchr(buffer.constData() + at, '\n', size_t(filled - at)));
            if (!end)
                break;
            line(QByteArrayView(buffer.constData() + at, end - (buffer.constData() + at)));
            at = end - buffer.constData() + 1;
        }
        if (n == 0) {
            if (at < filled)
                line(QByteArrayView(buffer.constData() + at, filled - at));
            return true;
        }
        kept = filled - at;
        std::memmove(buffer.data(), buffer.constData() + at, size_t(kept));
    }
}

void RemoveStalePrivateTempFolders()
{
    const QDir temp(QDir::tempPath());
    const QStringList names =
        EntriesMatching(temp.path(), QStringLiteral("trellane-") + QLatin1StringView(kRandomPartPattern));
    const uid_t self = ::getuid();
    for (const QString& name : names) {
        const QString path = temp.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        // Only a real folder of ours, private as we make them.
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != self
            || (st.st_mode & 0777) != 0700)
            continue;
        // The marker is a plain file of ours: anything else (a FIFO would
        // block the open for ever) is not a folder this program may judge.
        const int fd = OpenPlainFile(native + kPrivateMarker, O_RDONLY);
        if (fd < 0) {
            // No marker: not one this program may judge (or kept on purpose).
            // Only an empty one goes: a process killed between making the
            // folder and its marker leaves it so, and rmdir takes nothing else.
            ::rmdir(native.constData());
            continue;
        }
        const bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

QString GetPrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(PrivateTempGuard());
    std::unique_ptr<QTemporaryDir>& dir = PrivateTempDir();
    if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir()) {
        if (!dir)
            RemoveStalePrivateTempFolders();
        if (PrivateMarkerFd() >= 0)
            ::close(PrivateMarkerFd());
        PrivateMarkerFd() = -1;
        // Another process's sweep may take the new folder while it is still
        // empty, before its marker is made: then a new one is made.
        for (int attempt = 0; attempt < 5 && PrivateMarkerFd() < 0; ++attempt) {
            // QTemporaryDir makes the folder with mkdtemp (mode 0700, exclusive)
            // and removes it with its content when the process ends.
            dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trellane-XXXXXX"));
            if (!dir->isValid())
                return QString();
            const QByteArray marker = QFile::encodeName(dir->path()) + kPrivateMarker;
            PrivateMarkerFd() = ::open(marker.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (PrivateMarkerFd() < 0 && errno != ENOENT)
                break;
        }
        if (PrivateMarkerFd() >= 0)
            ::flock(PrivateMarkerFd(), LOCK_EX | LOCK_NB);
    }
    return WithSlash(dir->path());
}

void KeepPrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(PrivateTempGuard());
    if (PrivateTempDir()) {
        PrivateTempDir()->setAutoRemove(false);
        // Kept for a program that still runs from it: never swept.
        QFile::remove(PrivateTempDir()->path() + QLatin1StringView(kPrivateMarker));
    }
}

QString GetDocumentsFolder()
{
    // A fresh account may have no documents folder yet; it is the user's to
    // make, so the home folder stands in.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return WithSlash(documents);
    return WithSlash(QDir::homePath());
}

QString GetProgramFolder()
{
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
}
