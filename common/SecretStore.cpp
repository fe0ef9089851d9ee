#include "common/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {

const char* const kSecretStoreSection = "Secrets";
// The program that makes each keyring call, beside this one.
const char* const kKeyringProgram = "TrellaneKeyring";
// How long a call waits for the keyring's answer before it gives up: the
// keyring program's library may wait for good where it could not make a
// thread. Counted afresh once a prompt of the keyring's closes.
constexpr qint64 kKeyringAnswerMs = 25000;
// How long a prompt of the keyring's own (a new keyring's password, an
// unlock) is waited for: a person choosing a password takes a while, and
// one who has gone away is not waited for without end.
constexpr qint64 kPromptAnswerMs = 180000;
// How often a call looks at the keyring program while it waits.
constexpr int kLookMs = 100;

// The keyring program's exit status: the keychain's error codes.
enum KeyringStatus {
    kDone = 0,
    kEntryNotFound = 1,
    kNoBackendAvailable = 5,
    kNotImplemented = 6,
    kOtherError = 7,
};

std::atomic<bool> g_fileOnly{false};
// Once a keyring failed to answer, or asked the user and was refused or
// left unanswered, this process keeps to the file.
std::atomic<bool> g_keyringGone{false};

std::atomic<bool> g_noThreadLogged{false};
std::atomic<bool> g_noAnswerLogged{false};

enum class Keyring { Asked, NotUsed, Unreachable };

// Whether this call asks the keyring. A keyring call needs a process of its
// own, and that process threads: where none can be made (the user at the
// process limit), a call reads the file alone and stores nothing; the next
// call asks again, as the limit may pass.
Keyring KeyringForThisCall()
{
    if (g_fileOnly.load() || g_keyringGone.load() || !QCoreApplication::instance())
        return Keyring::NotUsed;
    if (SpareThreads(1) == 1)
        return Keyring::Asked;
    if (!g_noThreadLogged.exchange(true))
        theLog.Log("CSecretStore", __LINE__, 2,
                   "No thread can be made for the keyring: secrets are read from the file alone, and none stored, "
                   "meanwhile");
    return Keyring::Unreachable;
}

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// What one keyring call came to.
struct KeyringAnswer
{
    // The program's status; none where it could not be started, ended
    // otherwise than by returning, or did not answer in time (the keyring
    // was then not reached, which this process does not take for an answer).
    std::optional<int> status;
    // The keyring showed the user a prompt of its own for this call.
    bool prompted = false;
};

// The keyring program while a call waits for it: its prompt lines, and the
// time it may still take.
class CKeyringWait
{
public:
    explicit CKeyringWait(QProcess& process)
        : m_process(process)
        , m_deadline(Now() + kKeyringAnswerMs)
    {}

    // Looks at the program for up to ms: true once it has ended or its time
    // is up.
    bool Look(int ms)
    {
        m_process.waitForFinished(ms);
        ReadPromptLines();
        return m_process.state() == QProcess::NotRunning || TimeUp();
    }

    bool TimeUp() const { return Now() >= m_deadline; }
    bool PromptOpen() const { return m_promptOpen; }
    bool Prompted() const { return m_prompted; }

private:
    static qint64 Now() { return CClock::Current().MonotonicMs(); }

    void ReadPromptLines()
    {
        m_lines += m_process.readAllStandardError();
        qsizetype end;
        while ((end = m_lines.indexOf('\n')) >= 0) {
            const QByteArray line = m_lines.left(end);
            m_lines.remove(0, end + 1);
            if (line == "prompt open") {
                m_promptOpen = m_prompted = true;
                m_deadline = Now() + kPromptAnswerMs;
            } else if (line == "prompt closed") {
                m_promptOpen = false;
                m_deadline = Now() + kKeyringAnswerMs;
            }
        }
    }

    QProcess& m_process;
    qint64 m_deadline;
    QByteArray m_lines;
    bool m_promptOpen = false;
    bool m_prompted = false;
};

// A worker's wait on the keyring's prompt: in place, while the UI thread
// shows the wait, unless it is busy elsewhere until the call has ended.
// True when the user cancelled it.
bool WaitFromWorker(CKeyringWait& wait)
{
    struct Shared
    {
        std::atomic<bool> ended{false};
        std::atomic<bool> cancelled{false};
    };
    const auto shared = std::make_shared<Shared>();
    if (QCoreApplication* app = QCoreApplication::instance())
        // Not waited for: the UI thread may itself be waiting for this worker.
        QMetaObject::invokeMethod(
            app,
            [shared] {
                if (CUserPrompt::Current().ShowWait(CSecretStore::kPromptWaitMessage,
                                                    [shared] { return shared->ended.load(); })
                    == IDCANCEL)
                    shared->cancelled.store(true);
            },
            Qt::QueuedConnection);
    bool ended = false;
    while (!ended && !shared->cancelled.load())
        ended = wait.Look(kLookMs);
    shared->ended.store(true);
    return !ended;
}

// One keyring call ("read", "write" or "delete" of name; a write's value
// goes in on input, a read's comes back in output), made by the keyring
// program and waited for a bounded time. While the keyring shows a prompt
// of its own, the call waits on the user behind a wait the user may
// cancel, which the UI thread shows while the windows keep painting. Until
// then it runs no events: a close request or a timer handled in the middle
// of a call would run the planner's code inside its own.
KeyringAnswer CallKeyring(const char* operation, const QString& name, const QByteArray& input = QByteArray(),
                          QByteArray* output = nullptr)
{
    KeyringAnswer answer;
    const QString program = GetProgramFolder() + QLatin1String(kKeyringProgram);
    if (!QFileInfo(program).isExecutable()) {
        // Without the program no keyring can be asked at all.
        g_keyringGone.store(true);
        answer.status = kNoBackendAvailable;
        return answer;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({QLatin1String(operation), name});
    process.start(QIODevice::ReadWrite);
    bool cancelled = false;
    if (process.waitForStarted(int(kKeyringAnswerMs))) {
        process.write(input);
        process.closeWriteChannel();
        CKeyringWait wait(process);
        bool ended = false;
        while (!ended && !wait.PromptOpen())
            ended = wait.Look(kLookMs);
        if (!ended && OnUiThread()) {
            cancelled = CUserPrompt::Current().ShowWait(CSecretStore::kPromptWaitMessage,
                                                        [&wait] { return wait.Look(0); })
                        == IDCANCEL;
        } else if (!ended) {
            cancelled = WaitFromWorker(wait);
        }
        answer.prompted = wait.Prompted();
        if (!cancelled && process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit) {
            answer.status = process.exitCode();
            if (output)
                *output = process.readAllStandardOutput();
        }
    }
    if (process.state() != QProcess::NotRunning) {
        // The keyring withdraws a prompt whose caller has gone: no answer
        // typed later goes into a keyring no one then asks.
        process.kill();
        process.waitForFinished(-1);
    }
    if (!answer.status) {
        if (answer.prompted) {
            theLog.Log("CSecretStore", __LINE__, 2,
                       cancelled ? "The keyring's prompt was cancelled" : "The keyring's prompt was not answered in time");
        } else if (!g_noAnswerLogged.exchange(true)) {
            theLog.Log("CSecretStore", __LINE__, 2,
                       "The keyring did not answer: a secret it holds could not be read, none is stored or removed "
                       "by such a call");
        }
        return answer;
    }
    if (*answer.status == kNoBackendAvailable || *answer.status == kNotImplemented || *answer.status == kOtherError)
        g_keyringGone.store(true);
    return answer;
}

// A keyring that asked the user and did not end with the value taken: the
// user refused it or let it be, so this process asks it no more.
bool RefusedAtItsPrompt(const KeyringAnswer& answer)
{
    if (!answer.prompted || answer.status == kDone)
        return false;
    g_keyringGone.store(true);
    return true;
}

// Tells the user, once, that values now go to the planner's own file.
void TellKeptInFile()
{
    theLog.Log("CSecretStore", __LINE__, 2,
               "The keyring did not take a secret after its prompt: it is kept in the planner's file, as are the "
               "secrets stored after it");
    const QString path = CSecretStore::FilePath();
    if (OnUiThread()) {
        CUserPrompt::Current().ShowMessageDetail(CSecretStore::kKeptInFileMessage, path, CUserPrompt::LayoutOk);
        return;
    }
    // From a worker: told on the UI thread without waiting there, which may
    // itself be waiting for this worker.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [path] {
                CUserPrompt::Current().ShowMessageDetail(CSecretStore::kKeptInFileMessage, path,
                                                         CUserPrompt::LayoutOk);
            },
            Qt::QueuedConnection);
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
    // Off again: the keyring is asked afresh, as at a start.
    if (!on)
        g_keyringGone.store(false);
}

CSecretStore::Result CSecretStore::Get(const QString& name, QString& value)
{
    Keyring keyring = KeyringForThisCall();
    if (keyring == Keyring::Asked) {
        QByteArray read;
        const KeyringAnswer answer = CallKeyring("read", name, QByteArray(), &read);
        if (answer.status == kDone) {
            value = QString::fromUtf8(read);
            return Found;
        }
        // A keyring that asked and was refused may hold the name all the same.
        const bool refused = answer.status != kEntryNotFound && RefusedAtItsPrompt(answer);
        if (refused || !answer.status)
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
        const KeyringAnswer answer = CallKeyring("write", name, value.toUtf8());
        if (answer.status == kDone) {
            if (QFile::exists(FilePath()))
                SecretsFile().RemoveKey(QLatin1String(kSecretStoreSection), name);
            return true;
        }
        // Asked at the keyring's prompt and not taken there: kept as where
        // no keyring runs, and the user told so.
        if (RefusedAtItsPrompt(answer)) {
            const bool kept = FileSet(name, value);
            if (kept)
                TellKeptInFile();
            return kept;
        }
        if (!answer.status)
            return false;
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
        const KeyringAnswer answer = CallKeyring("delete", name);
        if (!answer.status)
            return false;
        ok = answer.status == kDone || answer.status == kEntryNotFound || g_keyringGone.load();
    }
    if (QFile::exists(FilePath()))
        ok = SecretsFile().RemoveKey(QLatin1String(kSecretStoreSection), name) && ok;
    return ok;
}
