#include "relayclient/RelayFrame.h"

namespace relayframe {

uint8_t CheckByte(const char* frame, int payloadLength)
{
    uint8_t x = 0;
    for (int i = 0; i < kHeaderBytes + payloadLength; ++i)
        x ^= uint8_t(frame[i]);
    return x & 0x7F;
}

QByteArray Encode(uint8_t type, const QByteArray& payload)
{
    const int n = int(payload.size());
    Q_ASSERT(n <= kMaxPayload);
    QByteArray frame;
    frame.reserve(n + kFrameOverhead);
    frame.append(char(kStart));
    frame.append(char(type));
    AppendU16(frame, uint16_t(n));
    frame.append(payload);
    frame.append(char(CheckByte(frame.constData(), n)));
    frame.append(char(kEnd));
    return frame;
}

void AppendU16(QByteArray& out, uint16_t value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void AppendI32(QByteArray& out, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xFF));
}

} // namespace relayframe
