#include "common/LogWriter.h"

#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"

#include "platform/Clock.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kBaseName[] = "TolvaranPlannerForMobile";

const char* LevelPrefix(int level)
{
    switch (level) {
    case 1: return "Info    : ";
    case 2: return "Warning : ";
    case 3: return "Error   : ";
    case 4: return "Fatal   : ";
    default: return "";
    }
}

// Numbers in log lines are machine text: always the C locale, whatever
// setlocale() the GUI toolkit did.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

bool WriteAll(int fd, const char* data, std::size_t length)
{
    return WriteAllToFd(fd, data, qsizetype(length)) == 0;
}

// Copies text into out (at most room bytes), with line breaks turned into
// blanks so that one call is always one line, and cut at a UTF-8 character
// boundary. Returns the bytes copied.
std::size_t CopyOneLine(char* out, std::size_t room, const char* text, std::size_t length)
{
    std::size_t n = length;
    if (n > room) {
        n = room;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
    return n;
}

void Stamp(int fields[6])
{
    const COleDateTime now = CClock::Current().Now();
    fields[0] = now.GetYear();
    fields[1] = now.GetMonth();
    fields[2] = now.GetDay();
    fields[3] = now.GetHour();
    fields[4] = now.GetMinute();
    fields[5] = now.GetSecond();
}

} // namespace

CLogWriter::CLogWriter()
    : CLogWriter(GetDataFolder())
{
}

CLogWriter::CLogWriter(const QString& folder, qint64 sizeLimit, qint64 trimBytes, bool held)
    : m_sizeLimit(sizeLimit)
    , m_trimBytes(trimBytes)
    , m_target(held ? Target::Held : Target::File)
{
    const QString dir = WithSlash(folder);
    m_folder = dir;
    m_nativeFolder = QFile::encodeName(dir).toStdString();
    m_path = dir + QLatin1String(kBaseName) + QStringLiteral(".log");
    m_nativePath = QFile::encodeName(m_path).toStdString();
    m_fileName = QFile::encodeName(QLatin1String(kBaseName) + QStringLiteral(".log")).toStdString();
    m_tempName = QFile::encodeName(QLatin1String(kBaseName) + QStringLiteral(".temp")).toStdString();
    if (!held)
        TrimFile();
}

CLogWriter::~CLogWriter() = default;

namespace {
std::atomic<bool> g_holdProgramLines{false};
std::atomic<CLogWriter*> g_programLog{nullptr};
}

CLogWriter& CLogWriter::Instance()
{
    static CLogWriter* const instance = [] {
        auto* log = new CLogWriter(GetDataFolder(), kSizeLimit, kTrimBytes, g_holdProgramLines);
        g_programLog = log;
        return log;
    }();
    return *instance;
}

void CLogWriter::HoldProgramLines()
{
    // Not made here: the data folder is made with the writer, and a start
    // without any data location must make nothing.
    g_holdProgramLines = true;
    CLogWriter* log = g_programLog;
    if (!log)
        return;
    std::lock_guard<std::timed_mutex> lock(log->m_mutex);
    if (log->m_target == Target::File)
        log->m_target = Target::Held;
}

void CLogWriter::ReleaseLines(bool toFile)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    if (m_target != Target::Held)
        return;
    if (!toFile) {
        m_target = Target::Stderr;
        for (const std::string& pending : m_pending)
            WriteAll(STDERR_FILENO, pending.data(), pending.size());
        m_pending.clear();
        return;
    }
    m_target = Target::File;
    TrimFile();
    const int fd = OpenForAppend();
    if (fd < 0)
        return;
    while (!m_pending.empty() && WriteAll(fd, m_pending.front().data(), m_pending.front().size()))
        m_pending.pop_front();
    ::close(fd);
}

std::string CLogWriter::FolderNow() const
{
    // After the claim's loss the folder is another planner's: its log is
    // that planner's.
    if (!CDataFolderWriteGate::MayLogInto(m_folder))
        return std::string();
    const QString now = CDataFolderWriteGate::PlaceOf(m_folder);
    if (now == m_folder)
        return m_nativeFolder;
    return now.isEmpty() ? std::string() : QFile::encodeName(now + u'/').toStdString();
}

namespace {

// The data file beside the log: the log, which holds record text, is never
// more open than it.
const char kDataFileName[] = "KVEData.vdb";

void GiveLogMode(int fd, const std::string& folder)
{
    const QString dir = QFile::decodeName(QByteArray::fromStdString(folder));
    GiveCopyFileMode(fd, dir, dir + QLatin1String(kDataFileName));
}

// The log at path opened with flags (never through a link, never
// blocking), or -1: only a plain file of that name with no other name, so
// a name another login planted in the folder (a link, or a hard link, to a
// file of this user's elsewhere, say) is neither written into nor read
// from. Its device is not compared with the folder's: an overlay (a live
// session's home, a container) gives its folders a device of its own and
// its files their layer's.
int OpenLogFile(const std::string& path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink != 1) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

} // namespace

int CLogWriter::OpenForAppend()
{
    const std::string folder = FolderNow();
    const std::string path = folder + m_fileName;
    errno = ENOENT;
    int fd = folder.empty() ? -1 : OpenLogFile(path, O_WRONLY | O_APPEND);
    if (fd < 0 && !folder.empty() && errno == ENOENT) {
        // Every login that shares the data through its group logs into it;
        // nobody else reads it.
        fd = OpenLogFile(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            GiveLogMode(fd, folder);
        else if (errno == EEXIST)
            fd = OpenLogFile(path, O_WRONLY | O_APPEND);
    }
    if (fd < 0 && !m_unwritableSaid.exchange(true)) {
        // Said once: its lines wait in memory for the file.
        const int error = errno;
        std::string text(kBaseName);
        text.append(".log cannot be written [").append(m_nativePath).append("] [").append(std::strerror(error));
        text.append("]\n");
        WriteAll(STDERR_FILENO, text.data(), text.size());
    }
    return fd;
}

std::size_t CLogWriter::GetPendingCount() const
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    return m_pending.size();
}

// Cuts the front of a log that has reached the size limit: the first whole
// lines whose lengths add up to at least the trim bytes are dropped, the rest
// is written to "<base>.temp", which is then renamed over the log, so the log
// is never missing. Any failure leaves the log as it was.
void CLogWriter::TrimFile()
{
    const std::string folder = FolderNow();
    if (folder.empty())
        return;
    const std::string path = folder + m_fileName;
    const std::string tempPath = folder + m_tempName;
    // Read from the log's own descriptor, as opened, never by its path again.
    const int logFd = OpenLogFile(path, O_RDONLY);
    if (logFd < 0)
        return;
    struct stat st {};
    FILE* in = ::fstat(logFd, &st) == 0 && st.st_size >= m_sizeLimit ? ::fdopen(logFd, "rb") : nullptr;
    if (!in) {
        ::close(logFd);
        return;
    }
    // A file at the temporary name is a killed trim's, or planted: never
    // written through.
    ::unlink(tempPath.c_str());
    const int fd = OpenLogFile(tempPath, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::fclose(in);
        return;
    }
    // The trimmed log is made as the log is.
    GiveLogMode(fd, folder);
    bool ok = true;
    qint64 dropped = 0;
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t n;
    while ((n = ::getline(&line, &capacity, in)) > 0) {
        if (dropped < m_trimBytes) {
            dropped += n;
            continue;
        }
        if (!WriteAll(fd, line, std::size_t(n))) {
            ok = false;
            break;
        }
    }
    std::free(line);
    ok = ok && !std::ferror(in);
    std::fclose(in);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0)
        ::unlink(tempPath.c_str());
}

void CLogWriter::Log(const char* functionName, int line, int level, const char* format, ...)
{
    if (level == 0 || !format)
        return;
    char buffer[kLineBytes];
    std::string longText;
    const char* text = buffer;

    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const locale_t previous = uselocale(CLocale());
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length >= int(sizeof buffer)) {
        // Format it whole, so that the cut below lands on a character
        // boundary of the real text.
        longText.resize(std::size_t(length) + 1);
        length = std::vsnprintf(longText.data(), longText.size(), format, again);
        text = longText.c_str();
    }
    uselocale(previous);
    va_end(again);
    va_end(args);
    if (length < 0)
        return;
    WriteEntry(functionName, line, level, text, std::size_t(length));
}

void CLogWriter::LogW(const char* functionName, int line, int level, const QString& text)
{
    if (level == 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    WriteEntry(functionName, line, level, utf8.constData(), std::size_t(utf8.size()));
}

void CLogWriter::LogComError(const char* functionName, int line, const QString& message, const QString& description,
                             const QString& source)
{
    LogW(functionName, line, 3, QStringLiteral("Msg [") + message + u']');
    LogW(functionName, line, 3, QStringLiteral("Description [") + description + u']');
    LogW(functionName, line, 3, QStringLiteral("Source [") + source + u']');
}

void CLogWriter::LogException(const char* functionName, int line, const std::exception& exception)
{
    Log(functionName, line, 3, "Msg [%s]", exception.what());
}

void CLogWriter::WriteEntry(const char* functionName, int line, int level, const char* text, std::size_t length)
{
    int t[6];
    Stamp(t);
    char buffer[kLineBytes];
    const std::size_t room = kLineBytes - 2; // keep space for CR LF
    const locale_t previous = uselocale(CLocale());
    int head = std::snprintf(buffer, room + 1, "[%02d/%02d/%02d %02d:%02d:%02d] %s", t[0] - 2000, t[1], t[2], t[3],
                             t[4], t[5], LevelPrefix(level));
    uselocale(previous);
    std::size_t used = head < 0 ? 0 : std::min(std::size_t(head), room);
    const char* name = functionName ? functionName : "";
    used += CopyOneLine(buffer + used, room - used, name, std::strlen(name));
    char lineNumber[24];
    const int numberLength = std::snprintf(lineNumber, sizeof lineNumber, "(%d) - ", line);
    used += CopyOneLine(buffer + used, room - used, lineNumber, std::size_t(std::max(numberLength, 0)));
    used += CopyOneLine(buffer + used, room - used, text, length);
    buffer[used++] = '\r';
    buffer[used++] = '\n';
    WriteLine(buffer, used);
}

void CLogWriter::WriteLine(const char* line, std::size_t length)
{
    std::unique_lock<std::timed_mutex> lock(m_mutex, std::defer_lock);
    // A thread that does not get the lock in 10 ms writes its line without
    // it; only the queue needs the lock, so it is touched only under it.
    const bool locked = lock.try_lock_for(std::chrono::milliseconds(10));

    auto queue = [&] {
        if (!lock.owns_lock())
            lock.lock();
        if (m_pending.size() >= kMaxPending)
            m_pending.pop_front();
        m_pending.emplace_back(line, length);
    };

    if (m_target != Target::File) {
        if (!lock.owns_lock())
            lock.lock();
        if (m_target == Target::Held) {
            queue();
            return;
        }
        if (m_target == Target::Stderr) {
            WriteAll(STDERR_FILENO, line, length);
            return;
        }
    }

    if (!CDataFolderWriteGate::MayLogInto(m_folder)) {
        // The claim was lost: this process's lines (and those that waited
        // for the file) go where a log without a file goes, never into the
        // other planner's log.
        if (!lock.owns_lock())
            lock.lock();
        for (const std::string& pending : m_pending)
            WriteAll(STDERR_FILENO, pending.data(), pending.size());
        m_pending.clear();
        WriteAll(STDERR_FILENO, line, length);
        return;
    }
    const int fd = OpenForAppend();
    if (fd < 0) {
        queue();
        return;
    }
    bool ok = true;
    if (locked) {
        while (!m_pending.empty()) {
            const std::string& pending = m_pending.front();
            if (!WriteAll(fd, pending.data(), pending.size())) {
                ok = false;
                break;
            }
            m_pending.pop_front();
        }
    }
    ok = ok && WriteAll(fd, line, length);
    ::close(fd);
    if (!ok)
        queue();
}
