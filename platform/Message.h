#pragma once
// Window messages between objects of the program: a message id with wParam
// and lParam, answered with an LRESULT. The receiving side is CMessageTarget
// (platform/MessageTarget.h); the ids are in platform/Ids.h.
//
// SendMessage is synchronous and returns the handler's answer. On the
// target's own thread it calls the handler directly; from another thread it
// hands the message to the target's thread and blocks until that thread has
// handled it, so the target's thread must be running its event loop and must
// not itself be waiting for the sender. PostMessage queues the message and
// returns at once; queued messages are handled in the order they were posted,
// and their answers are dropped.
//
// A null target answers 0 (SendMessage) or FALSE (PostMessage). Keep targets
// that may go away in a QPointer and pass that: a deleted object then reads as
// null. Messages still queued for an object that is deleted are dropped, and a
// send from another thread that was waiting for such an object answers 0.
#include "platform/MessageEvent.h"
#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class QObject;

LRESULT SendMessage(QObject* target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(QObject* target, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
