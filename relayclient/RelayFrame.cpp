/*
 * Encodes relay frames, writing header, payload, 7-bit XOR check and end byte into a QByteArray,
 * and little-endian fields. ChunkFrameEdges builds only the bytes around a file chunk, so the
 * chunk data itself is never copied.
 */
#include "relayclient/RelayFrame.h"

#include <cstring>

namespace relayframe {

namespace {

// XOR of length bytes, eight at a time: a file is checked byte for byte
// otherwise, which costs more than moving it.
uint8_t XorBytes(const char* p, qsizetype length)
{
    uint64_t wide = 0;
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        wide ^= word;
    }
    uint8_t x = 0;
    // XOR is byte-wise, so folding the eight lanes of the word XOR gives the XOR of every byte.
    // For 11 bytes, that is one word and then 3 tail bytes.
    for (int shift = 0; shift < 64; shift += 8)
        x ^= uint8_t(wide >> shift);
    for (; i < length; ++i)
        x ^= uint8_t(p[i]);
    return x;
}

} // namespace

uint8_t CheckByte(const char* frame, int payloadLength)
{
    // Covers the 4 header bytes and the payload, so for N = 10 that is bytes 0 to 13.
    return XorBytes(frame, kHeaderBytes + payloadLength) & 0x7F;
}

ChunkEdges ChunkFrameEdges(uint16_t sequence, const char* data, int length)
{
    // The 2 sequence bytes count as payload.
    const int n = length + 2;
    ChunkEdges edges{{char(kStart), char(SEND_DB_FILE), char(n & 0xFF), char(n >> 8), char(sequence & 0xFF),
                      char(sequence >> 8)},
                     {0, char(kEnd)}};
    // XOR of front and data equals XOR over header plus whole payload, matching CheckByte.
    edges.back[0] = char((XorBytes(edges.front, sizeof edges.front) ^ XorBytes(data, length)) & 0x7F);
    return edges;
}

QByteArray Encode(uint8_t type, const QByteArray& payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + kFrameOverhead);
    AppendFrame(frame, type, nullptr, 0, payload.constData(), int(payload.size()));
    return frame;
}

void AppendFrame(QByteArray& out, uint8_t type, const char* head, int headLength, const char* data, int length)
{
    const int n = headLength + length;
    Q_ASSERT(n <= kMaxPayload);
    const qsizetype at = out.size();
    out.resize(at + n + kFrameOverhead);
    char* frame = out.data() + at;
    frame[0] = char(kStart);
    frame[1] = char(type);
    frame[2] = char(n & 0xFF);
    frame[3] = char(n >> 8);
    if (headLength > 0)
        std::memcpy(frame + kHeaderBytes, head, size_t(headLength));
    if (length > 0)
        std::memcpy(frame + kHeaderBytes + headLength, data, size_t(length));
    // Computed only after header and payload are written, since it covers them.
    frame[kHeaderBytes + n] = char(CheckByte(frame, n));
    frame[kHeaderBytes + n + 1] = char(kEnd);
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
