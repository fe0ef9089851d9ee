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
// Names removed while the keyring may still hold them: a read finds them
// removed, whatever the keyring answers. Older builds read only the values.
const char* const kRemovedSection = "Removed";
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

// The keyring program's exit status: the keychain's error codes, and its
// own for an answer the keyring gave without doing what was asked.
enum KeyringStatus {
    kDone = 0,
    kEntryNotFound = 1,
    kNoBackendAvailable = 5,
    kNotImplemented = 6,
    kOtherError = 7,
    kNotDone = 16,
};

std::atomic<bool> g_fileOnly{false};
// What this process learnt of the keyring: none runs here (the file is
// then the only store), or it asked the user and was refused or left
// unanswered, after which this process keeps to the file (the keyring may
// still hold values, which it then cannot read).
enum KeyringKnown { kKeyringUsable, kNoKeyring, kKeyringRefused };
std::atomic<int> g_known{kKeyringUsable};
// Set when the process ends (a close, a termination signal): every call
// waiting on the keyring gives up, and no later one asks it. Set from a
// signal handler too, so a lock-free flag.
std::atomic<bool> g_callsEnded{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool> g_noThreadLogged{false};
std::atomic<bool> g_noAnswerLogged{false};

enum class Keyring {
    Asked,
    // No keyring here: the file is the only store.
    None,
    // A keyring that may hold values, which this process no longer asks.
    Avoided,
    // This call could not ask it.
    Unreachable,
};

// Whether this call asks the keyring. A keyring call needs a process of its
// own, and that process threads: where none can be made (the user at the
// process limit), a call reads the file alone and stores nothing; the next
// call asks again, as the limit may pass.
Keyring KeyringForThisCall()
{
    if (g_fileOnly.load())
        return Keyring::None;
    if (g_callsEnded.load() || g_known.load() == kKeyringRefused)
        return Keyring::Avoided;
    if (g_known.load() == kNoKeyring || !QCoreApplication::instance())
        return Keyring::None;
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
    // Given up before it ended: the user cancelled the wait, or the process
    // ends its keyring calls.
    bool abandoned = false;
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

    // Looks at the program for up to ms: true once it has ended, its time
    // is up or the process ends its keyring calls.
    bool Look(int ms)
    {
        if (!g_callsEnded.load())
            m_process.waitForFinished(ms);
        ReadPromptLines();
        return m_process.state() == QProcess::NotRunning || TimeUp() || g_callsEnded.load();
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
        g_known.store(kNoKeyring);
        answer.status = kNoBackendAvailable;
        return answer;
    }
    if (g_callsEnded.load()) {
        answer.abandoned = true;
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
        answer.abandoned = cancelled || (process.state() != QProcess::NotRunning && g_callsEnded.load());
        if (!answer.abandoned && process.state() == QProcess::NotRunning
            && process.exitStatus() == QProcess::NormalExit) {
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
        if (answer.abandoned && !cancelled) {
            theLog.Log("CSecretStore", __LINE__, 2, "A keyring call was given up: the planner ends");
        } else if (answer.prompted) {
            theLog.Log("CSecretStore", __LINE__, 2,
                       cancelled ? "The keyring's prompt was cancelled" : "The keyring's prompt was not answered in time");
        } else if (!g_noAnswerLogged.exchange(true)) {
            theLog.Log("CSecretStore", __LINE__, 2,
                       "The keyring did not answer: a secret it holds could not be read, none is stored or removed "
                       "by such a call");
        }
        return answer;
    }
    if (*answer.status == kNotDone)
        theLog.Log("CSecretStore", __LINE__, 2, "The keyring answered a %s without carrying it out", operation);
    return answer;
}

// What a keyring call came to, its answer checked.
enum class Outcome {
    // Done, as the keyring program saw afterwards.
    Done,
    // The keyring holds no such name (a read, a delete).
    NotHeld,
    // No keyring runs here.
    NoKeyring,
    // The keyring did not do it: refused, cancelled or left at its prompt,
    // given up as the process ends, or answered without doing it.
    NotTaken,
    // The keyring was not reached.
    NotReached,
};

Outcome Ask(const char* operation, const QString& name, const QByteArray& input = QByteArray(),
            QByteArray* output = nullptr)
{
    const KeyringAnswer answer = CallKeyring(operation, name, input, output);
    if (answer.status == kDone)
        return Outcome::Done;
    if (answer.status == kEntryNotFound)
        return Outcome::NotHeld;
    if (answer.status == kNoBackendAvailable || answer.status == kNotImplemented || answer.status == kOtherError) {
        g_known.store(kNoKeyring);
        return Outcome::NoKeyring;
    }
    if (!answer.status && !answer.prompted && !answer.abandoned)
        return Outcome::NotReached;
    // A keyring that asked the user and did not end done: the user refused
    // it or let it be, so this process asks it no more.
    if (answer.prompted)
        g_known.store(kKeyringRefused);
    return Outcome::NotTaken;
}

// Tells the user, once, that values now go to the planner's own file; not
// while the planner ends, which the message would only hold up.
void TellKeptInFile()
{
    theLog.Log("CSecretStore", __LINE__, 2,
               "The keyring did not take a secret: it is kept in the planner's file, as are the secrets stored "
               "after it");
    if (g_callsEnded.load())
        return;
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

// Writes the file's entry for name: its value, or the mark that it was
// removed (value none), in one change.
bool FileSet(const QString& name, const std::optional<QString>& value)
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
    const QString secrets = QLatin1String(kSecretStoreSection);
    const QString removed = QLatin1String(kRemovedSection);
    const bool ok = value ? SecretsFile().Apply({{CIniChange::SetValue, secrets, name, *value},
                                                 {CIniChange::RemoveValue, removed, name, QString()}})
                          : SecretsFile().Apply({{CIniChange::RemoveValue, secrets, name, QString()},
                                                 {CIniChange::SetValue, removed, name, QString()}});
    TightenFile();
    return ok;
}

// Takes the file's entry for name away (the keyring's answer is then the
// one read): true when none is left.
bool FileForget(const QString& name)
{
    return !QFile::exists(CSecretStore::FilePath())
           || SecretsFile().Apply({{CIniChange::RemoveValue, QLatin1String(kSecretStoreSection), name, QString()},
                                   {CIniChange::RemoveValue, QLatin1String(kRemovedSection), name, QString()}});
}

// What the file says of name. The file holds the newer truth where it has
// an entry: a value goes there when the keyring did not take it, a mark
// when the keyring did not remove it, and both go once it has.
enum class InFile { Nothing, Value, Removed, Unreadable };

InFile FileEntry(const QString& name, QString& value)
{
    const QString path = CSecretStore::FilePath();
    if (!QFile::exists(path))
        return InFile::Nothing;
    if (!QFile(path).open(QIODevice::ReadOnly))
        return InFile::Unreadable;
    const CIniFile file = SecretsFile();
    if (const std::optional<QString> stored = file.Read(QLatin1String(kSecretStoreSection), name)) {
        value = *stored;
        return InFile::Value;
    }
    return file.Read(QLatin1String(kRemovedSection), name) ? InFile::Removed : InFile::Nothing;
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
    if (!on) {
        g_known.store(kKeyringUsable);
        g_callsEnded.store(false);
    }
}

void CSecretStore::EndKeyringCalls()
{
    g_callsEnded.store(true);
}

CSecretStore::Result CSecretStore::Get(const QString& name, QString& value)
{
    switch (FileEntry(name, value)) {
    case InFile::Value: return Found;
    case InFile::Removed: return NotFound;
    case InFile::Unreadable: return Failed;
    case InFile::Nothing: break;
    }
    const Keyring keyring = KeyringForThisCall();
    if (keyring == Keyring::None)
        return NotFound;
    // A keyring not asked may hold the name.
    if (keyring != Keyring::Asked)
        return Failed;
    QByteArray read;
    switch (Ask("read", name, QByteArray(), &read)) {
    case Outcome::Done:
        value = QString::fromUtf8(read);
        return Found;
    case Outcome::NotHeld:
    case Outcome::NoKeyring:
        return NotFound;
    case Outcome::NotTaken:
    case Outcome::NotReached:
        break;
    }
    return Failed;
}

bool CSecretStore::Set(const QString& name, const QString& value)
{
    const Keyring keyring = KeyringForThisCall();
    // The file's value is read before the keyring's, but keeping a secret
    // in clear is the user's to be told, not this call's to choose.
    if (keyring == Keyring::Unreachable)
        return false;
    if (keyring == Keyring::Asked) {
        switch (Ask("write", name, value.toUtf8())) {
        case Outcome::Done:
            // An entry left in the file would hide the keyring's value.
            return FileForget(name);
        case Outcome::NotReached:
            return false;
        case Outcome::NotTaken:
            // Kept as where no keyring runs, and the user told so.
            g_known.store(kKeyringRefused);
            if (!FileSet(name, value))
                return false;
            TellKeptInFile();
            return true;
        case Outcome::NotHeld:
        case Outcome::NoKeyring:
            break;
        }
    }
    return FileSet(name, value);
}

bool CSecretStore::Remove(const QString& name)
{
    const Keyring keyring = KeyringForThisCall();
    // Not reached now: nothing is removed, and the caller may try again.
    if (keyring == Keyring::Unreachable)
        return false;
    bool gone = keyring == Keyring::None;
    if (keyring == Keyring::Asked) {
        const Outcome outcome = Ask("delete", name);
        if (outcome == Outcome::NotReached)
            return false;
        gone = outcome == Outcome::Done || outcome == Outcome::NotHeld || outcome == Outcome::NoKeyring;
    }
    // What the keyring may still hold is marked removed in the file, so
    // that no read brings it back.
    return gone ? FileForget(name) : FileSet(name, std::nullopt);
}
