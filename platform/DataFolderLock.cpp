#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// The kernel's list of flocks, as "major:minor:inode" (hexadecimal device
// numbers, as it prints them) with the process that took each.
QList<QPair<QByteArray, QByteArray>> FileLocks()
{
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131073 0 EOF"; a waiter's line
    // has "->" after its number.
    QList<QPair<QByteArray, QByteArray>> found;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == "FLOCK")
            found.append({fields.at(5), fields.at(4)});
    }
    return found;
}

QByteArray LockKeyOf(const struct stat& st)
{
    return QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
           + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
           + QByteArray::number(quint64(st.st_ino));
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
    // of its open folder descriptors that it has flocked.
    const QByteArray self = QByteArray::number(::getpid());
    QSet<QByteArray> ownLocks;
    for (const auto& [file, pid] : FileLocks()) {
        if (pid == self)
            ownLocks.insert(file);
    }
    if (ownLocks.isEmpty())
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && ownLocks.contains(LockKeyOf(st)))
        return false;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System);
    for (const QFileInfo& fd : fds) {
        if (::stat(QFile::encodeName(fd.filePath()).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && ownLocks.contains(LockKeyOf(st)))
            return true;
    }
    return false;
}

bool CDataFolderLock::HeldByAnotherProcess(const QString& path) const
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_held.contains(KeyOf(st)))
            return false;
    }
    // A claim is an flock; nothing is opened here, so no lock of this
    // process on the file is let go.
    const QByteArray file = LockKeyOf(st);
    const QByteArray self = QByteArray::number(::getpid());
    const auto locks = FileLocks();
    return std::any_of(locks.cbegin(), locks.cend(),
                       [&](const auto& lock) { return lock.first == file && lock.second != self; });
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

bool CDataFolderLock::StillNames(const QString& path) const
{
    const QString key = KeyTakenAs(path);
    struct stat st {};
    return key.isEmpty() || (::stat(QFile::encodeName(path).constData(), &st) == 0 && KeyOf(st) == key);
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
    return key.isEmpty() ? QString() : WhereNowOf(key, fd);
}

QString CDataFolderLock::PlaceOf(const QString& path) const
{
    int fd = -1;
    const QString key = KeyTakenAs(path, &fd);
    struct stat st {};
    if (key.isEmpty() || (::stat(QFile::encodeName(path).constData(), &st) == 0 && KeyOf(st) == key))
        return path;
    return WhereNowOf(key, fd);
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
