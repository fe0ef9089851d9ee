#include "common/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <pthread.h>
#include <sys/stat.h>

#include "common/LogWriter.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace {

const char* const kService = "DUNMARROW TolvaranPlanner";
const char* const kSecretStoreSection = "Secrets";
std::atomic<bool> g_fileOnly{false};
// Once a keyring failed to answer, this process keeps to the file.
std::atomic<bool> g_keyringGone{false};

std::atomic<bool> g_noThreadLogged{false};

bool ThreadCanBeMade()
{
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
        return false;
    ::pthread_join(thread, nullptr);
    return true;
}

enum class Keyring { Asked, NotUsed, Unreachable };

// Whether this call asks the keyring. A keyring job needs threads of its
// own (the D-Bus connection's), and waits for good where none can be made
// (the user at the process limit): such a call reads the file alone and
// stores nothing; the next call asks again, as the limit may pass.
Keyring KeyringForThisCall()
{
    if (g_fileOnly.load() || g_keyringGone.load() || !QCoreApplication::instance())
        return Keyring::NotUsed;
    if (ThreadCanBeMade())
        return Keyring::Asked;
    if (!g_noThreadLogged.exchange(true))
        theLog.Log("CSecretStore", __LINE__, 2,
                   "No thread can be made for the keyring: secrets are read from the file alone, and none stored, "
                   "meanwhile");
    return Keyring::Unreachable;
}

// Runs a keychain job to its end on the calling thread.
template <typename Job>
QKeychain::Error RunJob(Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&]() {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
    const QKeychain::Error error = job.error();
    if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError)
        g_keyringGone.store(true);
    return error;
}

CIniFile SecretsFile()
{
    return CIniFile(CSecretStore::FilePath());
}

bool PrepareFolder()
{
    const QString folder = QFileInfo(CSecretStore::FilePath()).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
}

void TightenFile()
{
    const QByteArray path = QFile::encodeName(CSecretStore::FilePath());
    if (QFile::exists(CSecretStore::FilePath()))
        ::chmod(path.constData(), 0600);
}

bool FileSet(const QString& name, const QString& value)
{
    if (!PrepareFolder())
        return false;
    // Created private before the first value goes in.
    const QString path = CSecretStore::FilePath();
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.close();
    }
    TightenFile();
    const bool ok = SecretsFile().SetString(QLatin1String(kSecretStoreSection), name, value);
    TightenFile();
    return ok;
}

} // namespace

QString CSecretStore::FilePath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/DUNMARROW/secrets.ini");
}

void CSecretStore::UseFileStoreOnly(bool on)
{
    g_fileOnly.store(on);
}

CSecretStore::Result CSecretStore::Get(const QString& name, QString& value)
{
    const Keyring keyring = KeyringForThisCall();
    // Where the keyring was not reached, a name the file lacks may be in it.
    const Result absent = keyring == Keyring::Unreachable ? Failed : NotFound;
    if (keyring == Keyring::Asked) {
        QKeychain::ReadPasswordJob job{QString::fromLatin1(kService)};
        job.setKey(name);
        if (RunJob(job) == QKeychain::NoError) {
            value = job.textData();
            return Found;
        }
    }
    const QString path = FilePath();
    if (!QFile::exists(path))
        return absent;
    if (!QFile(path).open(QIODevice::ReadOnly))
        return Failed;
    const std::optional<QString> stored = SecretsFile().Read(QLatin1String(kSecretStoreSection), name);
    if (!stored)
        return absent;
    value = *stored;
    return Found;
}

bool CSecretStore::Set(const QString& name, const QString& value)
{
    const Keyring keyring = KeyringForThisCall();
    // A value written to the file alone would leave an older one in the
    // keyring, which reads find first once it answers again.
    if (keyring == Keyring::Unreachable)
        return false;
    if (keyring == Keyring::Asked) {
        QKeychain::WritePasswordJob job{QString::fromLatin1(kService)};
        job.setKey(name);
        job.setTextData(value);
        if (RunJob(job) == QKeychain::NoError) {
            if (QFile::exists(FilePath()))
                SecretsFile().RemoveKey(QLatin1String(kSecretStoreSection), name);
            return true;
        }
    }
    return FileSet(name, value);
}

bool CSecretStore::Remove(const QString& name)
{
    const Keyring keyring = KeyringForThisCall();
    // Removing the file's copy alone could bring back an older value the
    // keyring still holds.
    if (keyring == Keyring::Unreachable)
        return false;
    bool ok = true;
    if (keyring == Keyring::Asked) {
        QKeychain::DeletePasswordJob job{QString::fromLatin1(kService)};
        job.setKey(name);
        const QKeychain::Error error = RunJob(job);
        ok = error == QKeychain::NoError || error == QKeychain::EntryNotFound || g_keyringGone.load();
    }
    if (QFile::exists(FilePath()))
        ok = SecretsFile().RemoveKey(QLatin1String(kSecretStoreSection), name) && ok;
    return ok;
}
