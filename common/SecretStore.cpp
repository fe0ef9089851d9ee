#include "common/SecretStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {

const char* const kSecretStoreSection = "Secrets";
// Names removed where no keyring was: a keyring met later loses them too.
const char* const kRemovedSection = "Removed";
// Values the file's plain lines cannot give back as they were (blanks at
// either end, line breaks), in base64 of their UTF-8.
const char* const kEncodedSection = "Encoded";
// When each name's entry was written ("<ms since 1970> <word>"), so that
// moving it into a keyring can tell which of the two was stored later.
const char* const kWrittenSection = "Written";
// What older builds kept beside the entries, read by none now and taken
// away with them.
const char* const kRetiredSections[] = {"Seen", "Untold"};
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
// and was refused or left unanswered, after which this run asks it no more
// (values then stored are held for this run). Whether a keyring is on the
// bus is asked afresh by every call.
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
bool GivenUpByUser()
{
    return t_giveUp && t_giveUp->load();
}
bool GivenUp()
{
    return g_callsEnded.load() || GivenUpByUser();
}

using CGiveUpScope = CSecretStore::CGiveUpScope;
// Keyring calls under way now.
std::atomic<int> g_underWay{0};

std::atomic<bool> g_noThreadLogged{false};
std::atomic<bool> g_noAnswerLogged{false};
std::atomic<bool> g_noKeyringLogged{false};
// The user was told that a value was not saved.
std::atomic<bool> g_told{false};

// Values the keyring did not take, held for this run (none: removed in
// this run where the keyring did not carry it out).
std::mutex g_heldMutex;
std::map<QString, std::optional<QString>> g_held;

std::optional<std::optional<QString>> Held(const QString& name)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    const auto it = g_held.find(name);
    if (it == g_held.end())
        return std::nullopt;
    return it->second;
}

void Hold(const QString& name, const std::optional<QString>& value)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    g_held[name] = value;
}

void Release(const QString& name)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    g_held.erase(name);
}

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
// process limit), the call cannot reach the keyring; the next call asks
// again, as the limit may pass.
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
                   "No thread can be made for the keyring: secrets are neither read nor stored meanwhile");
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
    // Given up at the user's cancel of a window's wait for it.
    bool byUser = false;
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

// One keyring call ("read", "write", "delete", "look" or "rename" of name;
// a write's value, or a rename's new name, goes in on input, a read's comes
// back in output), made by the keyring program and waited for a bounded
// time. While the keyring shows a prompt of its own, the call waits on the
// user behind a wait the user may cancel, which the UI thread shows while
// the windows keep painting. Until then it runs no events: a close request
// or a timer handled in the middle of a call would run the planner's code
// inside its own.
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
        answer.byUser = !g_callsEnded.load();
        return answer;
    }
    ++g_underWay;
    const auto over = qScopeGuard([] { --g_underWay; });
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
        if (!ended && wait.PromptOpen() && OnUiThread()) {
            cancelled = CUserPrompt::Current().ShowWait(CSecretStore::kPromptWaitMessage,
                                                        [&wait] { return wait.Look(0); })
                        == IDCANCEL;
        } else if (!ended && wait.PromptOpen()) {
            cancelled = WaitFromWorker(wait);
        }
        answer.prompted = wait.Prompted();
        answer.abandoned = cancelled || (process.state() != QProcess::NotRunning && GivenUp());
        answer.byUser = !cancelled && answer.abandoned && !g_callsEnded.load() && GivenUpByUser();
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
        if (answer.byUser) {
            theLog.Log("CSecretStore", __LINE__, 1,
                       "A keyring call was given up at the user's cancel of its wait: nothing was stored or removed "
                       "by it");
        } else if (answer.abandoned && !cancelled) {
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
    // The keyring holds no such name (a read, a delete, a rename's source).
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
    // The user gave the call up at the window's wait: nothing done.
    GivenUp,
};

Outcome Ask(const char* operation, const QString& name, const QByteArray& input = QByteArray(),
            QByteArray* output = nullptr)
{
    const KeyringAnswer answer = CallKeyring(operation, name, input, output);
    if (answer.byUser)
        return Outcome::GivenUp;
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
    // it or let it be, so this run asks it no more.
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

// The keyring did not take a value (or a removal): this run holds it, and
// the user is told once in a run that it was not saved.
void HoldForThisRun(const QString& name, const std::optional<QString>& value)
{
    Hold(name, value);
    theLog.Log("CSecretStore", __LINE__, 2,
               value ? "The keyring did not take a secret: it is used for this run alone and asked for again"
                     : "The keyring did not carry a removal out: the secret is not used for this run");
    if (!value || g_callsEnded.load() || g_told.exchange(true))
        return;
    TellUser(CSecretStore::kNotSavedMessage, QString());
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

// The planner's file of its secrets is its user's alone, however it was
// met (made by hand, copied from elsewhere).
void TightenFile()
{
    if (QFileInfo(CSecretStore::FilePath()).isFile())
        ::chmod(QFile::encodeName(CSecretStore::FilePath()).constData(), 0600);
}

// The files older builds kept beside secrets.ini, of no use now.
QStringList RetiredFiles()
{
    const QString folder = QFileInfo(CSecretStore::FilePath()).absolutePath();
    return {folder + QStringLiteral("/keyring-seen.ini"), folder + QStringLiteral("/keyring-calls.lock")};
}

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

// What the file says of name: a value or a removal mark, with the time it
// was written (an older build's entry without one: the file's last change).
struct FileEntry
{
    enum Kind { Nothing, Value, Removed, Unreadable } kind = Nothing;
    QString value;
    qint64 writtenMs = 0;
    // Met while the file still holds this entry as read.
    QList<CIniChange> unchanged;
};

QStringList AllSections()
{
    QStringList sections = {QLatin1String(kSecretStoreSection), QLatin1String(kEncodedSection),
                            QLatin1String(kRemovedSection), QLatin1String(kWrittenSection)};
    for (const char* retired : kRetiredSections)
        sections.append(QLatin1String(retired));
    return sections;
}

FileEntry EntryIn(const CIniSnapshot& file, const QString& name)
{
    FileEntry entry;
    const auto held = [&](const char* section) { return file.Read(QLatin1String(section), name); };
    for (const QString& section : AllSections()) {
        const std::optional<QString> now = file.Read(section, name);
        entry.unchanged.append(
            {now ? CIniChange::ExpectValue : CIniChange::ExpectNone, section, name, now.value_or(QString())});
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
            return entry;
        }
    }
    // An older build's entry (or one whose time names another section): a
    // plain value, else an encoded one, else a mark, as of the file's last
    // change.
    if (take(kPlain) || take(kEncoded) || take(kMark))
        entry.writtenMs = QFileInfo(CSecretStore::FilePath()).lastModified().toMSecsSinceEpoch();
    return entry;
}

// The file's names with an entry.
QStringList NamesIn(const CIniSnapshot& file)
{
    QStringList names;
    for (const EntrySection* from : kEntrySections) {
        for (const QString& name : file.Keys(QLatin1String(from->section))) {
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    return names;
}

// The file as it is now; none where it exists but cannot be read.
std::optional<CIniSnapshot> ReadFile()
{
    if (!QFile::exists(CSecretStore::FilePath()))
        return CIniSnapshot();
    std::optional<CIniSnapshot> file = SecretsFile().ReadAll();
    if (!file || !QFile(CSecretStore::FilePath()).open(QIODevice::ReadOnly))
        return std::nullopt;
    return file;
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
    return EntryIn(*file, name);
}

// The changes that take every entry of name away.
QList<CIniChange> Forgetting(const QString& name)
{
    QList<CIniChange> changes;
    for (const QString& section : AllSections())
        changes.append({CIniChange::RemoveValue, section, name, QString()});
    return changes;
}

// The changes that write the file's entry for name, stamped now: its
// value, or the mark that it was removed (value none).
QList<CIniChange> Writing(const QString& name, const std::optional<QString>& value)
{
    const EntrySection& to = !value ? kMark : Plain(*value) ? kPlain : kEncoded;
    const QString stored = !value ? QString() : &to == &kPlain ? *value : QString::fromLatin1(value->toUtf8().toBase64());
    QList<CIniChange> changes = Forgetting(name);
    changes.append({CIniChange::SetValue, QLatin1String(to.section), name, stored});
    changes.append({CIniChange::SetValue, QLatin1String(kWrittenSection), name,
                    QString::number(QDateTime::currentMSecsSinceEpoch()) + u' ' + QLatin1String(to.word)});
    return changes;
}

// Writes the file's entry for name, stamped now: its value, or the mark
// that it was removed (value none), in one change.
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
    const bool ok = SecretsFile().Apply(Writing(name, value));
    TightenFile();
    return ok;
}

// Takes the file's entry for name away: true when none is left. With
// unchanged, only while the file still holds the entry as read then (one
// written meanwhile stays).
bool FileForget(const QString& name, const QList<CIniChange>& unchanged = {})
{
    if (!QFile::exists(CSecretStore::FilePath()))
        return true;
    return SecretsFile().Apply(unchanged + Forgetting(name));
}

// The file's answer for name, where it is the store.
CSecretStore::Result FileGet(const QString& name, QString& value)
{
    TightenFile();
    const FileEntry entry = ReadEntry(name);
    switch (entry.kind) {
    case FileEntry::Value:
        value = entry.value;
        return CSecretStore::Found;
    case FileEntry::Unreadable:
        theLog.Log("CSecretStore", __LINE__, 2,
                   "The planner's file of secrets, or its entry of a secret, cannot be read: the secret is not read");
        return CSecretStore::Failed;
    case FileEntry::Removed:
    case FileEntry::Nothing:
        break;
    }
    return CSecretStore::NotFound;
}

// The keyring's items of a name, asked without a prompt.
struct KeyringItems
{
    int count = 0;
    // When the newest last changed, in seconds since 1970.
    qint64 modified = 0;
    // A write, removal or read now needs no prompt.
    bool unlocked = false;
};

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

// What moving one entry in came to: the value the keyring now holds for
// the name (none: no item), or nothing where the entry stays in the file.
using Moved = std::optional<std::optional<QString>>;

// Moves the file's entry of name into the keyring (see the header). The
// keyring is looked at without a prompt; an item locked is left for a call
// once it is unlocked (a read's prompt unlocks it).
Moved MoveIn(const QString& name, const FileEntry& entry)
{
    if (entry.kind == FileEntry::Removed) {
        const Outcome removed = Ask("delete", name);
        if (removed != Outcome::Done && removed != Outcome::NotHeld)
            return std::nullopt;
        if (FileForget(name, entry.unchanged))
            theLog.Log("CSecretStore", __LINE__, 1,
                       "A removal kept in the planner's file was carried out in the keyring");
        return std::optional<QString>();
    }
    if (entry.kind != FileEntry::Value)
        return std::nullopt;
    const std::optional<KeyringItems> items = Look(name);
    if (!items || (items->count > 0 && !items->unlocked))
        return std::nullopt;
    bool fileKept = true;
    if (items->count > 0) {
        QByteArray read;
        if (Ask("read", name, QByteArray(), &read) != Outcome::Done)
            return std::nullopt;
        const QString held = QString::fromUtf8(read);
        if (held == entry.value) {
            FileForget(name, entry.unchanged);
            theLog.Log("CSecretStore", __LINE__, 1,
                       "A secret kept in the planner's file was already in the keyring: the file's entry is gone");
            return std::optional<QString>(held);
        }
        // Both times are this computer's clock; the same second keeps the
        // keyring's, where the value is now.
        fileKept = entry.writtenMs / 1000 > items->modified;
        if (!fileKept) {
            if (!FileForget(name, entry.unchanged))
                return std::nullopt;
            theLog.Log("CSecretStore", __LINE__, 2,
                       "A secret kept in the planner's file differed from the keyring's, which was stored later: the "
                       "keyring's is used, the file's dropped, the user told");
            TellUser(CSecretStore::kKeyringValueKeptMessage, name);
            return std::optional<QString>(held);
        }
    }
    if (Ask("write", name, entry.value.toUtf8()) != Outcome::Done)
        return std::nullopt;
    FileForget(name, entry.unchanged);
    if (items->count > 0) {
        theLog.Log("CSecretStore", __LINE__, 2,
                   "A secret kept in the planner's file differed from the keyring's and was stored later: it "
                   "replaced the keyring's, the user told");
        TellUser(CSecretStore::kFileValueKeptMessage, name);
    } else {
        theLog.Log("CSecretStore", __LINE__, 1, "A secret kept in the planner's file was moved to the keyring");
    }
    return std::optional<QString>(entry.value);
}

// The keyring answered a call: what the file holds moves in (each entry
// once), and the file goes once empty, with the older builds' files beside
// it. What was moved of asked, where it was.
Moved MoveTheFileIn(const QString& asked)
{
    // Not again from the calls this makes.
    static thread_local bool moving = false;
    if (moving)
        return std::nullopt;
    const QStringList retired = RetiredFiles();
    const bool anyRetired = std::any_of(retired.begin(), retired.end(), [](const QString& path) {
        return QFileInfo(path).isFile() || QFileInfo(path).isSymLink();
    });
    if (!anyRetired && !QFile::exists(CSecretStore::FilePath()))
        return std::nullopt;
    moving = true;
    const auto done = qScopeGuard([] { moving = false; });
    for (const QString& path : retired) {
        if ((QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) && QFile::remove(path))
            theLog.Log("CSecretStore", __LINE__, 1, "A file of an older build's secret store, of no use now, removed");
    }
    Moved askedMoved;
    const std::optional<CIniSnapshot> file = ReadFile();
    if (!file) {
        theLog.Log("CSecretStore", __LINE__, 2,
                   "The planner's file of secrets cannot be read: what it holds is not moved to the keyring");
        return std::nullopt;
    }
    for (const QString& name : NamesIn(*file)) {
        if (GivenUp())
            return askedMoved;
        const Moved moved = MoveIn(name, EntryIn(*file, name));
        if (moved)
            Release(name);
        if (name.compare(asked, Qt::CaseInsensitive) == 0)
            askedMoved = moved;
    }
    const std::optional<CIniSnapshot> left = ReadFile();
    if (left && NamesIn(*left).isEmpty() && QFile::remove(CSecretStore::FilePath()))
        theLog.Log("CSecretStore", __LINE__, 1, "The planner's file of secrets is empty and removed");
    return askedMoved;
}

} // namespace

CSecretStore::CGiveUpScope::CGiveUpScope(const std::atomic<bool>* giveUp)
    : m_outer(t_giveUp)
{
    if (giveUp)
        t_giveUp = giveUp;
}

CSecretStore::CGiveUpScope::~CGiveUpScope()
{
    t_giveUp = m_outer;
}

int CSecretStore::CallsUnderWay()
{
    return g_underWay.load();
}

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
        const std::lock_guard<std::mutex> lock(g_heldMutex);
        g_held.clear();
    }
}

void CSecretStore::EndKeyringCalls()
{
    g_callsEnded.store(true);
}

bool CSecretStore::HeldForThisRun(const QString& name)
{
    const std::optional<std::optional<QString>> held = Held(name);
    return held && held->has_value();
}

CSecretStore::Result CSecretStore::Get(const QString& name, QString& value, const std::atomic<bool>* giveUp)
{
    const CGiveUpScope scope(giveUp);
    if (const std::optional<std::optional<QString>> held = Held(name)) {
        if (!*held)
            return NotFound;
        value = **held;
        return Found;
    }
    const Keyring keyring = KeyringForThisCall();
    if (keyring == Keyring::None)
        return FileGet(name, value);
    if (keyring != Keyring::Asked)
        return Failed;
    QByteArray read;
    const Outcome outcome = Ask("read", name, QByteArray(), &read);
    if (outcome == Outcome::NoKeyring)
        return FileGet(name, value);
    if (outcome != Outcome::Done && outcome != Outcome::NotHeld)
        return Failed;
    // Where the file held the name, what the keyring holds now.
    if (const Moved moved = MoveTheFileIn(name)) {
        if (!*moved)
            return NotFound;
        value = **moved;
        return Found;
    }
    if (outcome == Outcome::NotHeld)
        return NotFound;
    value = QString::fromUtf8(read);
    return Found;
}

bool CSecretStore::Set(const QString& name, const QString& value, const std::atomic<bool>* giveUp)
{
    const CGiveUpScope scope(giveUp);
    switch (KeyringForThisCall()) {
    case Keyring::None:
        return FileSet(name, value);
    case Keyring::Avoided:
    case Keyring::Unreachable:
        HoldForThisRun(name, value);
        return false;
    case Keyring::Asked:
        break;
    }
    switch (Ask("write", name, value.toUtf8())) {
    case Outcome::Done:
        Release(name);
        // The user's store is the newest word on the name: an entry the
        // file still holds of it is older, and goes without a judgement.
        FileForget(name);
        MoveTheFileIn(name);
        return true;
    case Outcome::NoKeyring:
        return FileSet(name, value);
    case Outcome::GivenUp:
        return false;
    case Outcome::NotHeld:
    case Outcome::Failed:
    case Outcome::NotTaken:
    case Outcome::NotReached:
        break;
    }
    HoldForThisRun(name, value);
    return false;
}

bool CSecretStore::Remove(const QString& name, const std::atomic<bool>* giveUp)
{
    const CGiveUpScope scope(giveUp);
    switch (KeyringForThisCall()) {
    case Keyring::None:
        // A mark, not only the entry gone: a keyring met later loses the
        // value too.
        return FileSet(name, std::nullopt);
    case Keyring::Avoided:
    case Keyring::Unreachable:
        HoldForThisRun(name, std::nullopt);
        return false;
    case Keyring::Asked:
        break;
    }
    switch (Ask("delete", name)) {
    case Outcome::Done:
    case Outcome::NotHeld:
        Release(name);
        FileForget(name);
        MoveTheFileIn(name);
        return true;
    case Outcome::NoKeyring:
        return FileSet(name, std::nullopt);
    case Outcome::GivenUp:
        return false;
    case Outcome::Failed:
    case Outcome::NotTaken:
    case Outcome::NotReached:
        break;
    }
    HoldForThisRun(name, std::nullopt);
    return false;
}

bool CSecretStore::Rename(const QString& from, const QString& to, const std::atomic<bool>* giveUp)
{
    const CGiveUpScope scope(giveUp);
    switch (KeyringForThisCall()) {
    case Keyring::Asked:
        break;
    case Keyring::None: {
        // The file's entry moves in one change, while the file still holds
        // it as read and nothing for to.
        const std::optional<CIniSnapshot> file = ReadFile();
        if (!file)
            return false;
        const FileEntry entry = EntryIn(*file, from);
        const FileEntry target = EntryIn(*file, to);
        if (entry.kind != FileEntry::Value || target.kind != FileEntry::Nothing)
            return false;
        return SecretsFile().Apply(entry.unchanged + target.unchanged + Forgetting(from) + Writing(to, entry.value));
    }
    case Keyring::Avoided:
    case Keyring::Unreachable:
        return false;
    }
    return Ask("rename", from, to.toUtf8()) == Outcome::Done;
}
