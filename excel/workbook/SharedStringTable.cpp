/*
 * Lays out, writes and reads the SST record, splitting its strings across CONTINUE pieces.
 * DataSize walks every string to find the data size and each CONTINUE boundary, and PieceSize and
 * WritePiece then work from those boundaries. WritePiece keeps its place in nextString_ and
 * nextFrom_, so the pieces must be written in order from piece 0 after DataSize. The strings come
 * from pool when it is set and from strings otherwise.
 */
#include "excel/workbook/Workbook.h"

#include <algorithm>
#include <cstring>

namespace YExcel {

Workbook::SharedStringTable::SharedStringTable()
{
    code = kCode;
    // With no strings this gives 8 data bytes for the two counts and no CONTINUE.
    SharedStringTable::DataSize();
}

std::uint32_t Workbook::SharedStringTable::StringCount() const
{
    return pool ? pool->Size() : std::uint32_t(strings.size());
}

const std::uint8_t* Workbook::SharedStringTable::StringBytes(std::uint32_t i, std::uint32_t& length)
{
    if (pool) {
        length = pool->Length(i);
        return pool->Bytes(i);
    }
    CountedText16& text = strings[i];
    // one_ is reused on every call, which is why the returned pointer lasts only until the next
    // call.
    one_.assign(3 + text.CharacterBytes(), 0);
    text.Write(one_.data());
    length = std::uint32_t(one_.size());
    return one_.data();
}

// Strings are placed so that a CONTINUE piece never starts inside a
// string's header, a 16-bit character is never cut in two, and a piece that
// continues a string starts with that string's option byte.
std::uint32_t Workbook::SharedStringTable::DataSize()
{
    continuePositions.clear();
    // size starts after the two 4-byte counts; end is where the current piece's data must stop.
    std::uint32_t size = 8;
    std::uint32_t end = kMaxPiece;
    const std::uint32_t count = StringCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        const bool w = StringBytes(i, length)[2] & 0x01;
        const std::uint32_t c = length - 3;
        if (size + c + 3 <= end) {
            size += c + 3;
            continue;
        }
        // With under 12 bytes left, a boundary goes before the string so it starts the new piece
        // with its header whole; if it still does not fit, it is split below.
        if (end - size < 12) {
            continuePositions.push_back(size);
            end = size + kMaxPiece;
            if (size + c + 3 <= end) {
                size += c + 3;
                continue;
            }
        }
        std::uint32_t boundary = end;
        // Wide characters begin 3 bytes into the string, so the bytes kept must be odd: with 10
        // left, the boundary moves back to keep the header and 3 whole characters.
        if (w && (end - size) % 2 == 0)
            boundary = end - 1;
        continuePositions.push_back(boundary);
        // rest is the string's bytes that fall after the boundary.
        std::uint32_t rest = c + 3 - (boundary - size);
        size = boundary;
        // Each continuing piece spends one byte on the option byte, hence the piece length is
        // capacity plus one.
        const std::uint32_t capacity = w ? 8222 : 8223;
        const std::uint32_t pieceLength = w ? 8223 : 8224;
        while (rest > capacity) {
            size += pieceLength;
            continuePositions.push_back(size);
            rest -= capacity;
        }
        // The final piece adds its option byte; a narrow rest of 10000 takes one full piece of
        // 8224 bytes and then 1778 more.
        size += rest + 1;
        end = continuePositions.back() + kMaxPiece;
    }
    dataSize = size;
    // Each piece adds a 4-byte header, so two boundaries mean three pieces and 12 header bytes.
    recordSize = 4 + dataSize + 4 * std::uint32_t(continuePositions.size());
    return dataSize;
}

std::uint32_t Workbook::SharedStringTable::PieceSize(std::size_t i) const
{
    // Piece i covers the data bytes between the boundaries around it, plus its 4-byte header.
    const std::uint32_t from = i == 0 ? 0 : continuePositions[i - 1];
    const std::uint32_t to = i < continuePositions.size() ? continuePositions[i] : dataSize;
    return 4 + (to - from);
}

std::uint32_t Workbook::SharedStringTable::WritePiece(std::size_t i, std::uint8_t* out)
{
    const std::uint32_t from = i == 0 ? 0 : continuePositions[i - 1];
    const std::uint32_t to = i < continuePositions.size() ? continuePositions[i] : dataSize;
    // The length field counts the data bytes of this piece, including an option byte added at its
    // start.
    WriteLE(out, i == 0 ? code : kContinue, 0);
    WriteLE(out, std::uint16_t(to - from), 2);
    std::uint32_t o = 4;
    std::uint32_t at = from;
    // Piece 0 writes the counts and rewinds the string cursor, so every pass starts again from the
    // first string.
    if (i == 0) {
        WriteLE(out, totalCount, o);
        WriteLE(out, uniqueCount, o + 4);
        o += 8;
        at += 8;
        nextString_ = 0;
        nextFrom_ = 0;
    }
    const std::uint32_t count = StringCount();
    // Header bytes never straddle a boundary; characters may, and a piece
    // that goes on with a string starts with its option byte.
    bool continues = nextFrom_ > 0;
    while (at < to && nextString_ < count) {
        std::uint32_t length = 0;
        const std::uint8_t* bytes = StringBytes(nextString_, length);
        if (continues) {
            out[o++] = bytes[2];
            ++at;
            continues = false;
        }
        // Fills up to the boundary, relying on DataSize having placed it where a string may be
        // cut.
        const std::uint32_t chunk = std::min(length - nextFrom_, to - at);
        std::memcpy(out + o, bytes + nextFrom_, chunk);
        o += chunk;
        at += chunk;
        nextFrom_ += chunk;
        if (nextFrom_ == length) {
            ++nextString_;
            nextFrom_ = 0;
        }
    }
    return o;
}

std::uint32_t Workbook::SharedStringTable::Write(std::uint8_t* out)
{
    DataSize();
    std::uint32_t o = 0;
    for (std::size_t i = 0; i < PieceCount(); ++i)
        o += WritePiece(i, out + o);
    return o;
}

std::uint32_t Workbook::SharedStringTable::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, totalCount, 0);
    ReadLE(data, uniqueCount, 4);
    // Every string takes at least 3 bytes, so the data bounds the count.
    const std::size_t cap = dataSize >= 8 ? (dataSize - 8) / 3 : 0;
    strings.clear();
    strings.reserve(std::min<std::size_t>(uniqueCount, cap));
    const std::vector<std::uint32_t> positions = continuePositions;
    const std::uint8_t* base = data.data();
    std::size_t at = 8;
    std::size_t next = 0;
    // Gives the first piece boundary after at, or the end of the data when none is left.
    auto pieceEnd = [&]() -> std::size_t {
        while (next < positions.size() && positions[next] <= at)
            ++next;
        return next < positions.size() ? positions[next] : dataSize;
    };
    while (strings.size() < uniqueCount && at < dataSize) {
        // A boundary at the start of a string carries no option byte.
        std::size_t end = pieceEnd();
        CountedText16 text;
        std::uint32_t count = 0;
        const std::size_t header = text.ReadHeader(base + at, end - at, count);
        // An unreadable header stops the loop, keeping the strings read so far.
        if (header == 0)
            break;
        // Each formatting run takes 4 bytes; runs and phonetic data follow the characters and are
        // skipped.
        const std::size_t extra = 4 * std::size_t(text.runs) + text.phonetic;
        at += header;
        std::uint32_t remaining = count;
        at += text.AppendCharacters(base + at, end - at, text.option & 0x01, remaining);
        while (remaining > 0) {
            // Carries on only when the characters ran exactly to a boundary that lies inside the
            // data; otherwise reading stops.
            if (at != end || at >= dataSize)
                break;
            end = pieceEnd();
            at += text.ContinueRead(base + at, end - at, remaining);
        }
        if (remaining > 0)
            break;
        // Runs and phonetic data may themselves run on into the next piece;
        // they carry no option byte.
        if (dataSize - at < extra)
            break;
        at += extra;
        text.DropExtras();
        strings.push_back(std::move(text));
    }
    return consumed;
}

} // namespace YExcel
