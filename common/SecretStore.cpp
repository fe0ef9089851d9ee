#include "common/SecretStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "common/SecretDecision.h"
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
// Values the file's plain lines cannot give back as they were (blanks at
// either end), in base64 of their UTF-8.
const char* const kEncodedSection = "Encoded";
// When each name's entry was written, and in which of the sections above.
const char* const kWrittenSection = "Written";
// The keyring's items of each name as they were when its entry was written
// ("<count> <last change, seconds since 1970>").
const char* const kSeenSection = "Seen";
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

// The keyring program's exit status.
enum KeyringStatus {
    kDone = 0,
    kEntryNotFound = 1,
    // The session bus has no keyring and cannot start one.
    kNoBackendAvailable = 5,
    // The keyring erred, or vanished during the call.
    kOtherError = 7,
    // It answered without doing what was asked.
    kNotDone = 16,
};
// How long a keyring program that was given up has to dismiss its prompt.
constexpr int kDismissMs = 2000;

std::atomic<bool> g_fileOnly{false};
// What this process learnt of the keyring: it cannot be asked here (no
// keyring program: the file is then the only store), or it asked the user
// and was refused or left unanswered, after which this process keeps to
// the file (the keyring may still hold values, which it then cannot read).
// Whether a keyring is on the bus is asked afresh by every call.
enum KeyringKnown { kKeyringUsable, kNoKeyring, kKeyringRefused };
std::atomic<int> g_known{kKeyringUsable};
// Set when the process ends (a close, a termination signal): every call
// waiting on the keyring gives up, and no later one asks it. Set from a
// signal handler too, so a lock-free flag.
std::atomic<bool> g_callsEnded{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// This thread's caller gave its call up (a wait closed by the user): set
// for the duration of one call of the store's, checked as g_callsEnded is.
thread_local const std::atomic<bool>* t_giveUp = nullptr;
bool GivenUp()
{
    return g_callsEnded.load() || (t_giveUp && t_giveUp->load());
}

std::atomic<bool> g_noThreadLogged{false};
std::atomic<bool> g_noAnswerLogged{false};
std::atomic<bool> g_noKeyringLogged{false};
// The user was told that secrets are kept in the file.
std::atomic<bool> g_told{false};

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
        if (!GivenUp())
            m_process.waitForFinished(ms);
        ReadPromptLines();
        return m_process.state() == QProcess::NotRunning || TimeUp() || GivenUp();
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
    if (GivenUp()) {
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
        answer.abandoned = cancelled || (process.state() != QProcess::NotRunning && GivenUp());
        if (!answer.abandoned && process.state() == QProcess::NotRunning
            && process.exitStatus() == QProcess::NormalExit) {
            answer.status = process.exitCode();
            if (output)
                *output = process.readAllStandardOutput();
        }
    }
    if (process.state() != QProcess::NotRunning) {
        // Asked to end, the program dismisses its prompt: the keyring does
        // not take a prompt off the screen when its caller goes, and no
        // answer typed later may go into a keyring no one then asks. One
        // that does not end by then is killed.
        process.terminate();
        if (!process.waitForFinished(kDismissMs)) {
            process.kill();
            process.waitForFinished(-1);
        }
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
    else if (*answer.status == kOtherError)
        theLog.Log("CSecretStore", __LINE__, 2, "The keyring failed a %s: it erred or went away", operation);
    else if (*answer.status == kNoBackendAvailable && !g_noKeyringLogged.exchange(true))
        theLog.Log("CSecretStore", __LINE__, 1, "No keyring on the session bus: secrets are kept in the planner's file");
    return answer;
}

// What a keyring call came to, its answer checked.
enum class Outcome {
    // Done, as the keyring program saw afterwards.
    Done,
    // The keyring holds no such name (a read, a delete).
    NotHeld,
    // No keyring here, as the session bus says.
    NoKeyring,
    // The keyring was asked and failed (erred, or went away mid-call).
    Failed,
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
    if (answer.status == kNoBackendAvailable)
        return Outcome::NoKeyring;
    if (answer.status == kOtherError)
        return Outcome::Failed;
    // No answer of the keyring's: the program could not ask it.
    if (answer.status != kNotDone && !answer.prompted && !answer.abandoned)
        return Outcome::NotReached;
    // A keyring that asked the user and did not end done: the user refused
    // it or let it be, so this process asks it no more.
    if (answer.prompted)
        g_known.store(kKeyringRefused);
    return Outcome::NotTaken;
}

// Shows the message (with its detail) on the UI thread: from a worker
// without waiting there, as the UI thread may itself be waiting for this
// worker.
void TellUser(int message, const QString& detail)
{
    if (OnUiThread()) {
        CUserPrompt::Current().ShowMessageDetail(message, detail, CUserPrompt::LayoutOk);
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [message, detail] { CUserPrompt::Current().ShowMessageDetail(message, detail, CUserPrompt::LayoutOk); },
            Qt::QueuedConnection);
}

// The same, its detail the file's path.
void TellAboutTheFile(int message)
{
    TellUser(message, CSecretStore::FilePath());
}

// The file's note that a value went into it, in clear, while the planner
// ended, untold then: the next process tells it.
const char* const kUntoldSection = "Untold";
const char* const kUntoldKey = "KeptWhileEnding";

// Tells the user, once in a process, that values now go to the planner's
// own file; while the planner ends, which the message would only hold up,
// the next process tells it.
void TellKeptInFile()
{
    theLog.Log("CSecretStore", __LINE__, 2,
               "The keyring did not take a secret: it is kept in the planner's file until the keyring takes it");
    if (g_callsEnded.load()) {
        CIniFile(CSecretStore::FilePath()).SetString(QLatin1String(kUntoldSection), QLatin1String(kUntoldKey),
                                                     QStringLiteral("1"));
        return;
    }
    if (!g_told.exchange(true))
        TellAboutTheFile(CSecretStore::kKeptInFileMessage);
}

// The first call of a process tells what the last one kept in the file
// while it ended, once.
std::atomic<bool> g_untoldAsked{false};
void TellWhatAnEndingKept()
{
    if (g_fileOnly.load() || g_callsEnded.load() || g_untoldAsked.exchange(true)
        || !QFile::exists(CSecretStore::FilePath()))
        return;
    CIniFile file(CSecretStore::FilePath());
    if (!file.Read(QLatin1String(kUntoldSection), QLatin1String(kUntoldKey)))
        return;
    if (!file.RemoveKey(QLatin1String(kUntoldSection), QLatin1String(kUntoldKey)))
        return;
    theLog.Log("CSecretStore", __LINE__, 2,
               "Secrets were kept in the planner's file while the planner ended last: the user is told");
    TellAboutTheFile(CSecretStore::kKeptWhileEndingMessage);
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

QString LastSeenPath();
QString CallsLockPath();

// The planner's files of its secrets are its user's alone, however they
// were met (made by hand, copied from elsewhere).
void TightenFile()
{
    for (const QString& path : {CSecretStore::FilePath(), LastSeenPath(), CallsLockPath()}) {
        if (QFileInfo(path).isFile())
            ::chmod(QFile::encodeName(path).constData(), 0600);
    }
}

QString CallsLockPath()
{
    return QFileInfo(CSecretStore::FilePath()).absolutePath() + QStringLiteral("/keyring-calls.lock");
}

// The calls of one process's thread that are inside the calls' order now.
thread_local int t_orderDepth = 0;

// Storing and judging a name is ordered across processes (two planners, a
// planner's UI thread and its worker): each call holds an exclusive lock
// (flock) on a file beside the secrets file while it asks the keyring and
// changes the file, so that no store reads back another's write as its
// own refusal, and the one that ends last is the one read. A call waits for
// it as long as for a keyring's answer (the holder may wait on a prompt),
// and then goes on unordered, said in the log; also where it gives up. A
// call made inside another of the same thread (from the wait's events) is
// inside its order already.
class COrderedCall
{
public:
    COrderedCall()
    {
        if (t_orderDepth++ > 0 || g_fileOnly.load() || !PrepareFolder())
            return;
        const QByteArray path = QFile::encodeName(CallsLockPath());
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        const QDeadlineTimer deadline(kKeyringAnswerMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || GivenUp() || deadline.hasExpired()) {
                theLog.Log("CSecretStore", __LINE__, 2,
                           "Another call of the secret store held its order too long: this call goes on unordered");
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            ::usleep(20000);
        }
    }
    ~COrderedCall()
    {
        --t_orderDepth;
        if (m_fd >= 0)
            ::close(m_fd);
    }
    COrderedCall(const COrderedCall&) = delete;
    COrderedCall& operator=(const COrderedCall&) = delete;

private:
    int m_fd = -1;
};

// The file's sections of a name's entry, and the word by which its time
// record names each.
struct EntrySection
{
    const char* section;
    const char* word;
};
const EntrySection kPlain = {kSecretStoreSection, "value"};
const EntrySection kEncoded = {kEncodedSection, "encoded"};
const EntrySection kMark = {kRemovedSection, "removed"};
const EntrySection* const kEntrySections[] = {&kPlain, &kEncoded, &kMark};

// A value the ini file gives back as it was written: one line, no blanks
// at either end (which its reader drops).
bool Plain(const QString& value)
{
    return value == value.trimmed() && !value.contains(u'\n') && !value.contains(u'\r') && !value.contains(QChar(0));
}

// The keyring's items of a name, asked without a prompt.
struct KeyringItems
{
    int count = 0;
    // When the newest last changed, in seconds since 1970.
    qint64 modified = 0;
    // A write or removal now needs no prompt.
    bool unlocked = false;
    // The value of the name this process last saw the keyring hold, as a
    // salted fingerprint ("<salt>:<digest>", hex), where it saw one.
    QString fingerprint = {};
};

// A fingerprint of value: many rounds of SHA-256 over a random salt, so
// that it gives the value away to no one who reads the file it is kept in.
constexpr int kFingerprintRounds = 5000;
QByteArray Digest(const QByteArray& salt, const QString& value)
{
    QByteArray digest = value.toUtf8();
    for (int round = 0; round < kFingerprintRounds; ++round)
        digest = QCryptographicHash::hash(salt + digest, QCryptographicHash::Sha256);
    return digest;
}

// Whether value is the one fingerprint was made of.
bool SameValue(const QString& fingerprint, const QString& value)
{
    const QStringList parts = fingerprint.split(u':');
    return parts.size() == 2
           && Digest(QByteArray::fromHex(parts[0].toLatin1()), value).toHex() == parts[1].toLatin1();
}

// What the planner last knew of the keyring's items of each name, from a
// value it stored there or read from it, or a name it found none of: how
// many there were, when the newest last changed (on the keyring's clock),
// and a salted fingerprint of their value ("-" for none), in one line
// "<fingerprint> <count> <last change>". A file entry written later records
// it, so that a later change of the item that left its value as it was (a
// label edited in a keyring manager, the same value stored again) is not
// taken for a newer value, also by a process that never read the value
// itself, or one that no longer asks the keyring (after a cancelled
// prompt). The count and time tie the fingerprint to the items it was
// taken of: a line that does not match the items the keyring shows (a file
// copied from another home, or left from before another program's change)
// gives no fingerprint. Kept in a file of its own beside the secrets file,
// which then holds nothing while the keyring takes every value.
const char* const kLastSeenSection = "Seen";
std::mutex g_seenMutex;

struct Knowledge
{
    QString fingerprint;
    int count = 0;
    qint64 modified = 0;
};

std::optional<KeyringItems> Look(const QString& name);

QString LastSeenPath()
{
    return QFileInfo(CSecretStore::FilePath()).absolutePath() + QStringLiteral("/keyring-seen.ini");
}

// What the file says of name; none where it says nothing usable (no file,
// a damaged one, a line of another form, or a folder in its place).
std::optional<Knowledge> Known(const QString& name)
{
    const std::lock_guard<std::mutex> lock(g_seenMutex);
    if (!QFileInfo(LastSeenPath()).isFile())
        return std::nullopt;
    const QStringList fields =
        CIniFile(LastSeenPath()).GetString(QLatin1String(kLastSeenSection), name).split(u' ', Qt::SkipEmptyParts);
    if (fields.size() != 3)
        return std::nullopt;
    Knowledge known;
    bool count = false, modified = false;
    known.count = fields[1].toInt(&count);
    known.modified = fields[2].toLongLong(&modified);
    if (fields[0] != QLatin1String("-"))
        known.fingerprint = fields[0];
    if (!count || !modified || known.count < 0 || (known.count > 0) == known.fingerprint.isEmpty()
        || (!known.fingerprint.isEmpty() && known.fingerprint.split(u':').size() != 2))
        return std::nullopt;
    return known;
}

// The keyring holds value for name now (none: no item of it), as this
// process just stored, removed or read: what it shows of its items is
// kept with it. Where it shows no times, nothing is kept, as a fingerprint
// could then not be tied to the items.
void SawInTheKeyring(const QString& name, const std::optional<QString>& value)
{
    const std::optional<KeyringItems> items = Look(name);
    const std::optional<Knowledge> known = Known(name);
    const std::lock_guard<std::mutex> lock(g_seenMutex);
    CIniFile file(LastSeenPath());
    if (!items || (items->count > 0 && (items->modified == 0 || !value)) || !PrepareFolder()) {
        if (QFileInfo(LastSeenPath()).isFile())
            file.RemoveKey(QLatin1String(kLastSeenSection), name);
        return;
    }
    QString fingerprint = QStringLiteral("-");
    if (items->count > 0) {
        if (known && !known->fingerprint.isEmpty() && SameValue(known->fingerprint, *value)) {
            fingerprint = known->fingerprint;
        } else {
            QByteArray salt(16, Qt::Uninitialized);
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
            fingerprint = QString::fromLatin1(salt.toHex() + ':' + Digest(salt, *value).toHex());
        }
    }
    file.SetString(QLatin1String(kLastSeenSection), name,
                   fingerprint + u' ' + QString::number(items->count) + u' ' + QString::number(items->modified));
}

// The record an entry written now carries: the keyring's items as a look
// without a prompt shows them (look, where one was made), with the
// fingerprint the planner knows of them; where the keyring shows no times
// (locked since its daemon started), or was not looked at, what the
// planner last knew of them. None where it knows nothing.
std::optional<KeyringItems> RecordOf(const QString& name, const std::optional<KeyringItems>& look)
{
    const std::optional<Knowledge> known = Known(name);
    if (look && (look->modified != 0 || look->count == 0)) {
        const bool tied = known && known->count == look->count && known->modified == look->modified;
        return KeyringItems{look->count, look->modified, false, tied ? known->fingerprint : QString()};
    }
    if (look) {
        if (known && known->count == look->count)
            return KeyringItems{look->count, known->modified, false, known->fingerprint};
        return KeyringItems{look->count, 0, false, QString()};
    }
    if (known)
        return KeyringItems{known->count, known->modified, false, known->fingerprint};
    return std::nullopt;
}

std::optional<KeyringItems> Look(const QString& name)
{
    QByteArray out;
    if (Ask("look", name, QByteArray(), &out) != Outcome::Done)
        return std::nullopt;
    const QList<QByteArray> fields = out.trimmed().split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    return KeyringItems{fields[0].toInt(), fields[1].toLongLong(), fields[2] == "1"};
}

// What the file says of name. Its entry is a value or a removal mark, with
// the time it was written and, where the keyring answered then, its items
// as they were when the entry was written: an entry the planner wrote is
// pending until the keyring holds it, and the keyring's item is newer only
// where it changed after that. An entry without that record (an older
// build's, or one written while the keyring could not be asked) is judged
// by the times of the two.
struct FileEntry
{
    enum Kind { Nothing, Value, Removed, Unreadable } kind = Nothing;
    QString value;
    qint64 writtenMs = 0;
    // Written by an older build, with no time of its own yet.
    bool unstamped = false;
    // The keyring's items of the name when the entry was written.
    std::optional<KeyringItems> seen;
    // Met while the file still holds this entry as read.
    QList<CIniChange> unchanged;
};

// The entry of name in one read of the file (an older build's without its
// time).
FileEntry EntryIn(const CIniSnapshot& file, const QString& name)
{
    FileEntry entry;
    const auto held = [&](const char* section) { return file.Read(QLatin1String(section), name); };
    for (const char* section : {kSecretStoreSection, kEncodedSection, kRemovedSection, kWrittenSection, kSeenSection}) {
        const std::optional<QString> now = held(section);
        entry.unchanged.append({now ? CIniChange::ExpectValue : CIniChange::ExpectNone, QLatin1String(section), name,
                                now.value_or(QString())});
    }
    const auto take = [&](const EntrySection& from) {
        const std::optional<QString> stored = held(from.section);
        if (!stored)
            return false;
        if (&from == &kMark) {
            entry.kind = FileEntry::Removed;
        } else if (&from == &kEncoded) {
            // A damaged line gives no value, which is not a value.
            const auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            const QString text = QString::fromUtf8(*decoded);
            entry.kind = decoded && text.toUtf8() == *decoded ? FileEntry::Value : FileEntry::Unreadable;
            entry.value = entry.kind == FileEntry::Value ? text : QString();
        } else {
            entry.kind = FileEntry::Value;
            entry.value = *stored;
        }
        return true;
    };
    // "<ms since 1970> <word of the section>", written with the entry.
    const QStringList written = held(kWrittenSection).value_or(QString()).split(u' ');
    bool stamped = false;
    const qint64 ms = written.size() == 2 ? written[0].toLongLong(&stamped) : 0;
    for (const EntrySection* from : kEntrySections) {
        if (stamped && written[1] == QLatin1String(from->word) && take(*from)) {
            entry.writtenMs = ms;
            // "<count> <modified> [<fingerprint>]" of the keyring's items
            // then.
            const QStringList seen = held(kSeenSection).value_or(QString()).split(u' ');
            bool count = false, modified = false;
            if (seen.size() == 2 || seen.size() == 3)
                entry.seen = KeyringItems{seen[0].toInt(&count), seen[1].toLongLong(&modified), false,
                                          seen.value(2)};
            if (!count || !modified)
                entry.seen.reset();
            return entry;
        }
    }
    // An older build's entry: a plain value, else a mark.
    entry.unstamped = take(kPlain) || take(kEncoded) || take(kMark);
    return entry;
}

// An older build's entries carry no time, and the file's last change stood
// for it: any later change of the file (another name's entry, by this build
// or an older one) then made a stale entry the newest. Each is given that
// time once, when this build first meets the file, and keeps it.
void StampOlderEntries(const CIniSnapshot& file)
{
    const qint64 changed = QFileInfo(CSecretStore::FilePath()).lastModified().toMSecsSinceEpoch();
    QList<CIniChange> stamps;
    QStringList names;
    for (const EntrySection* from : kEntrySections) {
        for (const QString& name : file.Keys(QLatin1String(from->section))) {
            if (names.contains(name, Qt::CaseInsensitive))
                continue;
            names.append(name);
            const FileEntry entry = EntryIn(file, name);
            if (!entry.unstamped)
                continue;
            const EntrySection& kind = entry.kind == FileEntry::Removed ? kMark
                                       : file.Read(QLatin1String(kSecretStoreSection), name) ? kPlain
                                                                                              : kEncoded;
            stamps += entry.unchanged;
            stamps.append({CIniChange::SetValue, QLatin1String(kWrittenSection), name,
                           QString::number(changed) + u' ' + QLatin1String(kind.word)});
        }
    }
    if (stamps.isEmpty())
        return;
    if (SecretsFile().Apply(stamps))
        theLog.Log("CSecretStore", __LINE__, 1, "Secrets kept by an older build were given the time of their file");
    TightenFile();
}

// The file as it is now, its older build's entries given their time; none
// where it exists but cannot be read.
std::optional<CIniSnapshot> ReadFile()
{
    if (!QFile::exists(CSecretStore::FilePath()))
        return CIniSnapshot();
    std::optional<CIniSnapshot> file = SecretsFile().ReadAll();
    if (!file || !QFile(CSecretStore::FilePath()).open(QIODevice::ReadOnly))
        return std::nullopt;
    StampOlderEntries(*file);
    return SecretsFile().ReadAll();
}

FileEntry ReadEntry(const QString& name)
{
    const std::optional<CIniSnapshot> file = ReadFile();
    // Unreadable, or damaged past the size a secrets file has: what it
    // holds is not known, which is not "nothing".
    if (!file) {
        FileEntry entry;
        entry.kind = FileEntry::Unreadable;
        return entry;
    }
    FileEntry entry = EntryIn(*file, name);
    // Its time could not be kept (a file that cannot be written).
    if (entry.unstamped)
        entry.writtenMs = QFileInfo(CSecretStore::FilePath()).lastModified().toMSecsSinceEpoch();
    return entry;
}

// The changes that take every entry of name away.
QList<CIniChange> Forgetting(const QString& name)
{
    QList<CIniChange> changes;
    for (const char* section : {kSecretStoreSection, kEncodedSection, kRemovedSection, kWrittenSection, kSeenSection})
        changes.append({CIniChange::RemoveValue, QLatin1String(section), name, QString()});
    return changes;
}

// The record of an entry written now: the keyring looked at without a
// prompt where this process may ask it (ask), else what the planner knows.
std::optional<KeyringItems> RecordNow(const QString& name, bool ask)
{
    const bool mayAsk = ask && !GivenUp() && !g_fileOnly.load() && g_known.load() != kNoKeyring;
    return RecordOf(name, mayAsk ? Look(name) : std::nullopt);
}

// Writes the file's entry for name, stamped now: its value, or the mark
// that it was removed (value none), in one change; with the keyring's
// items of the name as they are while it is written.
bool FileSet(const QString& name, const std::optional<QString>& value, const std::optional<KeyringItems>& seen)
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
    // An older build's entries keep the time they had before this change.
    ReadFile();
    const EntrySection& to = !value ? kMark : Plain(*value) ? kPlain : kEncoded;
    const QString stored = !value ? QString() : &to == &kPlain ? *value : QString::fromLatin1(value->toUtf8().toBase64());
    QList<CIniChange> changes = Forgetting(name);
    changes.append({CIniChange::SetValue, QLatin1String(to.section), name, stored});
    changes.append({CIniChange::SetValue, QLatin1String(kWrittenSection), name,
                    QString::number(QDateTime::currentMSecsSinceEpoch()) + u' ' + QLatin1String(to.word)});
    if (seen)
        changes.append({CIniChange::SetValue, QLatin1String(kSeenSection), name,
                        QString::number(seen->count) + u' ' + QString::number(seen->modified)
                            + (seen->fingerprint.isEmpty() ? QString() : u' ' + seen->fingerprint)});
    const bool ok = SecretsFile().Apply(changes);
    TightenFile();
    return ok;
}

// Takes the file's entry for name away (the keyring's answer is then the
// one read): true when none is left. With unchanged, only while the file
// still holds the entry as read then (a newer one stays).
bool FileForget(const QString& name, const QList<CIniChange>& unchanged = {})
{
    if (!QFile::exists(CSecretStore::FilePath()))
        return true;
    if (unchanged.isEmpty())
        ReadFile();
    return SecretsFile().Apply(unchanged + Forgetting(name));
}

// The keyring did what was asked: the file's entry of name, older now,
// leaves it. A file that cannot be read at all (damaged past the size a
// secrets file has) does not undo what the keyring did; said in the log,
// as reads then fail.
bool ForgetBehindTheKeyring(const QString& name)
{
    if (FileForget(name))
        return true;
    if (ReadFile())
        return false;
    theLog.Log("CSecretStore", __LINE__, 2,
               "The planner's file of secrets cannot be read: the keyring took a change that the file may still "
               "contradict");
    return true;
}

// The file's answer for its entry.
CSecretStore::Result Answer(const FileEntry& entry, QString& value)
{
    if (entry.kind == FileEntry::Value) {
        value = entry.value;
        return CSecretStore::Found;
    }
    return entry.kind == FileEntry::Unreadable ? CSecretStore::Failed : CSecretStore::NotFound;
}

} // namespace

namespace SecretDecision {

// Every case of a pending entry, one outcome each. Where the keyring cannot
// be judged now (absent; locked with its value unknown), the entry stays
// and is judged again at the next call; a pending value leaves the file
// only where the keyring holds it (carried in) or took a new value after
// what the entry records of it; a guess is told.
Outcome Decide(Entry entry, Reach reach, Value value, Times times)
{
    // [reach][value][times], times in the order Newer, Older, Unknown.
    using O = Outcome;
    static constexpr O kWithRecord[3][3][3] = {
        // Reachable
        {
            /* value same    */ {O::CarryInTold, O::CarryIn, O::CarryIn},
            /* value changed */ {O::TakeKeyrings, O::TakeKeyrings, O::TakeKeyrings},
            /* value unknown */ {O::CarryInTold, O::CarryIn, O::KeepPending},
        },
        // Locked
        {
            /* value same    */ {O::KeepPending, O::KeepPending, O::KeepPending},
            /* value changed */ {O::TakeKeyrings, O::TakeKeyrings, O::TakeKeyrings},
            /* value unknown */ {O::KeepPending, O::KeepPending, O::KeepPending},
        },
        // Absent
        {
            {O::KeepPending, O::KeepPending, O::KeepPending},
            {O::KeepPending, O::KeepPending, O::KeepPending},
            {O::KeepPending, O::KeepPending, O::KeepPending},
        },
    };
    // An older build's entry records nothing of the keyring: judged by the
    // times of the two alone, whatever the value.
    static constexpr O kWithoutRecord[3][3] = {
        /* Reachable */ {O::TakeKeyrings, O::CarryIn, O::KeepPending},
        /* Locked    */ {O::TakeKeyrings, O::KeepPending, O::KeepPending},
        /* Absent    */ {O::KeepPending, O::KeepPending, O::KeepPending},
    };
    const int r = int(reach), v = int(value), t = int(times);
    return entry == Entry::WithRecord ? kWithRecord[r][v][t] : kWithoutRecord[r][t];
}

} // namespace SecretDecision

namespace {

// Whether the keyring's items of the name changed after what the entry
// records of them (their count, or their last change on the keyring's own
// clock); where the entry records no time, after the entry was written, by
// the planner's clock, where a tie keeps the file's entry (it may have been
// written because the keyring's change of that moment did not hold), said
// in the log.
SecretDecision::Times TimesOf(const FileEntry& entry, const KeyringItems& items)
{
    using SecretDecision::Times;
    if (entry.seen && items.count != entry.seen->count)
        return Times::Newer;
    if (items.count == 0)
        return Times::Older;
    if (items.modified == 0)
        return Times::Unknown;
    if (entry.seen && entry.seen->modified != 0)
        return items.modified > entry.seen->modified ? Times::Newer : Times::Older;
    if (items.modified == entry.writtenMs / 1000)
        theLog.Log("CSecretStore", __LINE__, 2,
                   "A secret's entry in the planner's file and its keyring item changed in the same second: the "
                   "file's entry is kept");
    return items.modified > entry.writtenMs / 1000 ? Times::Newer : Times::Older;
}

// The keyring's value against the one the entry records it held: asked
// for only where the keyring gives it without a prompt.
SecretDecision::Value ValueOf(const QString& name, const FileEntry& entry, const KeyringItems& items)
{
    using SecretDecision::Value;
    if (!entry.seen)
        return Value::Unknown;
    if (items.count == 0 || entry.seen->count == 0)
        return items.count == entry.seen->count ? Value::Same : Value::Changed;
    if (entry.seen->fingerprint.isEmpty() || !items.unlocked)
        return Value::Unknown;
    QByteArray read;
    if (Ask("read", name, QByteArray(), &read) != Outcome::Done)
        return Value::Unknown;
    return SameValue(entry.seen->fingerprint, QString::fromUtf8(read)) ? Value::Same : Value::Changed;
}

// Tells the user, once in a process for each name, that the planner's entry
// of it was used where the keyring held another value that may have been
// the newer (the decision rested on a guess).
void TellGuess(const QString& name)
{
    static std::mutex toldMutex;
    static std::set<QString> told;
    {
        const std::lock_guard<std::mutex> lock(toldMutex);
        if (!told.insert(name.toLower()).second)
            return;
    }
    TellUser(CSecretStore::kGuessedMessage, name);
}

// The file holds an entry for name: the decision table says what becomes of
// it, from what the keyring shows now (nothing where this call does not
// ask it). The file is a fallback, not a second home: an entry carried
// into the keyring (a mark removes the item) leaves the file, as does one
// the keyring's newer value replaces. The entry's answer; nothing where
// the keyring's value is the one to read.
std::optional<CSecretStore::Result> Reconcile(const QString& name, const FileEntry& entry, QString& value, bool ask,
                                              bool* answered = nullptr)
{
    namespace D = SecretDecision;
    const std::optional<KeyringItems> items = ask ? Look(name) : std::nullopt;
    if (answered)
        *answered = items.has_value();
    const D::Reach reach = !items ? D::Reach::Absent : items->unlocked ? D::Reach::Reachable : D::Reach::Locked;
    const D::Outcome outcome = D::Decide(entry.seen ? D::Entry::WithRecord : D::Entry::WithoutRecord, reach,
                                         items ? ValueOf(name, entry, *items) : D::Value::Unknown,
                                         items ? TimesOf(entry, *items) : D::Times::Unknown);
    switch (outcome) {
    case D::Outcome::KeepPending:
        if (items)
            theLog.Log("CSecretStore", __LINE__, 1,
                       "A secret's entry in the planner's file stays: the keyring's item cannot be judged now");
        return Answer(entry, value);
    case D::Outcome::TakeKeyrings:
        theLog.Log("CSecretStore", __LINE__, 1,
                   "The keyring's item took a new value after the planner's entry in its file: the entry leaves "
                   "the file");
        FileForget(name, entry.unchanged);
        return std::nullopt;
    case D::Outcome::CarryInTold:
        theLog.Log("CSecretStore", __LINE__, 2,
                   "A keyring item changed after the planner's entry in its file, and whether to a new value "
                   "cannot be known: the planner's entry is used, and the user told");
        TellGuess(name);
        break;
    case D::Outcome::CarryIn:
        break;
    }
    const auto moved = entry.kind == FileEntry::Value ? Ask("write", name, entry.value.toUtf8())
                       : items->count > 0             ? Ask("delete", name)
                                                      : Outcome::NotHeld;
    if (moved == Outcome::Done || (entry.kind == FileEntry::Removed && moved == Outcome::NotHeld)) {
        SawInTheKeyring(name, entry.kind == FileEntry::Value ? std::optional<QString>(entry.value) : std::nullopt);
        if (FileForget(name, entry.unchanged))
            theLog.Log("CSecretStore", __LINE__, 1, "A secret kept in the planner's file was moved to the keyring");
    }
    return Answer(entry, value);
}

// The keyring answered a call: the file's entries of other names are
// settled with it too, so that none stays in the file, in clear, because
// its own name is not asked for a while.
void SettleTheFile(const QString& asked)
{
    // Not again from the calls this makes.
    static thread_local bool settling = false;
    if (settling || !QFile::exists(CSecretStore::FilePath()))
        return;
    const std::optional<CIniSnapshot> file = SecretsFile().ReadAll();
    if (!file)
        return;
    settling = true;
    QStringList names;
    for (const char* section : {kSecretStoreSection, kEncodedSection, kRemovedSection}) {
        for (const QString& name : file->Keys(QLatin1String(section))) {
            if (name.compare(asked, Qt::CaseInsensitive) != 0 && !names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    for (const QString& name : std::as_const(names)) {
        const FileEntry entry = ReadEntry(name);
        QString value;
        if (entry.kind == FileEntry::Value || entry.kind == FileEntry::Removed)
            Reconcile(name, entry, value, true);
    }
    settling = false;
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
        g_told.store(false);
        g_untoldAsked.store(false);
    }
}

void CSecretStore::EndKeyringCalls()
{
    g_callsEnded.store(true);
}

CSecretStore::Result CSecretStore::Get(const QString& name, QString& value, const std::atomic<bool>* giveUp)
{
    const std::atomic<bool>* const outer = t_giveUp;
    t_giveUp = giveUp ? giveUp : outer;
    const auto restore = qScopeGuard([outer] { t_giveUp = outer; });
    TellWhatAnEndingKept();
    TightenFile();
    const COrderedCall ordered;
    const FileEntry entry = ReadEntry(name);
    if (entry.kind == FileEntry::Unreadable) {
        theLog.Log("CSecretStore", __LINE__, 2,
                   "The planner's file of secrets, or its entry of a secret, cannot be read: the secret is not read");
        return Failed;
    }
    const Keyring keyring = KeyringForThisCall();
    if (entry.kind != FileEntry::Nothing) {
        bool answered = false;
        if (const std::optional<Result> answer = Reconcile(name, entry, value, keyring == Keyring::Asked, &answered)) {
            if (answered)
                SettleTheFile(name);
            return *answer;
        }
    }
    if (keyring == Keyring::None)
        return NotFound;
    // A keyring not asked may hold the name.
    if (keyring != Keyring::Asked)
        return Failed;
    QByteArray read;
    switch (Ask("read", name, QByteArray(), &read)) {
    case Outcome::Done:
        value = QString::fromUtf8(read);
        SawInTheKeyring(name, value);
        SettleTheFile(name);
        return Found;
    case Outcome::NotHeld:
        SawInTheKeyring(name, std::nullopt);
        SettleTheFile(name);
        return NotFound;
    case Outcome::NoKeyring:
        return NotFound;
    case Outcome::NotTaken:
    case Outcome::Failed:
    case Outcome::NotReached:
        break;
    }
    return Failed;
}

bool CSecretStore::Set(const QString& name, const QString& value)
{
    TellWhatAnEndingKept();
    TightenFile();
    const COrderedCall ordered;
    const Keyring keyring = KeyringForThisCall();
    // Not reached now: the keyring's older value may be newer than nothing
    // the file could say, so nothing is stored.
    if (keyring == Keyring::Unreachable)
        return false;
    if (keyring == Keyring::Asked) {
        switch (Ask("write", name, value.toUtf8())) {
        case Outcome::Done: {
            SawInTheKeyring(name, value);
            // An entry left in the file is older than the keyring's now.
            const bool forgotten = ForgetBehindTheKeyring(name);
            SettleTheFile(name);
            return forgotten;
        }
        case Outcome::NotReached:
            return false;
        case Outcome::NotTaken:
        case Outcome::Failed:
            // Kept as where no keyring runs, and the user told so, as are
            // the values this process stores after it: each is pending
            // until the keyring holds it, and carried into the keyring once
            // that answers unlocked.
            g_known.store(kKeyringRefused);
            break;
        case Outcome::NotHeld:
        case Outcome::NoKeyring:
            return FileSet(name, value, RecordNow(name, false));
        }
    } else if (keyring == Keyring::None) {
        return FileSet(name, value, RecordNow(name, false));
    }
    // A keyring that did not take it, now or earlier in this process (a
    // prompt cancelled at a read, say): the value goes into the file in
    // clear, which the user is told. The keyring's items are looked at
    // only where it answered this call: a process that keeps to the file
    // asks it nothing, and records what it knows of them.
    if (!FileSet(name, value, RecordNow(name, keyring == Keyring::Asked)))
        return false;
    TellKeptInFile();
    return true;
}

bool CSecretStore::Remove(const QString& name)
{
    TellWhatAnEndingKept();
    TightenFile();
    const COrderedCall ordered;
    const Keyring keyring = KeyringForThisCall();
    // Not reached now: nothing is removed, and the caller may try again.
    if (keyring == Keyring::Unreachable)
        return false;
    if (keyring == Keyring::None)
        return FileForget(name);
    bool look = false;
    if (keyring == Keyring::Asked) {
        const Outcome outcome = Ask("delete", name);
        if (outcome == Outcome::NotReached)
            return false;
        if (outcome == Outcome::Done || outcome == Outcome::NotHeld) {
            SawInTheKeyring(name, std::nullopt);
            const bool forgotten = ForgetBehindTheKeyring(name);
            SettleTheFile(name);
            return forgotten;
        }
        look = outcome != Outcome::NoKeyring;
    }
    // What the keyring may still hold (also one that is not on the bus
    // now, and may be again) is marked removed in the file, pending until
    // the keyring no longer holds it, so that no read brings it back.
    return FileSet(name, std::nullopt, RecordNow(name, look));
}
