#include "platform/DataFolderLock.h"

#include "platform/ClaimRecord.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <functional>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// Now on a clock that counts the time the computer was suspended, in ns.
qint64 BootNanoseconds()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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

using claimrecord::kName;

// A file made in folder just now, as the folder's file system gives it: its
// time is the file system's clock now, its owner whom a file of this
// process is given there (a FUSE or network mount may map users). False,
// with why, where none can be made.
bool MadeNow(int folder, struct stat& st, QString& why)
{
    const QByteArray name = QByteArray(kName) + '.' + claimrecord::NewToken().left(12) + ".probe";
    const int fd = ::openat(folder, name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = QStringLiteral("no file can be made beside the claim record: ") + ErrorText(errno);
        return false;
    }
    // Written, so that a file system that sets the time as data arrives
    // sets it now as well.
    const bool made = ::write(fd, "probe\n", 6) == 6 && ::fstat(fd, &st) == 0;
    const int error = errno;
    ::close(fd);
    ::unlinkat(folder, name.constData(), 0);
    if (!made)
        why = QStringLiteral("no file can be made beside the claim record: ") + ErrorText(error);
    return made;
}

// What lies at a claim record's name in a folder.
struct RecordLook {
    enum { None, Bad, Read } state = None;
    QByteArray text;
    struct stat st {};
    // Whether text is a whole record, and what it says.
    bool parsed = false;
    claimrecord::Identity who;
    // Why it is Bad.
    QString why;
};

// A record removed as it is read (another planner took it over, or its own
// planner let it go): a FUSE or network file system asks by its name again.
bool GoneMeanwhile(int error)
{
    return error == ENOENT || error == ESTALE;
}

// Whether a file in folder is the folder's group's as every file made in a
// group-shared data folder is (GiveFolderFileMode): a record of another
// login of the group, judged as one of this login's.
bool GroupsRecord(int folder, const struct stat& file)
{
    struct stat st {};
    return ::fstat(folder, &st) == 0 && (st.st_mode & S_IWGRP) != 0 && file.st_gid == st.st_gid
           && (file.st_mode & 0060) == 0060;
}

RecordLook LookAt(int folder, const char* name = kName)
{
    RecordLook look;
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (GoneMeanwhile(errno))
            return look;
        look.state = RecordLook::Bad;
        look.why = errno == ELOOP ? QStringLiteral("the claim record is a symbolic link")
                                  : QStringLiteral("the claim record cannot be read: ") + ErrorText(errno);
        return look;
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &look.st) != 0) {
        if (GoneMeanwhile(errno))
            return look;
        look.why = QStringLiteral("the claim record cannot be read: ") + ErrorText(errno);
    } else if (S_ISDIR(look.st.st_mode)) {
        look.why = QStringLiteral("the claim record is a folder");
    } else if (!S_ISREG(look.st.st_mode)) {
        look.why = QStringLiteral("the claim record is not a plain file");
    } else if (struct stat own {}; look.st.st_uid != ::geteuid() && !GroupsRecord(folder, look.st)
                                   && (!MadeNow(folder, own, look.why) || own.st_uid != look.st.st_uid)) {
        look.why = QStringLiteral("the claim record belongs to another user (uid %1)").arg(look.st.st_uid);
    } else {
        // A record is far smaller: anything longer is no record.
        char buffer[4096];
        ssize_t got = 0;
        while (look.text.size() < qsizetype(sizeof buffer) && (got = ::read(fd, buffer, sizeof buffer)) > 0)
            look.text.append(buffer, got);
        if (got < 0 && GoneMeanwhile(errno))
            return RecordLook();
        if (got < 0) {
            look.why = QStringLiteral("the claim record cannot be read: ") + ErrorText(errno);
        } else {
            look.state = RecordLook::Read;
            look.parsed = look.text.size() < qsizetype(sizeof buffer) && claimrecord::Parse(look.text, look.who);
            return look;
        }
    }
    look.state = RecordLook::Bad;
    return look;
}

// The name of the other computer a record names, for the user; empty for a
// record of this computer (its machine id, whichever start: a clone that
// shares it is named by this computer's own name too) or one that names
// none.
QString OtherComputerOf(const RecordLook& look, const claimrecord::Identity& self)
{
    return look.parsed && !claimrecord::SameComputer(look.who, self)
                   && (look.who.machine.isEmpty() || look.who.machine != self.machine)
               ? QString::fromUtf8(look.who.host)
               : QString();
}

// Where a record stands for a process of identity self.
enum class Standing {
    OwnProcess,
    Live,
    // Its process is gone (on this computer).
    Gone,
    // Not rewritten for longer than the lapse time.
    Lapsed,
    // A record of this computer from before its start, rewritten too
    // lately to tell a live clone's (which is renewed again) from a dead
    // one: judged again once it is kUnrenewedSeconds old or rewritten.
    Unsettled,
    // Its age cannot be told; Judge's why says why.
    Unknown,
};

// The judgement of a record in the way, its rules in this order (the first
// that applies decides):
// 0. A record let go in place (ReleaseInPlace): gone.
// 1. This process's own record.
// 2. A record of a process of this computer since its start, in this
//    process namespace: live while that process is, gone once it is not.
// 3. One of a process that cannot be looked up from here (a sandbox's own
//    namespace) that took its flock on this very folder, which this process
//    holds now: that planner has let go of it.
// The rest go by the record's age, as the file system's clock tells it
// (computers whose clocks differ agree): unknown where no age can be told.
// 4. A record of this computer made before its start (another boot id,
//    older than the time since the start): its planner went with the
//    computer once it has missed a renewal; before that it may be a clone
//    that shares the machine id, and the claim waits to see.
// 5. Not rewritten for the lapse time: lapsed.
// 6. Left empty or cut short past a renewal: its planner died making it.
// 7. Anything else (another computer's, a clone's, one being written): live.
// lockedFolder is the key of the folder when this process holds its flock
// (taken through the folder the record is in), else empty; age gets the
// record's age where it was told.
Standing Judge(const RecordLook& look, int folder, const claimrecord::Identity& self, const QString& lockedFolder,
               QString& why, qint64* ageOut = nullptr)
{
    // Let go where it lies by a planner that could not remove it.
    if (claimrecord::IsReleased(look.text))
        return Standing::Gone;
    const bool thisComputer = look.parsed && claimrecord::SameComputer(look.who, self);
    if (thisComputer && look.who.pidns == self.pidns) {
        if (look.who.pid == self.pid && look.who.start == self.start)
            return Standing::OwnProcess;
        const qint64 start = claimrecord::StartOf(look.who.pid);
        if (start >= 0)
            return start > 0 && quint64(start) == look.who.start ? Standing::Live : Standing::Gone;
    }
    if (thisComputer && !lockedFolder.isEmpty() && look.who.folder == lockedFolder.toLatin1())
        return Standing::Gone;
    struct stat now {};
    if (!MadeNow(folder, now, why)) {
        why.prepend(QStringLiteral("the age of the claim record cannot be told: "));
        return Standing::Unknown;
    }
    qint64 age = qint64(now.st_mtim.tv_sec) - qint64(look.st.st_mtim.tv_sec);
    // Stamped further ahead than any clock of a live planner runs (a sync
    // tool that copied the time from a fast clock): the time the file
    // system itself gave its last change, which no tool sets, tells. A
    // record stamped ahead by less is fresh.
    if (-age > claimrecord::kLapseSeconds)
        age = qint64(now.st_mtim.tv_sec) - qint64(look.st.st_ctim.tv_sec);
    if (ageOut)
        *ageOut = age;
    if (look.parsed && !look.who.machine.isEmpty() && look.who.machine == self.machine && look.who.boot != self.boot
        && age > BootNanoseconds() / 1000000000)
        return age > claimrecord::kUnrenewedSeconds ? Standing::Gone : Standing::Unsettled;
    if (age > claimrecord::kLapseSeconds)
        return Standing::Lapsed;
    if (!look.parsed && age > claimrecord::kRenewSeconds)
        return Standing::Gone;
    return Standing::Live;
}

// The record a look found, set aside and removed; false (another record is
// there, or the record was rewritten since) when it was not that one, put
// back then if it can be. error is set when it could not be moved at all.
bool RemoveJudged(int folder, const RecordLook& judged, const QByteArray& token, int& error)
{
    error = 0;
    const QByteArray aside = QByteArray(kName) + '.' + token + ".old";
    if (::renameat(folder, kName, folder, aside.constData()) != 0) {
        if (errno != ENOENT)
            error = errno;
        return false;
    }
    const RecordLook moved = LookAt(folder, aside.constData());
    if (moved.state == RecordLook::Read && moved.text == judged.text && moved.st.st_ino == judged.st.st_ino
        && moved.st.st_mtim.tv_sec == judged.st.st_mtim.tv_sec
        && moved.st.st_mtim.tv_nsec == judged.st.st_mtim.tv_nsec) {
        ::unlinkat(folder, aside.constData(), 0);
        return true;
    }
    // Rewritten between the look and the move: it goes back, unless a new
    // record is in its place already. A link fails where one is; a file
    // system without links may still rename without replacing.
    if (::linkat(folder, aside.constData(), folder, kName, 0) != 0 && errno != EEXIST)
        ::renameat2(folder, aside.constData(), folder, kName, RENAME_NOREPLACE);
    ::unlinkat(folder, aside.constData(), 0);
    return false;
}

// What a planner killed in the middle of a takeover leaves beside the
// record: "<record>.<token>.old", the record it had judged, with that
// record's time. A takeover moves aside only a record it judged gone or
// lapsed, and puts back one that was rewritten meanwhile; a copy whose time
// is older than the lapse time holds no record anyone renews, and goes once
// this claim's record is in place (a takeover whose copy goes meanwhile
// finds the copy gone and takes nothing over, as it would find this
// claim's record in its way).
void RemoveLeftCopies(int folder)
{
    const int listed = ::dup(folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    ::rewinddir(entries);
    const QByteArray prefix = QByteArray(kName) + '.';
    struct stat now {};
    QString why;
    bool nowKnown = false;
    while (const struct dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || !name.endsWith(".old"))
            continue;
        const QByteArray token = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        struct stat st {};
        if (token.size() != 32 || QByteArray::fromHex(token).toHex() != token.toLower()
            || ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (!nowKnown && !(nowKnown = MadeNow(folder, now, why)))
            break;
        if (qint64(now.st_mtim.tv_sec) - qint64(st.st_mtim.tv_sec) > claimrecord::kLapseSeconds)
            ::unlinkat(folder, name.constData(), 0);
    }
    ::closedir(entries);
}

// Whether the record in folder is this claim's own (token), made by this
// process (a child forked with a copy of the claim has the token too).
bool OwnRecordIn(int folder, const QByteArray& token)
{
    const RecordLook look = LookAt(folder);
    return look.state == RecordLook::Read && look.parsed && look.who.token == token && look.who.pid == ::getpid();
}

// Writes text as the whole of the file fd.
bool WriteWhole(int fd, const QByteArray& text)
{
    return ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size() && ::ftruncate(fd, text.size()) == 0
           && ::fsync(fd) == 0;
}

// Whether two stats are of the same file, not changed between them: its
// identity, and its change time, which every write, rename, link, removal
// of a name and change of its times sets from the file system's clock (no
// tool sets it), with its modification time.
bool Unchanged(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec
           && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Where the record judged gone or lapsed cannot be moved aside (a folder
// with the sticky bit, where only a file's owner, the folder's owner and
// root may rename it: another login's record in a group's folder), it is
// taken over where it lies: rewritten with this claim's record through the
// file judged, while it is still as judged. A takeover through another view
// racing this one may write over it as well; the read back that follows,
// and every confirmation of the claim after it, tell whose it is.
bool TakeOverInPlace(int folder, const RecordLook& judged, const QByteArray& text)
{
    const int fd = ::openat(folder, kName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const RecordLook again = LookAt(folder);
    const bool written = ::fstat(fd, &st) == 0 && Unchanged(st, judged.st) && again.state == RecordLook::Read
                         && Unchanged(again.st, judged.st) && again.text == judged.text && WriteWhole(fd, text);
    ::close(fd);
    return written;
}

// This claim's record that this login may not remove (another login's file
// in a folder with the sticky bit, taken over in place) rewritten as let go:
// any planner takes it over at once, as it would find none.
void ReleaseInPlace(int folder, const QByteArray& token)
{
    const int fd = ::openat(folder, kName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    const RecordLook look = LookAt(folder);
    if (::fstat(fd, &st) == 0 && look.state == RecordLook::Read && look.parsed && look.who.token == token
        && look.who.pid == ::getpid() && Unchanged(st, look.st))
        WriteWhole(fd, claimrecord::Released());
    ::close(fd);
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

CDataFolderLock::CDataFolderLock()
    : m_token(claimrecord::NewToken())
    , m_tokenPid(::getpid())
{
}

CDataFolderLock::~CDataFolderLock()
{
    Release();
}

void CDataFolderLock::Release()
{
    std::lock_guard<std::mutex> changing(m_changing);
    StopRenewing();
    QMap<QString, Record> records;
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        std::lock_guard<std::mutex> stamps(m_stampsMutex);
        records.swap(m_records);
    }
    // The records go while the flocks still keep out a planner on the same
    // view that would make its own.
    RemoveRecords(records);
    QMap<QString, int> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
        m_names.clear();
    }
    for (int fd : std::as_const(held))
        ::close(fd);
    m_recording = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lost = false;
    m_loss = Loss();
    m_unreached.clear();
    m_unreachedSeen = false;
}

void CDataFolderLock::RemoveRecords(const QMap<QString, Record>& records) const
{
    for (const Record& record : records) {
        // Another planner's record, made once this one's was taken over
        // from it, stays. One taken over in place in a folder with the
        // sticky bit, which this login may not remove (another login made
        // it), is marked let go where it lies.
        if (OwnRecordIn(record.folder, m_token) && ::unlinkat(record.folder, kName, 0) != 0 && errno == EPERM)
            ReleaseInPlace(record.folder, m_token);
        ::close(record.folder);
    }
}

void CDataFolderLock::StartRenewing()
{
    if (m_renewer.joinable())
        return;
    m_stopRenewing = false;
    m_renewer = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_recordsMutex);
        while (!m_renewWake.wait_for(lock, std::chrono::seconds(claimrecord::kRenewSeconds),
                                     [this] { return m_stopRenewing; }))
            Renew();
    });
}

void CDataFolderLock::StopRenewing()
{
    if (!m_renewer.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        m_stopRenewing = true;
    }
    m_renewWake.notify_all();
    m_renewer.join();
}

// With m_recordsMutex held, on the renewing thread: a network folder may be
// slow to write.
void CDataFolderLock::Renew()
{
    if (m_lost)
        return;
    const qint64 began = BootNanoseconds();
    Loss loss;
    switch (Renewal(loss)) {
    case Confirmation::Mine:
    case Confirmation::Unreached:
        m_renewedAt = began;
        break;
    case Confirmation::Lost:
        NoteLost(loss);
        break;
    case Confirmation::Unknown:
        break;
    }
}

bool CDataFolderLock::RenewedLately() const
{
    return BootNanoseconds() - m_renewedAt < qint64(claimrecord::kReadBackSeconds) * 1000000000;
}

CDataFolderLock::Reach CDataFolderLock::ReachOf(const QString& key, int fd) const
{
    // The one table of what a look at a held folder tells:
    // - its file system is gone: gone (the descriptor answers ENOTCONN or
    //   ENODEV: a FUSE daemon or a network share's server gone for good);
    // - removed: gone (a link count of 0 through the descriptor);
    // - a path it was claimed under, or the place its descriptor names now
    //   (renamed aside), reaches the same folder: reached;
    // - anything else is not known: a permission on the way, a timeout, an
    //   I/O error, a path that names something else for now (a drive
    //   pulled or unmounted, which may come back at the same place), a
    //   descriptor that cannot be asked. The claim is kept and nothing is
    //   written until the folder answers again.
    // Another planner's record in the folder (ReadBack) is the other proof
    // of a loss.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno == ENOTCONN || errno == ENODEV ? Reach::Gone : Reach::Unknown;
    if (st.st_nlink == 0)
        return Reach::Gone;
    QStringList names;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        names = m_names.value(key);
    }
    for (const QString& name : std::as_const(names)) {
        struct stat at {};
        if (::stat(QFile::encodeName(name).constData(), &at) == 0 && KeyOf(at) == key)
            return Reach::Reached;
    }
    return WhereNowOf(key, fd).isEmpty() ? Reach::Unknown : Reach::Reached;
}

CDataFolderLock::Confirmation CDataFolderLock::ReadBack(Loss& loss)
{
    Confirmation confirmation = Confirmation::Mine;
    QString unreached;
    for (auto record = m_records.begin(); record != m_records.end(); ++record) {
        const int folder = record->folder;
        // A folder removed or whose file system is gone still shows its
        // record through the descriptor: nothing more can be written
        // there. One no path reaches for now (a pulled drive, a share out
        // of reach) may come back: nothing is written by a path until it
        // does, and the claim stays.
        const Reach reach = ReachOf(record.key(), folder);
        if (reach == Reach::Gone) {
            loss = Loss();
            std::lock_guard<std::mutex> lock(m_mutex);
            loss.goneFolder = m_names.value(record.key()).value(0);
            return Confirmation::Lost;
        }
        if (reach == Reach::Unknown && unreached.isEmpty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            unreached = m_names.value(record.key()).value(0);
        }
        const RecordLook look = LookAt(folder);
        if (look.state == RecordLook::Bad) {
            confirmation = Confirmation::Unknown;
            continue;
        }
        if (look.state == RecordLook::None) {
            // Gone: whoever removed it, a planner on another view may have
            // found the folder free and written since (and left again).
            loss = Loss();
            return Confirmation::Lost;
        }
        if (!look.parsed || look.who.token != m_token) {
            // Another planner's record (or one it is writing) in the place
            // of this claim's own: taken over.
            loss = Loss();
            loss.computer = OtherComputerOf(look, claimrecord::Own(m_token));
            return Confirmation::Lost;
        }
        // This claim's own as it is now (a sync tool may have put it back
        // as it was): the next look compares with it.
        std::lock_guard<std::mutex> stamps(m_stampsMutex);
        record->written = look.st;
    }
    NoteReach(unreached);
    return unreached.isEmpty() ? confirmation : Confirmation::Unreached;
}

void CDataFolderLock::Rewrite()
{
    claimrecord::Identity self = claimrecord::Own(m_token);
    for (auto record = m_records.begin(); record != m_records.end(); ++record) {
        const RecordLook look = LookAt(record->folder);
        // A child forked with a copy of the claim leaves the record to its
        // parent.
        if (look.state != RecordLook::Read || !look.parsed || look.who.token != m_token || look.who.pid != ::getpid())
            continue;
        self.folder = record.key().toLatin1();
        const int fd = ::openat(record->folder, kName, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == look.st.st_dev && st.st_ino == look.st.st_ino
            && WriteWhole(fd, claimrecord::Text(self)) && ::fstat(fd, &st) == 0) {
            std::lock_guard<std::mutex> stamps(m_stampsMutex);
            record->written = st;
        }
        if (fd >= 0)
            ::close(fd);
    }
}

CDataFolderLock::Confirmation CDataFolderLock::Renewal(Loss& loss)
{
    // A folder out of reach by its paths still has its record renewed
    // through its descriptor: the claim is kept while it is away.
    const Confirmation before = ReadBack(loss);
    if (before != Confirmation::Mine && before != Confirmation::Unreached)
        return before;
    Rewrite();
    return ReadBack(loss);
}

bool CDataFolderLock::RecordsAsWritten() const
{
    std::lock_guard<std::mutex> stamps(m_stampsMutex);
    for (const Record& record : m_records) {
        struct stat st {};
        if (::fstatat(record.folder, kName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !Unchanged(st, record.written))
            return false;
    }
    return true;
}

void CDataFolderLock::NoteReach(const QString& unreached)
{
    std::function<void(const QString&)> onReach;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unreached == unreached)
            return;
        m_unreached = unreached;
        m_unreachedSeen = !unreached.isEmpty();
        onReach = m_onReach;
    }
    if (onReach)
        onReach(unreached);
}

QString CDataFolderLock::Unreached() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unreached;
}

void CDataFolderLock::SetOnReach(std::function<void(const QString&)> onReach)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onReach = std::move(onReach);
}

void CDataFolderLock::TellUnreached()
{
    std::function<void(const QString&)> onReach;
    QString unreached;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        onReach = m_onReach;
        unreached = m_unreached;
    }
    if (onReach && !unreached.isEmpty())
        onReach(unreached);
}

void CDataFolderLock::NoteLost(const Loss& loss)
{
    std::function<void()> onLost;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lost)
            return;
        m_loss = loss;
        m_lost = true;
        onLost = m_onLost;
    }
    if (onLost)
        onLost();
}

QString CDataFolderLock::LostTo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loss.computer;
}

QString CDataFolderLock::GoneFolder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loss.goneFolder;
}

void CDataFolderLock::SetOnLost(std::function<void()> onLost)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onLost = std::move(onLost);
}

void CDataFolderLock::SetWaiter(Waiter waiter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiter = std::move(waiter);
}

bool CDataFolderLock::ConfirmHeld()
{
    if (m_lost)
        return false;
    if (!m_recording)
        return true;
    const qint64 began = BootNanoseconds();
    Loss loss;
    Confirmation confirmation = Confirmation::Unknown;
    bool lately = false;
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        if (m_lost)
            return false;
        // Renewed lately, reading back is enough; after longer the records
        // are renewed, which also keeps them from lapsing from now on.
        lately = RenewedLately();
        confirmation = lately ? ReadBack(loss) : Renewal(loss);
        if ((confirmation == Confirmation::Mine || confirmation == Confirmation::Unreached) && !lately)
            m_renewedAt = began;
    }
    if (confirmation == Confirmation::Lost)
        NoteLost(loss);
    // A record that cannot be read just now (a network folder's hiccup)
    // does not stop a claim renewed lately whose records are as it wrote
    // them.
    return confirmation == Confirmation::Mine
           || (confirmation == Confirmation::Unknown && lately && RecordsAsWritten());
}

bool CDataFolderLock::LookHeld()
{
    if (m_lost)
        return false;
    // A folder found out of reach is looked at again before each write:
    // its record, read through the descriptor, is as it was all along.
    return !m_recording
           || (!m_unreachedSeen && (!m_lookBeforeEachWrite || RecordsAsWritten()) && RenewedLately())
           || ConfirmHeld();
}

void CDataFolderLock::WaitWhileUnchanged(int folder, const struct stat& looked, qint64 seconds)
{
    std::atomic<bool> cancelled{false};
    const auto wait = [&] {
        const qint64 until = BootNanoseconds() + seconds * 1000000000;
        while (!cancelled && BootNanoseconds() < until) {
            struct stat st {};
            if (::fstatat(folder, kName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !Unchanged(st, looked))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    };
    Waiter waiter;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        waiter = m_waiter;
    }
    if (waiter)
        waiter(wait, [&cancelled] { cancelled = true; });
    else
        wait();
}

CDataFolderLock::Outcome CDataFolderLock::TakeRecord(const QString& path, int folder, const QString& key,
                                                      QMap<QString, Record>& made)
{
    claimrecord::Identity self = claimrecord::Own(m_token);
    self.folder = key.toLatin1();
    const QString recordPath = QDir(path).filePath(QLatin1StringView(kName));
    const auto notTaken = [&](const QString& why) {
        m_problem = QStringLiteral("[%1] ErrorMsg [%2]").arg(recordPath, why);
        return NotTaken;
    };
    // Each turn either makes this claim's record or removes a record that
    // had gone; another planner may do the same at the same moment, so the
    // turns are bounded. A record that cannot be judged yet is waited for,
    // twice at most (the second wait only where the first was cut short).
    int waits = 0;
    for (int turn = 0; turn < 8; ++turn) {
        const RecordLook look = LookAt(folder);
        if (look.state == RecordLook::Bad)
            return notTaken(look.why);
        if (look.state == RecordLook::None) {
            const int fd = ::openat(folder, kName, O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                // Nothing can be made in the folder: neither can a journal,
                // so this process cannot write its data files there.
                if (errno == EACCES || errno == EROFS || errno == EPERM)
                    return Held;
                return notTaken(QStringLiteral("the claim record cannot be made: ") + ErrorText(errno));
            }
            // The group's where the data files are (another login of the
            // group must be able to judge it).
            GiveFolderFileMode(fd, folder);
            const bool written = WriteWhole(fd, claimrecord::Text(self));
            const int error = errno;
            ::close(fd);
            if (!written) {
                ::unlinkat(folder, kName, 0);
                return notTaken(QStringLiteral("the claim record cannot be written: ") + ErrorText(error));
            }
            continue;
        }
        if (look.parsed && look.who.token == m_token && look.who.pid == ::getpid()) {
            // This claim's own (read back after it was made).
            const int kept = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (kept < 0)
                return notTaken(QStringLiteral("the folder cannot be opened again: ") + ErrorText(errno));
            made.insert(key, Record{kept, look.st});
            RemoveLeftCopies(folder);
            return Held;
        }
        QString why;
        qint64 age = 0;
        const Standing standing = Judge(look, folder, self, key, why, &age);
        switch (standing) {
        case Standing::OwnProcess:
        case Standing::Live:
            m_holderComputer = OtherComputerOf(look, self);
            return InUse;
        case Standing::Unsettled:
            // This computer's own, from before its start: never another
            // computer's to name.
            if (++waits > 2)
                return InUse;
            WaitWhileUnchanged(folder, look.st, claimrecord::kUnrenewedSeconds - age + 1);
            --turn;
            break;
        case Standing::Unknown:
            return notTaken(why);
        case Standing::Gone:
        case Standing::Lapsed: {
            int error = 0;
            const bool removed = RemoveJudged(folder, look, m_token, error);
            struct stat st {};
            const bool inPlace = !removed && error == EPERM && ::fstat(folder, &st) == 0 && (st.st_mode & S_ISVTX)
                                 && TakeOverInPlace(folder, look, claimrecord::Text(self));
            if (removed || inPlace) {
                // A planner gone from another computer is one of this
                // computer's made before its last start.
                m_takenOver.append(
                    {recordPath, standing == Standing::Lapsed ? OtherComputerOf(look, self) : QString(),
                     standing == Standing::Lapsed});
            } else if (error != 0) {
                return notTaken(QStringLiteral("the claim record of a planner that has gone cannot be removed: ")
                                + ErrorText(error));
            }
            break;
        }
        }
    }
    return InUse;
}

// The questions never wait on the file system with the mutex held: a stat on
// a slow network folder would hold up every other question (the log of each
// thread among them) and a Hold on another thread. Nor do they ever answer
// by a guess.
bool CDataFolderLock::IsHeld(const QString& path) const
{
    struct stat st {};
    if (m_lost || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held.contains(KeyOf(st));
}

namespace {

// What this process's descriptors that hold an flock are open on, of those
// that of picks. The kernel lists a descriptor's locks beside it
// (/proc/self/fdinfo): asked that way, the answer is the same on every file
// system (btrfs gives stat and the kernel's lock list different device
// numbers) and in every process namespace. False when this process's
// descriptors cannot be listed.
bool OwnFlocks(QList<struct stat>& found, const std::function<bool(const struct stat&)>& of)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    const int listing = ::dirfd(fds);
    while (const struct dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat st {};
        if (end == entry->d_name || *end || fd == listing || ::fstat(int(fd), &st) != 0 || !of(st))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + QLatin1StringView(entry->d_name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        // "lock:\t1: FLOCK  ADVISORY  WRITE 1234 00:28:257 0 EOF"
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("lock:") && line.contains(" FLOCK ")) {
                found.append(st);
                break;
            }
        }
    }
    ::closedir(fds);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a fresh open file description of the file or folder st at path
// finds: whether an flock is held on it through another one. The kernel
// answers that for every holder, on any file system and in any process
// namespace. The look is taken in a child process: a descriptor of a file
// closed by this process would let go of the record locks its SQLite
// connections hold on that file. The child takes a shared lock for a
// moment, which another process taking the file's claim just then would
// find in its way as it finds any holder.
enum class Probe { Free, Held, Unknown };
Probe ProbeFlock(const QByteArray& path, const struct stat& st, QString& why)
{
    // Exit codes of the child: what it found, or past kErrorBase the error.
    enum : int { kFree = 0, kHeld = 1, kReplaced = 2, kErrorBase = 3 };
    const pid_t child = ::fork();
    if (child < 0) {
        why = QStringLiteral("no process to ask the lock with: ") + QString::fromLocal8Bit(std::strerror(errno));
        return Probe::Unknown;
    }
    if (child == 0) {
        // Only calls a child of a threaded process may make.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            ::_exit(kErrorBase + errno);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            ::_exit(kErrorBase + errno);
        if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
            ::_exit(kReplaced);
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::_exit(kFree);
        ::_exit(errno == EWOULDBLOCK ? kHeld : kErrorBase + errno);
    }
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    const int code = waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    switch (code) {
    case kFree:
        return Probe::Free;
    case kHeld:
        return Probe::Held;
    case kReplaced:
        why = QStringLiteral("the path names another file since it was looked at");
        return Probe::Unknown;
    case -1:
        why = QStringLiteral("the process that asked the lock did not end normally");
        return Probe::Unknown;
    default:
        why = QString::fromLocal8Bit(std::strerror(code - kErrorBase));
        return Probe::Unknown;
    }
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
    // of its open folder descriptors that hold an flock. Where they cannot
    // be listed, nothing tells that the path is still the data's place.
    QList<struct stat> own;
    if (!OwnFlocks(own, [](const struct stat& st) { return S_ISDIR(st.st_mode); }))
        return true;
    if (own.isEmpty())
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) != 0
           || std::none_of(own.cbegin(), own.cend(), [&](const struct stat& held) { return SameFile(held, st); });
}

namespace {

// Whether a live record of another process is in folder: a planner that
// holds it through another view of it, which its flock does not cross.
bool HeldByRecord(const QByteArray& folder, QString* unanswered)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        if (unanswered)
            *unanswered = QStringLiteral("its folder cannot be opened: ") + ErrorText(errno);
        return true;
    }
    const RecordLook look = LookAt(fd);
    QString why = look.why;
    bool held = look.state == RecordLook::Bad;
    if (look.state == RecordLook::Read) {
        // Any copy of the class in this process asks for the process.
        switch (Judge(look, fd, claimrecord::Own(QByteArray()), QString(), why)) {
        case Standing::OwnProcess:
        case Standing::Gone:
        case Standing::Lapsed:
            break;
        case Standing::Unsettled:
            // A record of this computer from before its start, renewed too
            // lately to tell a live clone's from a dead one: not known yet.
            why = QStringLiteral("a record of this computer from before its start, renewed too lately to tell");
            held = true;
            break;
        case Standing::Live:
        case Standing::Unknown:
            held = true;
        }
    }
    ::close(fd);
    if (held && unanswered)
        *unanswered = why;
    return held;
}

} // namespace

bool CDataFolderLock::HeldByAnotherProcess(const QString& path, QString* unanswered) const
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // Nothing there: nothing is held there. Anything else is not known.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        if (unanswered)
            *unanswered = QString::fromLocal8Bit(std::strerror(errno));
        return true;
    }
    {
        // A claim taken over is another planner's.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_held.contains(KeyOf(st)))
            return m_lost;
    }
    QString why;
    const Probe probe = ProbeFlock(native, st, why);
    if (probe == Probe::Free)
        return HeldByRecord(S_ISDIR(st.st_mode) ? native : QFile::encodeName(QFileInfo(path).absolutePath()),
                            unanswered);
    if (probe == Probe::Held) {
        // An flock of this process's own (a copy of this class in a library,
        // say) is not another process's: claims are exclusive, so while it
        // holds one no other process holds any.
        QList<struct stat> own;
        if (!OwnFlocks(own, [&st](const struct stat& open) { return SameFile(open, st); }))
            why = QStringLiteral("held, and this process's own locks cannot be listed");
        else
            return own.isEmpty();
    }
    if (unanswered)
        *unanswered = why;
    return true;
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

QString CDataFolderLock::TakenFolderOf(const QString& path, int* fd) const
{
    return KeyTakenAs(QFileInfo(NameOf(path)).path(), fd);
}

bool CDataFolderLock::StillNames(const QString& path) const
{
    // A folder copied with hard links (cp -al) and put where the held one
    // was names the same files through another folder: a journal or file
    // made by such a path would be made in the copy. So a path names what
    // the claim holds only through the folder taken under its folder's name.
    for (const auto& [name, key] : {std::pair{path, KeyTakenAs(path)},
                                    std::pair{QFileInfo(NameOf(path)).path(), TakenFolderOf(path)}}) {
        struct stat st {};
        if (!key.isEmpty() && (::stat(QFile::encodeName(name).constData(), &st) != 0 || KeyOf(st) != key))
            return false;
    }
    return true;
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
    if (!key.isEmpty())
        return WhereNowOf(key, fd);
    // A file the claim did not take itself (not there yet when it was
    // taken) is where the folder taken under its folder's name is.
    const QString folderKey = TakenFolderOf(path, &fd);
    const QString folder = folderKey.isEmpty() ? QString() : WhereNowOf(folderKey, fd);
    return folder.isEmpty() ? QString() : folder + u'/' + QFileInfo(NameOf(path)).fileName();
}

QString CDataFolderLock::PlaceOf(const QString& path) const
{
    return StillNames(path) ? path : WhereNow(path);
}

CDataFolderLock::Outcome CDataFolderLock::Hold(const QStringList& folders, const QStringList& files)
{
    // The folders and files are looked at and locked with the held set
    // free for the questions; only the change of it waits for them.
    std::lock_guard<std::mutex> changing(m_changing);
    const qint64 began = BootNanoseconds();
    ForgetParentsRecords();
    m_unchecked.clear();
    m_problem.clear();
    m_holderComputer.clear();
    m_takenOver.clear();
    // A claim taken over stays another planner's until it is let go.
    if (m_lost) {
        m_holderComputer = LostTo();
        return InUse;
    }
    Taking taking;
    if (const Outcome outcome = TakeEach(Wanted(folders, files), taking); outcome != Held) {
        GiveBack(taking);
        m_unchecked.clear();
        return outcome;
    }
    KeepOnly(taking, began);
    StartRenewing();
    return Held;
}

void CDataFolderLock::ForgetParentsRecords()
{
    if (m_tokenPid == ::getpid())
        return;
    // The records are the parent's, renewed by it; they are not this
    // claim's to keep.
    std::lock_guard<std::mutex> lock(m_recordsMutex);
    std::lock_guard<std::mutex> stamps(m_stampsMutex);
    for (const Record& record : std::as_const(m_records))
        ::close(record.folder);
    m_records.clear();
    m_recording = false;
    m_token = claimrecord::NewToken();
    m_tokenPid = ::getpid();
}

QList<CDataFolderLock::Entry> CDataFolderLock::Wanted(const QStringList& folders, const QStringList& files)
{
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
    return wanted;
}

CDataFolderLock::Outcome CDataFolderLock::TakeEach(const QList<Entry>& wanted, Taking& taking)
{
    QMap<QString, int> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_held;
    }
    for (const Entry& entry : wanted) {
        if (const Outcome outcome = TakeEntry(entry, held, taking); outcome != Held)
            return outcome;
    }
    return Held;
}

CDataFolderLock::Outcome CDataFolderLock::TakeEntry(const Entry& entry, const QMap<QString, int>& held,
                                                     Taking& taking)
{
    const QByteArray path = QFile::encodeName(entry.path);
    // The key comes from stat, not from a descriptor: a file already
    // held is never opened again (see the header).
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) {
        // A file not there yet is claimed through its folder.
        if (!entry.folder)
            return Held;
    } else {
        if (entry.folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
            return Held;
        const QString key = KeyOf(st);
        taking.names[key] << entry.names;
        if (taking.keys.contains(key))
            return Held;
        taking.keys << key;
        if (held.contains(key) || taking.taken.contains(key))
            return Held;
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
        taking.taken.insert(KeyOf(opened), fd);
        taking.keys << KeyOf(opened);
        // The flock is exact on this view of the folder; the record
        // tells planners on every other one.
        return entry.folder ? TakeRecord(entry.path, fd, KeyOf(opened), taking.records) : Held;
    }
    if (fd >= 0)
        ::close(fd);
    if (error == EWOULDBLOCK) {
        NoteHolderOf(entry);
        return InUse;
    }
    // What this process cannot write, it cannot harm.
    if (::access(path.constData(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == ENOENT)) {
        m_unchecked << entry.path;
        return Held;
    }
    m_problem = QStringLiteral("[%1] ErrorMsg [%2]").arg(entry.path, ErrorText(error));
    return NotTaken;
}

void CDataFolderLock::NoteHolderOf(const Entry& entry)
{
    // Its record, where it keeps one, tells where the holder runs.
    const QByteArray folder = QFile::encodeName(entry.folder ? entry.path : QFileInfo(entry.path).path());
    if (const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        m_holderComputer = OtherComputerOf(LookAt(fd), claimrecord::Own(m_token));
        ::close(fd);
    }
}

void CDataFolderLock::GiveBack(const Taking& taking) const
{
    RemoveRecords(taking.records);
    for (int fd : std::as_const(taking.taken))
        ::close(fd);
}

void CDataFolderLock::KeepOnly(const Taking& taking, qint64 began)
{
    QMap<QString, Record> recordsLetGo;
    {
        std::lock_guard<std::mutex> lock(m_recordsMutex);
        std::lock_guard<std::mutex> stamps(m_stampsMutex);
        for (auto it = m_records.begin(); it != m_records.end();) {
            if (taking.keys.contains(it.key())) {
                ++it;
                continue;
            }
            recordsLetGo.insert(it.key(), it.value());
            it = m_records.erase(it);
        }
        // Records made just now count as renewed; one kept from before
        // stays as its last renewal left it.
        if (m_records.isEmpty())
            m_renewedAt = began;
        m_records.insert(taking.records);
        m_recording = !m_records.isEmpty();
    }
    RemoveRecords(recordsLetGo);
    QList<int> letGo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (taking.keys.contains(it.key())) {
                ++it;
                continue;
            }
            letGo << it.value();
            it = m_held.erase(it);
        }
        m_held.insert(taking.taken);
        m_names = taking.names;
    }
    for (int fd : std::as_const(letGo))
        ::close(fd);
}
