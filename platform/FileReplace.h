#pragma once
// Replacing a file whole or not at all.
//
// The new content goes into a temporary file beside the target (created
// exclusively), which is written, synced and closed, each step checked, and
// only then renamed over the target. A buffered writer's "done" is not taken
// for a fact: a full or failing disk often shows only at the sync or the
// close, and a rename after an unnoticed failure would put an empty file in
// the old one's place. On any failure the temporary file is removed, the old
// file stays byte for byte as it was, and the cause is kept for the caller.
#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// Why a write did not reach the disk: the errno of the step that failed and
// the file it was for (error 0: none).
struct CWriteFault
{
    int error = 0;
    QString path;

    bool IsSet() const { return error != 0; }
    // The disk (or the user's share of it) has no room left.
    bool IsFull() const;
    // One line for the user, from the string table: the full disk named by
    // the folder, or the file that cannot be written.
    QString UserText() const;
    // For the log: the system's text and the file.
    QString LogText() const;
};

// Writes every byte of data to fd, going on after interrupted and short
// writes: 0 once all is written, else the errno of the write that failed.
int WriteAllToFd(int fd, const char* data, qsizetype size);

// Replaces the content of path with bytes. mode gives the file's
// permissions; without one an existing file keeps its own and a new one gets
// 0666 less the umask. A symbolic link at path is followed and its target
// replaced, so the link stays. True once the new content is on the disk under
// the name; false with the old file untouched, the cause in fault (when
// given) and in LastWriteFault().
bool ReplaceFileWhole(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode = std::nullopt,
                      CWriteFault* fault = nullptr);

// The cause of the last failed ReplaceFileWhole on this thread, as the
// system's last error is kept: callers far from the write (a settings page
// behind a BOOL) read it to tell the user why. Cleared by ClearWriteFault().
CWriteFault LastWriteFault();
void ClearWriteFault();

// Makes the file layer's steps fail as a full or failing disk does, for
// tests: every later ReplaceFileWhole in the process fails at step with
// error (0 ends it). The write fails after half the bytes went out.
namespace filereplace_test {
enum class Step { Write, Sync, Close, Rename };
void FailStep(Step step, int error);
} // namespace filereplace_test

// The file system holding folder has no room left for this user (nothing
// is known, false, where it cannot be asked).
bool FolderDiskIsFull(const QString& folder);
