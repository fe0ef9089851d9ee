#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const CDataFolderLock::kLockName = "TolvaranPlanner.lock";

CDataFolderLock& CDataFolderLock::Process()
{
    static CDataFolderLock lock;
    return lock;
}

CDataFolderLock::~CDataFolderLock()
{
    for (int fd : std::as_const(m_held)) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString CDataFolderLock::Key(const QString& folder)
{
    // One folder reached by two spellings (a link, "..", a trailing "/") is
    // one claim: a second flock of this process on it would fail.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

bool CDataFolderLock::IsHeld(const QString& folder) const
{
    return m_held.contains(Key(folder));
}

CDataFolderLock::Outcome CDataFolderLock::Hold(const QStringList& folders)
{
    QMap<QString, int> taken;
    QStringList wanted;
    m_unchecked.clear();
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString key = Key(folder);
        if (wanted.contains(key))
            continue;
        wanted << key;
        if (m_held.contains(key))
            continue;
        const QByteArray path = QFile::encodeName(key + u'/' + QLatin1StringView(kLockName));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // Nothing here can tell whether another planner uses the folder;
            // the files' own locks still guard each statement.
            m_unchecked << QFile::decodeName(path);
            if (fd >= 0)
                ::close(fd);
            taken.insert(key, -1);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            for (int other : std::as_const(taken)) {
                if (other >= 0)
                    ::close(other);
            }
            return InUse;
        }
        taken.insert(key, fd);
    }
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value() >= 0)
            ::close(it.value());
        it = m_held.erase(it);
    }
    m_held.insert(taken);
    return Held;
}
