#pragma once
// A whole-file check of a data file ("PRAGMA quick_check", as the open runs
// it) on a connection and a thread of its own, begun at once: the start goes
// on reading and showing while it reads the file. Result waits for it, from
// any thread, as often as asked; the destructor stops it at its next step.
// Where no thread can be spared (the user near the process limit) it runs on
// the thread that first asks for its result.
#include <QString>

#include <atomic>
#include <future>

class CDataFileCheck
{
public:
    explicit CDataFileCheck(const QString& path);
    ~CDataFileCheck();
    CDataFileCheck(const CDataFileCheck&) = delete;
    CDataFileCheck& operator=(const CDataFileCheck&) = delete;

    // SQLITE_OK for a sound file, SQLITE_CORRUPT or SQLITE_NOTADB for a
    // damaged one, else the code that kept the check from running (a busy
    // file, an I/O error, a file that cannot be opened).
    int Result() const;
    QString Path() const { return m_path; }

private:
    QString m_path;
    std::atomic<bool> m_stop{false};
    std::shared_future<int> m_result;
};
