#pragma once
// Long work started from the user-interface thread: it runs on a worker
// thread while the interface thread keeps repainting and running its timers;
// user input waits until the work is done, so nothing can be started twice.
// Called on any other thread, or without an application object, the work
// simply runs in place. The work must not touch widgets or show messages.
#include <functional>

void RunKeepingUiResponsive(const std::function<void()>& work);
