// The relay frame cutter and message handler fed arbitrary bytes.
//
// Input: byte 0 gives the number of cuts (0-7), the next bytes one step
// each (1-256 bytes); the rest is the stream, handed to the connection in
// those pieces (the last piece takes what is left). Received files go to a
// private temporary folder and are capped small.
#include "relayclient/RelaySession.h"
#include "relayclient/RelayTransport.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class NullTransport : public IRelayTransport
{
public:
    qint64 Write(const char*, qint64 length) override { return open ? length : -1; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    int ErrorCode() const override { return 0; }
    bool open = true;
};

std::string g_folder;

void Ignore() {}
void IgnoreText(const char*) {}
void IgnoreConnection(uint8_t, uint16_t, const char* id, const COleDateTimeSpan*)
{
    // The id must be readable to its NUL.
    if (id) {
        volatile std::size_t n = std::strlen(id);
        (void)n;
    }
}
void IgnoreAllow(uint8_t, const char* text)
{
    if (text) {
        volatile std::size_t n = std::strlen(text);
        (void)n;
    }
}
void IgnoreState(int) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Log and settings of this process stay in a folder of its own.
    char tmpl[] = "/tmp/relay-fuzz-XXXXXX";
    if (const char* made = mkdtemp(tmpl))
        g_folder = made;
    setenv("XDG_DATA_HOME", g_folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_folder.empty())
        LLVMFuzzerInitialize(nullptr, nullptr);
    if (size == 0)
        return 0;
    const int cuts = data[0] % 8;
    size_t pos = 1;
    int steps[8] = {};
    for (int i = 0; i < cuts && pos < size; ++i, ++pos)
        steps[i] = data[pos] + 1;

    NullTransport transport;
    CRelaySession session(10000, 10000);
    CRelaySession::Callbacks& c = session.GetCallbacks();
    c.rebuffMsg = IgnoreText;
    c.connection = IgnoreConnection;
    c.syncAllowMsg = IgnoreAllow;
    c.syncStart = Ignore;
    c.receivedFile = Ignore;
    c.syncComplete = Ignore;
    c.partnerState = IgnoreState;
    c.disconnection = Ignore;
    session.SetReceiveFile(QString::fromStdString(g_folder + "/Receive.db"));
    session.Socket().Attach(&transport);

    for (int i = 0; i < cuts && pos < size; ++i) {
        const size_t piece = std::min<size_t>(size_t(steps[i]), size - pos);
        session.Socket().OnReceive(QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(piece)));
        pos += piece;
    }
    if (pos < size)
        session.Socket().OnReceive(QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(size - pos)));
    // The bytes kept never exceed one frame.
    if (session.Socket().KeptBytes() > 65541)
        std::abort();
    return 0;
}
