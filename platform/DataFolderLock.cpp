#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString KeyOf(const struct stat& st)
{
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// A path as the claim records it: absolute and clean.
QString NameOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CDataFolderLock& CDataFolderLock::Process()
{
    static CDataFolderLock lock;
    // A child forked while another thread looked at the held set would find
    // the mutex taken for good: the fork waits the moment it is free.
    static const int forkSafe = ::pthread_atfork([] { lock.m_mutex.lock(); }, [] { lock.m_mutex.unlock(); },
                                                 [] { lock.m_mutex.unlock(); });
    Q_UNUSED(forkSafe);
    return lock;
}

CDataFolderLock::~CDataFolderLock()
{
    Release();
}

void CDataFolderLock::Release()
{
    std::lock_guard<std::mutex> changing(m_changing);
    QMap<QString, int> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
        m_names.clear();
    }
    for (int fd : std::as_const(held))
        ::close(fd);
}

// The questions never wait on the file system with the mutex held: a stat on
// a slow network folder would hold up every other question (the log of each
// thread among them) and a Hold on another thread. Nor do they ever answer
// by a guess.
bool CDataFolderLock::IsHeld(const QString& path) const
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held.contains(KeyOf(st));
}

namespace {

// What this process's descriptors that hold an flock are open on, of those
// that of picks. The kernel lists a descriptor's locks beside it
// (/proc/self/fdinfo): asked that way, the answer is the same on every file
// system (btrfs gives stat and the kernel's lock list different device
// numbers) and in every process namespace. False when this process's
// descriptors cannot be listed.
bool OwnFlocks(QList<struct stat>& found, const std::function<bool(const struct stat&)>& of)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    const int listing = ::dirfd(fds);
    while (const struct dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st {};
        if (end == entry->d_name || *end || fd == listing || ::fstat(int(fd), &st) != 0 || !of(st))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + QLatin1StringView(entry->d_name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        // "lock:\t1: FLOCK  ADVISORY  WRITE 1234 00:28:257 0 EOF"
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("lock:") && line.contains(" FLOCK ")) {
                found.append(st);
                break;
            }
        }
    }
    ::closedir(fds);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a fresh open file description of the file or folder st at path
// finds: whether an flock is held on it through another one. The kernel
// answers that for every holder, on any file system and in any process
// namespace. The look is taken in a child process: a descriptor of a file
// closed by this process would let go of the record locks its SQLite
// connections hold on that file. The child takes a shared lock for a
// moment, which another process taking the file's claim just then would
// find in its way as it finds any holder.
enum class Probe { Free, Held, Unknown };
Probe ProbeFlock(const QByteArray& path, const struct stat& st, QString& why)
{
    // Exit codes of the child: what it found, or past kErrorBase the error.
    enum : int { kFree = 0, kHeld = 1, kReplaced = 2, kErrorBase = 3 };
    const pid_t child = ::fork();
    if (child < 0) {
        why = QStringLiteral("no process to ask the lock with: ") + QString::fromLocal8Bit(std::strerror(errno));
        return Probe::Unknown;
    }
    if (child == 0) {
        // Only calls a child of a threaded process may make.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            ::_exit(kErrorBase + errno);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            ::_exit(kErrorBase + errno);
        if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
            ::_exit(kReplaced);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::_exit(kFree);
        ::_exit(errno == EWOULDBLOCK ? kHeld : kErrorBase + errno);
    }
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    const int code = waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    switch (code) {
    case kFree:
        return Probe::Free;
    case kHeld:
        return Probe::Held;
    case kReplaced:
        why = QStringLiteral("the path names another file since it was looked at");
        return Probe::Unknown;
    case -1:
        why = QStringLiteral("the process that asked the lock did not end normally");
        return Probe::Unknown;
    default:
        why = QString::fromLocal8Bit(std::strerror(code - kErrorBase));
        return Probe::Unknown;
    }
}

} // namespace

bool CDataFolderLock::LeftByTheClaim(const QString& path) const
{
    bool holds = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        holds = !m_held.isEmpty();
    }
    if (holds)
        return !StillNames(path);
    // Nothing held by this copy: the folders this process holds are those
    // of its open folder descriptors that hold an flock. Where they cannot
    // be listed, nothing tells that the path is still the data's place.
    QList<struct stat> own;
    if (!OwnFlocks(own, [](const struct stat& st) { return S_ISDIR(st.st_mode); }))
        return true;
    if (own.isEmpty())
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0
           || std::none_of(own.cbegin(), own.cend(), [&](const struct stat& held) { return SameFile(held, st); });
}

bool CDataFolderLock::HeldByAnotherProcess(const QString& path, QString* unanswered) const
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // Nothing there: nothing is held there. Anything else is not known.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        if (unanswered)
            *unanswered = QString::fromLocal8Bit(std::strerror(errno));
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_held.contains(KeyOf(st)))
            return false;
    }
    QString why;
    const Probe probe = ProbeFlock(native, st, why);
    if (probe == Probe::Free)
        return false;
    if (probe == Probe::Held) {
        // An flock of this process's own (a copy of this class in a library,
        // say) is not another process's: claims are exclusive, so while it
        // holds one no other process holds any.
        QList<struct stat> own;
        if (!OwnFlocks(own, [&st](const struct stat& open) { return SameFile(open, st); }))
            why = QStringLiteral("held, and this process's own locks cannot be listed");
        else
            return own.isEmpty();
    }
    if (unanswered)
        *unanswered = why;
    return true;
}

QString CDataFolderLock::KeyTakenAs(const QString& path, int* fd) const
{
    const QString named = NameOf(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (it.value().contains(named) && m_held.contains(it.key())) {
            if (fd)
                *fd = m_held.value(it.key());
            return it.key();
        }
    }
    return QString();
}

QString CDataFolderLock::TakenFolderOf(const QString& path, int* fd) const
{
    return KeyTakenAs(QFileInfo(NameOf(path)).path(), fd);
}

bool CDataFolderLock::StillNames(const QString& path) const
{
    // A folder copied with hard links (cp -al) and put where the held one
    // was names the same files through another folder: a journal or file
    // made by such a path would be made in the copy. So a path names what
    // the claim holds only through the folder taken under its folder's name.
    for (const auto& [name, key] : {std::pair{path, KeyTakenAs(path)},
                                    std::pair{QFileInfo(NameOf(path)).path(), TakenFolderOf(path)}}) {
        struct stat st {};
        if (!key.isEmpty() && (::stat(QFile::encodeName(name).constData(), &st) != 0 || KeyOf(st) != key))
            return false;
    }
    return true;
}

QString CDataFolderLock::WhereNowOf(const QString& key, int fd)
{
    // The descriptor follows its file through renames of it and of the
    // folders above it. Let go meanwhile, its number may name another
    // file: the key tells.
    const QString now = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    struct stat st {};
    if (now.isEmpty() || ::stat(QFile::encodeName(now).constData(), &st) != 0 || KeyOf(st) != key)
        return QString();
    return now;
}

QString CDataFolderLock::WhereNow(const QString& path) const
{
    int fd = -1;
    const QString key = KeyTakenAs(path, &fd);
    if (!key.isEmpty())
        return WhereNowOf(key, fd);
    // A file the claim did not take itself (not there yet when it was
    // taken) is where the folder taken under its folder's name is.
    const QString folderKey = TakenFolderOf(path, &fd);
    const QString folder = folderKey.isEmpty() ? QString() : WhereNowOf(folderKey, fd);
    return folder.isEmpty() ? QString() : folder + u'/' + QFileInfo(NameOf(path)).fileName();
}

QString CDataFolderLock::PlaceOf(const QString& path) const
{
    return StillNames(path) ? path : WhereNow(path);
}

CDataFolderLock::Outcome CDataFolderLock::Hold(const QStringList& folders, const QStringList& files)
{
    // The folders and files are looked at and locked with the held set
    // free for the questions; only the change of it waits for them.
    std::lock_guard<std::mutex> changing(m_changing);
    QMap<QString, int> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_held;
    }
    QList<Entry> wanted;
    for (const QString& folder : folders) {
        if (!folder.isEmpty())
            wanted.append({folder, true, {NameOf(folder)}});
    }
    for (const QString& file : files) {
        if (file.isEmpty())
            continue;
        const QFileInfo given(file);
        wanted.append({given.absolutePath(), true, {NameOf(given.absolutePath())}});
        // A link (a symbolic one, or one in the path's folders) names
        // another folder's file: that folder and the file itself are claimed.
        const QString resolved = given.canonicalFilePath();
        if (resolved.isEmpty())
            continue;
        const QString resolvedFolder = QFileInfo(resolved).absolutePath();
        wanted.append({resolvedFolder, true, {NameOf(resolvedFolder)}});
        wanted.append({resolved, false, {NameOf(file), NameOf(resolved)}});
    }

    m_unchecked.clear();
    m_problem.clear();
    QMap<QString, int> taken;
    QStringList keys;
    QMap<QString, QStringList> names;
    const auto giveBack = [&taken] {
        for (int fd : std::as_const(taken))
            ::close(fd);
    };
    for (const Entry& entry : std::as_const(wanted)) {
        const QByteArray path = QFile::encodeName(entry.path);
        // The key comes from stat, not from a descriptor: a file already
        // held is never opened again (see the header).
        struct stat st {};
        if (::stat(path.constData(), &st) != 0) {
            // A file not there yet is claimed through its folder.
            if (!entry.folder)
                continue;
        } else {
            if (entry.folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
                continue;
            const QString key = KeyOf(st);
            names[key] << entry.names;
            if (keys.contains(key))
                continue;
            keys << key;
            if (held.contains(key) || taken.contains(key))
                continue;
        }
        // Read access is enough to lock; a folder opened as a directory
        // needs no write access and no file inside it.
        const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (entry.folder ? O_DIRECTORY : O_NOFOLLOW);
        const int fd = ::open(path.constData(), flags);
        int error = fd < 0 ? errno : 0;
        struct stat opened {};
        if (fd >= 0 && ::fstat(fd, &opened) != 0)
            error = errno;
        if (fd >= 0 && error == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            error = errno;
        if (error == 0) {
            taken.insert(KeyOf(opened), fd);
            keys << KeyOf(opened);
            continue;
        }
        if (fd >= 0)
            ::close(fd);
        if (error == EWOULDBLOCK) {
            giveBack();
            m_unchecked.clear();
            return InUse;
        }
        // What this process cannot write, it cannot harm.
        if (::access(path.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == ENOENT)) {
            m_unchecked << entry.path;
            continue;
        }
        giveBack();
        m_unchecked.clear();
        m_problem = QStringLiteral("[%1] ErrorMsg [%2]").arg(entry.path, ErrorText(error));
        return NotTaken;
    }
    QList<int> letGo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (keys.contains(it.key())) {
                ++it;
                continue;
            }
            letGo << it.value();
            it = m_held.erase(it);
        }
        m_held.insert(taken);
        m_names = names;
    }
    for (int fd : std::as_const(letGo))
        ::close(fd);
    return Held;
}
