#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <mutex>
#include <sys/stat.h>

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

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

bool MakePrivateFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty())
        return false;
    const QFileInfo info(clean);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    return errno == EEXIST && QFileInfo(clean).isDir();
}

QString GetDataFolder()
{
    const QString folder = XdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/TolvaranPlanner/");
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

QString GetPrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(PrivateTempGuard());
    std::unique_ptr<QTemporaryDir>& dir = PrivateTempDir();
    if (!dir || !dir->isValid() || !QFileInfo(dir->path()).isDir()) {
        // QTemporaryDir makes the folder with mkdtemp (mode 0700, exclusive)
        // and removes it with its content when the process ends.
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trellane-XXXXXX"));
        if (!dir->isValid())
            return QString();
    }
    return WithSlash(dir->path());
}

void KeepPrivateTempFolder()
{
    std::lock_guard<std::mutex> lock(PrivateTempGuard());
    if (PrivateTempDir())
        PrivateTempDir()->setAutoRemove(false);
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
