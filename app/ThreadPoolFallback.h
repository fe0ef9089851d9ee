#pragma once
// Qt's thread pool where the user can make few threads or none more: a
// part of a painting job whose thread could not be made runs on the
// caller's thread (ThreadPoolFallback.cpp).

// Whether a pool of the program lost a thread it could not make. Qt still
// counts that thread busy, and the application object waits for it for
// ever as it goes: such a program ends without that wait, once everything
// of its own is closed.
bool ThreadPoolLostAThread();
