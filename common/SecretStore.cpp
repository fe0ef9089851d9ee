#include "common/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>

#include "common/LogWriter.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace {

const char* const kSecretStoreSection = "Secrets";
// The program that makes each keyring call, beside this one.
const char* const kKeyringProgram = "TrellaneKeyring";
// How long a call waits for the keyring's answer (a password prompt
// included) before it gives up: the keyring program's library may wait for
// good where it could not make a thread, and a prompt may have no one to
// answer it.
constexpr int kKeyringAnswerMs = 25000;

// The keyring program's exit status: the keychain's error codes.
enum KeyringStatus {
    kDone = 0,
    kEntryNotFound = 1,
    kNoBackendAvailable = 5,
    kNotImplemented = 6,
    kOtherError = 7,
};

std::atomic<bool> g_fileOnly{false};
// Once a keyring failed to answer, this process keeps to the file.
std::atomic<bool> g_keyringGone{false};

std::atomic<bool> g_noThreadLogged{false};
std::atomic<bool> g_noAnswerLogged{false};

bool ThreadCanBeMade()
{
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
        return false;
    ::pthread_join(thread, nullptr);
    return true;
}

enum class Keyring { Asked, NotUsed, Unreachable };

// Whether this call asks the keyring. A keyring call needs a process of its
// own, and that process threads: where none can be made (the user at the
// process limit), a call reads the file alone and stores nothing; the next
// call asks again, as the limit may pass.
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

// One keyring call ("read", "write" or "delete" of name; a write's value
// goes in on input, a read's comes back in output), made by the keyring
// program and waited for a bounded time. The program's status, or none
// where it could not be started, ended otherwise than by returning, or did
// not answer in time: the keyring was then not reached, which this process
// does not take for an answer.
std::optional<int> CallKeyring(const char* operation, const QString& name, const QByteArray& input = QByteArray(),
                               QByteArray* output = nullptr)
{
    const QString program = GetProgramFolder() + QLatin1String(kKeyringProgram);
    if (!QFileInfo(program).isExecutable()) {
        // Without the program no keyring can be asked at all.
        g_keyringGone.store(true);
        return kNoBackendAvailable;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({QLatin1String(operation), name});
    // Waited for without running this thread's events: a close request or
    // a timer handled in the middle of a call would run the planner's code
    // inside its own.
    const QDeadlineTimer deadline(kKeyringAnswerMs);
    process.start(QIODevice::ReadWrite);
    std::optional<int> status;
    if (process.waitForStarted(int(deadline.remainingTime()))) {
        process.write(input);
        process.closeWriteChannel();
        if (process.waitForFinished(int(deadline.remainingTime())) && process.exitStatus() == QProcess::NormalExit) {
            status = process.exitCode();
            if (output)
                *output = process.readAllStandardOutput();
        }
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    if (!status) {
        if (!g_noAnswerLogged.exchange(true))
            theLog.Log("CSecretStore", __LINE__, 2,
                       "The keyring did not answer: a secret it holds could not be read, none is stored or removed "
                       "by such a call");
        return status;
    }
    if (*status == kNoBackendAvailable || *status == kNotImplemented || *status == kOtherError)
        g_keyringGone.store(true);
    return status;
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
    Keyring keyring = KeyringForThisCall();
    if (keyring == Keyring::Asked) {
        QByteArray answer;
        const std::optional<int> status = CallKeyring("read", name, QByteArray(), &answer);
        if (status == kDone) {
            value = QString::fromUtf8(answer);
            return Found;
        }
        if (!status)
            keyring = Keyring::Unreachable;
    }
    // Where the keyring was not reached, a name the file lacks may be in it.
    const Result absent = keyring == Keyring::Unreachable ? Failed : NotFound;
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
        const std::optional<int> status = CallKeyring("write", name, value.toUtf8());
        if (!status)
            return false;
        if (status == kDone) {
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
        const std::optional<int> status = CallKeyring("delete", name);
        if (!status)
            return false;
        ok = status == kDone || status == kEntryNotFound || g_keyringGone.load();
    }
    if (QFile::exists(FilePath()))
        ok = SecretsFile().RemoveKey(QLatin1String(kSecretStoreSection), name) && ok;
    return ok;
}
