#pragma once
// The program's log file: one line per call, appended to
// "TolvaranPlannerForMobile.log" in the data folder, which the updater and
// the relay client library append to as well. A line reads
//   [yy/mm/dd hh:mm:ss] Info    : CClass::Method(line) - message CR LF
// Level 0 (debug) is dropped; 1 info, 2 warning, 3 error, 4 fatal; any other
// level is written without a prefix.
//
// Every line is one open(O_APPEND), one write() of the whole line and a
// close, so lines of several processes interleave only at line boundaries and
// the file can be moved or deleted at any time. A line that cannot be written
// is queued and goes out, in order, ahead of the next line that can be
// written. The file is trimmed from the front once per construction (for a
// held writer, once its lines are released to the file) when it has reached
// the size limit. Nothing is ever shown to the user; a log that cannot be
// written says so once on stderr. The log is made as every file in the
// data folder is (GiveFolderFileMode): the group's, where two logins share
// the folder through their group, else the user's alone; and, since it
// holds record text, never more open than the data file beside it
// (GiveCopyFileMode). It is only ever the one plain file of its name in
// the folder: a link or other name planted there is neither written into
// nor read by a trim, which reads the log through the descriptor it opened.
//
// The log's folder is the one this process's data claim holds under that
// path, wherever it is now: a data folder renamed aside while the planner
// runs takes the planner's lines with it, and a new folder at its path
// (another planner's, perhaps) gets none of them. Lines wait in memory
// while the held folder is gone.
//
// Never log secrets (passwords, keys, tokens, credentials), not even inside
// logged SQL.
#include <QString>

#include <atomic>

#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>

class CLogWriter
{
public:
    static constexpr qint64 kSizeLimit = 1048576;
    static constexpr qint64 kTrimBytes = 209715;
    // The longest line, CR LF included; longer text is cut at a UTF-8
    // character boundary.
    static constexpr std::size_t kLineBytes = 2048;
    // Lines kept while the file cannot be written; the oldest go first.
    static constexpr std::size_t kMaxPending = 4096;

    // The program's log in the data folder.
    CLogWriter();
    // A log in the given folder (which must exist), for tests and tools;
    // held: starts holding its lines (see HoldProgramLines).
    explicit CLogWriter(const QString& folder, qint64 sizeLimit = kSizeLimit, qint64 trimBytes = kTrimBytes,
                        bool held = false);
    ~CLogWriter();
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;

    // The program-wide writer behind theLog, made on first use (so it sees the
    // environment of main, not that of static initialisation) and never
    // destroyed (so late lines at exit are still safe).
    static CLogWriter& Instance();

    const QString& GetPath() const { return m_path; }
    // A program that may find its data folder claimed by another one holds
    // its log before its first line: until ReleaseLines, lines are kept in
    // memory and nothing is written in the folder, not even the trim. Once
    // the folder's claim is held, ReleaseLines(true) trims the log when due
    // and writes the kept lines; ReleaseLines(false) writes them, and every
    // later line, to stderr instead. Calls made after the program-wide
    // writer exists hold that one from then on.
    static void HoldProgramLines();
    void ReleaseLines(bool toFile);
    std::size_t GetPendingCount() const;

    void Log(const char* functionName, int line, int level, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void LogW(const char* functionName, int line, int level, const QString& text);
    // Level 3: "Msg [...]", "Description [...]", "Source [...]".
    void LogComError(const char* functionName, int line, const QString& message, const QString& description,
                     const QString& source);
    // Level 3: "Msg [...]" with the exception's whole text.
    void LogException(const char* functionName, int line, const std::exception& exception);

private:
    void TrimFile();
    // The log opened for appending, made when missing; -1 (and one line on
    // stderr for the first failure) when it cannot be.
    int OpenForAppend();
    // The folder the log is in now, with a slash (native); empty while the
    // folder this process's claim holds under its path is gone, and once
    // the claim was lost where the folder is a planner's (its log is the
    // other planner's now).
    std::string FolderNow() const;
    void WriteEntry(const char* functionName, int line, int level, const char* text, std::size_t length);
    void WriteLine(const char* line, std::size_t length);

    enum class Target { File, Held, Stderr };

    QString m_path;
    QString m_folder;
    std::string m_nativeFolder;
    std::string m_nativePath;
    std::string m_fileName;
    std::string m_tempName;
    qint64 m_sizeLimit;
    qint64 m_trimBytes;
    mutable std::timed_mutex m_mutex;
    std::deque<std::string> m_pending;
    std::atomic<Target> m_target = Target::File;
    std::atomic<bool> m_unwritableSaid{false};
};

#define theLog (CLogWriter::Instance())
