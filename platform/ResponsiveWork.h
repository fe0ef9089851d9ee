#pragma once
// Long work started from the user-interface thread: it runs on a worker
// thread while the interface thread keeps repainting and running its timers;
// user input waits until the work is done, so nothing can be started twice.
// Called on any other thread, or without an application object, the work
// simply runs in place. The work must not touch widgets or show messages.
#include <functional>

#include "platform/UserPrompt.h"

void RunKeepingUiResponsive(const std::function<void()>& work);

// The same for work the user may be kept waiting for (the close's check of
// a large data file): once it has run for delayMs, the wait stringId is
// shown (CUserPrompt::ShowWait) until the work ends (none for a negative
// delayMs). Cancelling that wait
// does not end the work, which must run to its end: onCancel is called
// (on this thread) so the caller can let the user go, and the work goes on.
// layout is the wait's button (CUserPrompt::ShowWait).
void RunShowingWait(const std::function<void()>& work, int stringId, int delayMs,
                    const std::function<void()>& onCancel, int layout = CUserPrompt::LayoutCancel);

// Work the caller need not wait for (removing files a killed run left): it
// runs on a thread of its own while the caller goes on, or here where no
// thread can be made. It must not touch widgets, show messages or use a connection
// the caller uses.
void RunBeside(std::function<void()> work);
// Blocks until no work started by RunBeside runs any more: before the
// files it works on are used again, and before the process ends.
void WaitForWorkBeside();

// Work on a thread of the caller's own that writes (a backup or a restore
// run from its dialog): counted as the functions above count theirs, from
// WorkOnWorkerBegins until WorkOnWorkerEnded with what it returned (called
// by that thread as its last step, or by the caller where the thread never
// ran). stop, called on any thread by StopWorkOnWorkers, makes the work end
// soon at a point where what it writes is whole or removed (its cancel).
int WorkOnWorkerBegins(std::function<void()> stop);
void WorkOnWorkerEnded(int work);
// Asks each work counted with a stop to end at its next safe point: for the
// end of the process where nobody can see or answer it any more.
void StopWorkOnWorkers();

// Blocks, on any thread, until no work started or counted by the functions
// above runs on a worker any more. For the end of the process where the UI
// thread's loop cannot turn again (the display is gone): the work (the
// close's backup, a dialog's run once stopped) ends before the process
// does. True when there was work to wait for.
bool WaitForWorkOnWorkers();
