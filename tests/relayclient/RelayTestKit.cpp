/*
 * Implements the shared callback recorder. Each On function formats its arguments into one line
 * and hands it to Event, which appends the line to the log and runs a pending hook when the
 * callback name matches. The log is a function-local static, so every session in the process
 * writes to the same one, and Reset swaps in an empty log between tests. RegisterAll puts the same
 * eight functions straight into a CRelaySession, and Hex turns spaced hex text into bytes for
 * comparing frames.
 */
#include "RelayTestKit.h"

namespace relaytest {

namespace {

// Null prints as null. A text holding any byte below 0x20 prints wholly as hex, so "\x03" becomes
// 03; any other text prints as UTF-8. The cast to uint8_t keeps bytes of 0x80 and above from
// counting as control bytes.
QString Text(const char* text)
{
    if (!text)
        return QStringLiteral("null");
    const QByteArray bytes(text);
    for (char c : bytes)
        if (uint8_t(c) < 0x20)
            return QString::fromLatin1(bytes.toHex());
    return QString::fromUtf8(bytes);
}

// The line is appended before the hook runs, so the triggering callback is always logged. The hook
// is moved out and cleared before it is called, which makes it one-shot: a callback raised from
// within the hook finds no hook left to run.
void Event(const QString& name, const QString& line)
{
    CallbackLog& log = Log();
    log.events.append(line);
    if (log.hook && log.hookName == name) {
        auto hook = std::move(log.hook);
        log.hook = nullptr;
        hook();
    }
}

} // namespace

CallbackLog& Log()
{
    static CallbackLog log;
    return log;
}

// Replaces the whole log, dropping any pending hook and its name along with the lines.
void Reset()
{
    Log() = CallbackLog();
}

void OnRebuff(const char* text)
{
    Event(QStringLiteral("Rebuff"), QStringLiteral("Rebuff(%1)").arg(Text(text)));
}

void OnConnection(uint8_t partner, uint16_t version, const char* id, const COleDateTimeSpan* span)
{
    QString idText = QStringLiteral("null");
    if (id) {
        // The id is 36 characters and a NUL.
        idText = QString::fromLatin1(id, 36);
        if (id[36] != '\0')
            idText += QStringLiteral("<no NUL>");
    }
    // The span is logged as whole seconds, cut to a qint64.
    const QString spanText = span ? QString::number(qint64(span->GetTotalSeconds())) : QStringLiteral("null");
    Event(QStringLiteral("Connection"),
          QStringLiteral("Connection(%1,%2,%3,%4)").arg(partner).arg(version).arg(idText, spanText));
}

void OnSyncAllow(uint8_t status, const char* text)
{
    Event(QStringLiteral("SyncAllow"), QStringLiteral("SyncAllow(%1,%2)").arg(status).arg(Text(text)));
}

void OnSyncStart()
{
    Event(QStringLiteral("SyncStart"), QStringLiteral("SyncStart"));
}

void OnReceivedFile()
{
    Event(QStringLiteral("ReceivedFile"), QStringLiteral("ReceivedFile"));
}

void OnSyncComplete()
{
    Event(QStringLiteral("SyncComplete"), QStringLiteral("SyncComplete"));
}

void OnPartnerState(int state)
{
    Event(QStringLiteral("PartnerState"), QStringLiteral("PartnerState(%1)").arg(state));
}

void OnDisconnection()
{
    Event(QStringLiteral("Disconnection"), QStringLiteral("Disconnection"));
}

void RegisterAll(CRelaySession& session)
{
    CRelaySession::Callbacks& c = session.GetCallbacks();
    c.rebuffMsg = OnRebuff;
    c.connection = OnConnection;
    c.syncAllowMsg = OnSyncAllow;
    c.syncStart = OnSyncStart;
    c.receivedFile = OnReceivedFile;
    c.syncComplete = OnSyncComplete;
    c.partnerState = OnPartnerState;
    c.disconnection = OnDisconnection;
}

// Spaces are removed before decoding, so "F1 B1" gives the two bytes 0xF1 and 0xB1.
QByteArray Hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

} // namespace relaytest
