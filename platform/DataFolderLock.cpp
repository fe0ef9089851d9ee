#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    return lock;
}

CDataFolderLock::~CDataFolderLock()
{
    Release();
}

void CDataFolderLock::Release()
{
    std::lock_guard<std::recursive_timed_mutex> lock(m_mutex);
    for (int fd : std::as_const(m_held))
        ::close(fd);
    m_held.clear();
    m_names.clear();
}

bool CDataFolderLock::IsHeld(const QString& path) const
{
    std::unique_lock<std::recursive_timed_mutex> lock(m_mutex, std::chrono::seconds(1));
    if (!lock.owns_lock())
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && m_held.contains(KeyOf(st));
}

QString CDataFolderLock::KeyTakenAs(const QString& path) const
{
    std::lock_guard<std::recursive_timed_mutex> lock(m_mutex);
    const QString named = NameOf(path);
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (it.value().contains(named) && m_held.contains(it.key()))
            return it.key();
    }
    return QString();
}

bool CDataFolderLock::StillNames(const QString& path) const
{
    std::unique_lock<std::recursive_timed_mutex> lock(m_mutex, std::chrono::seconds(1));
    if (!lock.owns_lock())
        return true;
    const QString key = KeyTakenAs(path);
    struct stat st {};
    return key.isEmpty() || (::stat(QFile::encodeName(path).constData(), &st) == 0 && KeyOf(st) == key);
}

QString CDataFolderLock::WhereNow(const QString& path) const
{
    std::unique_lock<std::recursive_timed_mutex> lock(m_mutex, std::chrono::seconds(1));
    if (!lock.owns_lock())
        return QString();
    const QString key = KeyTakenAs(path);
    if (key.isEmpty())
        return QString();
    // The descriptor follows its file through renames of it and of the
    // folders above it.
    const QString now = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(m_held.value(key))).symLinkTarget();
    struct stat st {};
    if (now.isEmpty() || ::stat(QFile::encodeName(now).constData(), &st) != 0 || KeyOf(st) != key)
        return QString();
    return now;
}

CDataFolderLock::Outcome CDataFolderLock::Hold(const QStringList& folders, const QStringList& files)
{
    std::lock_guard<std::recursive_timed_mutex> lock(m_mutex);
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
            if (m_held.contains(key) || taken.contains(key))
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
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (keys.contains(it.key())) {
            ++it;
            continue;
        }
        ::close(it.value());
        it = m_held.erase(it);
    }
    m_held.insert(taken);
    m_names = names;
    return Held;
}
