#pragma once
// The relay wire frame, all multi-byte fields little-endian:
//   0xF1, type, payload length N (16 bits), N payload bytes,
//   check byte (XOR of bytes 0 .. 3+N, AND 0x7F), 0xF2.
// A frame is N + 6 bytes. Receivers test the start and end bytes only.
#include <QByteArray>

#include <cstdint>

namespace relayframe {

constexpr uint8_t kStart = 0xF1;
constexpr uint8_t kEnd = 0xF2;
constexpr int kHeaderBytes = 4;
constexpr int kFrameOverhead = 6;
constexpr int kMaxPayload = 0xFFFF;

enum MessageType : uint8_t {
    START_SESSION_REQ = 0x01,
    CONNECTION_INFO_MSG = 0x02,
    REBUFF_MSG = 0x03,
    START_SESSION_RES = 0xA1,
    SYNC_ALLOW = 0xA2,
    SYNC_START = 0xB1,
    SEND_DB_FILE = 0xB2,
    SYNC_COMPLETE = 0xB3,
    STATE_MSG = 0xB4,
    ALIVE_MSG = 0xC1,
};

// Data bytes of one SEND_DB_FILE chunk; the sequence is 16-bit and 0 marks
// the last chunk, so a file can have at most 65535 chunks.
constexpr int kChunkBytes = 4088;
constexpr qint64 kMaxFileBytes = qint64(kChunkBytes) * 65535;

// Length of the START_SESSION_RES payload.
constexpr int kLoginPayload = 77;

uint8_t CheckByte(const char* frame, int payloadLength);

// The bytes around the data of a SEND_DB_FILE frame, for sending the data
// from where it lies: header and sequence before it, check and end bytes
// after it.
struct ChunkEdges
{
    char front[kHeaderBytes + 2];
    char back[2];
};
ChunkEdges ChunkFrameEdges(uint16_t sequence, const char* data, int length);
// The whole frame around payload (at most kMaxPayload bytes).
QByteArray Encode(uint8_t type, const QByteArray& payload);
// Appends one frame whose payload is head (headLength bytes) followed by
// data (length bytes), so a chunk needs no payload copy of its own; the
// payload is at most kMaxPayload bytes.
void AppendFrame(QByteArray& out, uint8_t type, const char* head, int headLength, const char* data, int length);

inline uint16_t ReadU16(const char* p)
{
    return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
inline int32_t ReadI32(const char* p)
{
    return int32_t(uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) | (uint32_t(uint8_t(p[2])) << 16)
                   | (uint32_t(uint8_t(p[3])) << 24));
}
void AppendU16(QByteArray& out, uint16_t value);
void AppendI32(QByteArray& out, int32_t value);

} // namespace relayframe
