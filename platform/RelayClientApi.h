#pragma once
// The boundary between the planner and the relay client library
// libQDRelayClientLibrary.so: 17 exports with C linkage, resolved by name, and
// the 8 callbacks the host registers. Both sides include this header
// unchanged.
//
// Every export and every callback runs on the one thread that made the
// library's first call (the host's UI thread, which must run a Qt event
// loop). Callbacks are delivered from that thread's event loop, never from
// inside an export, and a callback may call any export, Terminate included.
// Pointers handed to a callback are valid during the call only; paths handed
// to the library are copied.
//
// Results: 0 or a byte count for success, -1 for failure. The registration
// exports return the session's address, or null once the session is gone.
// After Terminate every export fails until the library is loaded again.
#include <stdint.h>

#include <type_traits>

#include "platform/OleDateTime.h"

// The span crosses the boundary by pointer, so both sides must agree on its
// layout: the days as a double followed by the status.
static_assert(std::is_standard_layout_v<COleDateTimeSpan>, "COleDateTimeSpan crosses a C boundary");
static_assert(std::is_trivially_copyable_v<COleDateTimeSpan>, "COleDateTimeSpan crosses a C boundary");

// Sizes of the buffers Init reads. The first 36 bytes of the id and the
// first 16 bytes of the user and password go on the wire as they are; the
// user and password are one enciphered block each, so they are bytes, not
// text.
#define QDRELAY_ID_BUFFER_SIZE 37
#define QDRELAY_USER_BUFFER_SIZE 17
#define QDRELAY_PASSWORD_BUFFER_SIZE 17

extern "C" {

// The refusal payload as a NUL-terminated copy, or null when it was empty.
// The connection is closed right after.
typedef void (*RebuffMsgCallback)(const char* text);
// The partner's presence: partner byte (0 = no partner), version, id (36
// characters and a NUL) and the clock span (server offset less the
// partner's). Also (0, 0xFFFF, null, null) when a keep-alive answer or a file
// chunk could not be sent.
typedef void (*ConnectionCallback)(uint8_t partner, uint16_t version, const char* partnerId,
                                   const COleDateTimeSpan* span);
// The partner's answer; text only with status 0, and then the connection is
// closed.
typedef void (*SyncAllowMsgCallback)(uint8_t status, const char* text);
typedef void (*SyncStartCallback)(void);
// The last chunk of a file was written and the receive file closed.
typedef void (*ReceivedFileCallback)(void);
typedef void (*SyncCompleteCallback)(void);
// The partner's state byte, or 10 when the first chunk of a file arrived.
typedef void (*PartnerStateCallback)(int state);
// The relay or the partner closed the connection, or a malformed frame or a
// receive file that cannot be written ended it.
typedef void (*DisconnectionCallback)(void);

// Connects to the relay host (registry store value "RelayHost" of
// "SOFTWARE\DUNMARROW\KV") on port and keeps the login fields. 0 when
// connected or already connected; -1 with errno ECONNREFUSED, ETIMEDOUT,
// EHOSTUNREACH, ENETUNREACH, EDESTADDRREQ (no host set), EINVAL (a null
// buffer) or EIO.
int Init(const char* id, const char* user, const char* password, uint8_t clientKind, uint16_t clientVersion,
         uint16_t port);
// SYNC_ALLOW: the low byte of status, then text without its NUL (null = none).
int SendAllowMsg(int status, const char* text);
int SendSyncStart(void);
// The file (UTF-8 path) in chunks; 0 when all were queued, -1 when the file
// cannot be read, is too large or a chunk cannot be sent.
int SendFile(const char* path);
int SendSyncComplete(void);
int SendState(int state);
// Where received files are written (UTF-8 path); created anew (0600) at the
// first chunk. 0.
int SetReceiveFile(const char* path);
// Sends state 3, then closes the connection without a callback. 0.
int Disconnection(void);
// Ends the session: the connection and the receive file are closed. 0.
int Terminate(void);

void* RegistRebuffMsgCallback(RebuffMsgCallback callback);
void* RegistConnectionCallback(ConnectionCallback callback);
void* RegistSyncAllowMsgCallback(SyncAllowMsgCallback callback);
void* RegistSyncStartCallback(SyncStartCallback callback);
void* RegistReceivedFileCallback(ReceivedFileCallback callback);
void* RegistSyncCompleteCallback(SyncCompleteCallback callback);
void* RegistPartnerStateCallback(PartnerStateCallback callback);
void* RegistDisconnectionCallback(DisconnectionCallback callback);

// For QLibrary::resolve.
typedef int (*QDRelayInitFunc)(const char*, const char*, const char*, uint8_t, uint16_t, uint16_t);
typedef int (*QDRelaySendAllowMsgFunc)(int, const char*);
typedef int (*QDRelaySendSyncStartFunc)(void);
typedef int (*QDRelaySendFileFunc)(const char*);
typedef int (*QDRelaySendSyncCompleteFunc)(void);
typedef int (*QDRelaySendStateFunc)(int);
typedef int (*QDRelaySetReceiveFileFunc)(const char*);
typedef int (*QDRelayDisconnectionFunc)(void);
typedef int (*QDRelayTerminateFunc)(void);
typedef void* (*QDRelayRegistRebuffMsgCallbackFunc)(RebuffMsgCallback);
typedef void* (*QDRelayRegistConnectionCallbackFunc)(ConnectionCallback);
typedef void* (*QDRelayRegistSyncAllowMsgCallbackFunc)(SyncAllowMsgCallback);
typedef void* (*QDRelayRegistSyncStartCallbackFunc)(SyncStartCallback);
typedef void* (*QDRelayRegistReceivedFileCallbackFunc)(ReceivedFileCallback);
typedef void* (*QDRelayRegistSyncCompleteCallbackFunc)(SyncCompleteCallback);
typedef void* (*QDRelayRegistPartnerStateCallbackFunc)(PartnerStateCallback);
typedef void* (*QDRelayRegistDisconnectionCallbackFunc)(DisconnectionCallback);
}
