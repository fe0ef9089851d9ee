#pragma once
// What the relay tests share: a recorder of the eight callbacks (C function
// pointers cannot carry a context, so it is one per process) and a transport
// that records what the connection writes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/RelayClientApi.h"
#include "relayclient/RelaySession.h"
#include "relayclient/RelayTransport.h"

namespace relaytest {

// Each callback as one line: "Rebuff(03)", "Rebuff(null)",
// "Connection(1,101,<id>,120)", "Connection(0,65535,null,null)",
// "SyncAllow(0,xy)", "SyncStart", "ReceivedFile", "SyncComplete",
// "PartnerState(10)", "Disconnection". Texts are shown as hex when they hold
// bytes below 0x20.
struct CallbackLog
{
    QStringList events;
    // Runs inside the next callback of that name ("Rebuff", "Connection", ...).
    QString hookName;
    std::function<void()> hook;
};

CallbackLog& Log();
void Reset();

void OnRebuff(const char* text);
void OnConnection(uint8_t partner, uint16_t version, const char* id, const COleDateTimeSpan* span);
void OnSyncAllow(uint8_t status, const char* text);
void OnSyncStart();
void OnReceivedFile();
void OnSyncComplete();
void OnPartnerState(int state);
void OnDisconnection();

// Puts the recorder's eight callbacks into the session.
void RegisterAll(CRelaySession& session);

class RecordingTransport : public IRelayTransport
{
public:
    qint64 Write(const char* data, qint64 length) override
    {
        if (failWrites || !open)
            return -1;
        written.append(data, length);
        return length;
    }
    void Close() override { open = false; ++closes; }
    bool IsOpen() const override { return open; }
    int ErrorCode() const override { return 7; }

    QByteArray written;
    bool open = true;
    bool failWrites = false;
    int closes = 0;
};

// "F1 A1 4D ..." into bytes.
QByteArray Hex(const char* spaced);

} // namespace relaytest
