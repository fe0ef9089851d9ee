#pragma once
// Runs work that reads outside files through a library we cannot harden
// (it may loop, grow without bound or crash on a damaged file) in a child
// process: a crash, a time-out or a memory limit ends only the child, and
// the caller gets a failure instead.
#include <QByteArray>
#include <QString>

#include <functional>

struct IsolationLimits
{
    int timeoutMs = 60000;
    // Address space the child may add to what it inherits.
    qint64 extraMemory = qint64(1) << 30;
    // Largest answer taken back.
    qint64 maxAnswer = qint64(1) << 30;
    // A descriptor of the caller's that the child writes into besides its
    // answer pipe (a private file for answers too large for the pipe); it
    // stays open in the child. Above standard error, or -1 for none.
    int keepDescriptor = -1;
};

// Forks; the child runs work and hands back the bytes it returns. True with
// answer set when the child finished normally within the limits; false with
// error saying how it ended otherwise. The child must touch nothing the
// parent shares (no database handles, no log): it only reads and returns
// bytes.
//
// The child holds nothing of the parent's: every inherited descriptor but
// its answer pipe (and limits.keepDescriptor) is closed (so no lock, socket or marker of the parent
// stays held by it), standard input, output and error are /dev/null, its
// CPU time is limited like its wall time, and it is killed when the thread
// that started it ends (with the process, however it ends).
bool RunIsolated(const std::function<QByteArray()>& work, const IsolationLimits& limits, QByteArray& answer,
                 QString& error);

// How the calling thread waits for a child. By default it blocks until the
// child ends. A program with windows installs a waiter that runs wait on
// another thread and keeps its own event loop (and a wait notice) going
// meanwhile; it calls cancel, which kills the child, when the wait must end
// early (the program is ending). An empty function puts the default back.
using IsolationWaiter =
    std::function<void(const std::function<void()>& wait, const std::function<void()>& cancel)>;
void SetIsolationWaiter(IsolationWaiter waiter);
