#include "excel/workbook/Record.h"

#include "excel/workbook/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace YExcel {

Record::Record() = default;
Record::~Record() = default;

std::uint32_t Record::Read(const std::uint8_t* source, std::size_t left)
{
    if (left < 4)
        return 0;
    std::uint16_t size = 0;
    ReadLE(source, code, 0);
    ReadLE(source, size, 2);
    if (left - 4 < size)
        return 0;
    data.assign(source + 4, source + 4 + size);
    dataSize = size;
    continuePositions.clear();
    std::size_t at = 4 + std::size_t(size);
    // Only a whole CONTINUE header inside the buffer continues the record.
    while (left - at >= 4) {
        std::uint16_t next = 0, piece = 0;
        ReadLE(source, next, at);
        if (next != kContinue)
            break;
        ReadLE(source, piece, at + 2);
        if (left - at - 4 < piece)
            return 0;
        continuePositions.push_back(std::uint32_t(data.size()));
        data.insert(data.end(), source + at + 4, source + at + 4 + piece);
        at += 4 + std::size_t(piece);
    }
    dataSize = std::uint32_t(data.size());
    // What the record takes when written again: a piece longer than BIFF8
    // allows is then cut into CONTINUE pieces, so the size can differ from
    // the bytes read here.
    recordSize = SplitRecordSize();
    return std::uint32_t(at);
}

std::size_t Record::Span(const std::uint8_t* source, std::size_t left)
{
    std::size_t at = 0;
    bool first = true;
    while (left - at >= 4) {
        std::uint16_t id = 0, size = 0;
        ReadLE(source, id, at);
        if (!first && id != kContinue)
            break;
        ReadLE(source, size, at + 2);
        if (left - at - 4 < size)
            return 0;
        at += 4 + std::size_t(size);
        first = false;
    }
    return first ? 0 : at;
}

namespace {
// The split positions Write honours: non-decreasing and inside the data.
template <class F>
void ForEachPiece(const std::vector<std::uint32_t>& positions, std::uint32_t size, F&& piece)
{
    std::uint32_t from = 0;
    for (std::uint32_t p : positions) {
        if (p < from || p > size)
            continue;
        piece(from, p);
        from = p;
    }
    piece(from, size);
}
} // namespace

std::uint32_t Record::SplitRecordSize() const
{
    if (!continuePositions.empty()) {
        std::uint32_t pieces = 0;
        ForEachPiece(continuePositions, dataSize, [&](std::uint32_t, std::uint32_t) { ++pieces; });
        return dataSize + 4 * pieces;
    }
    if (dataSize == 0)
        return 4;
    return 4 + dataSize + 4 * ((dataSize - 1) / kMaxPiece);
}

std::uint32_t Record::Write(std::uint8_t* out)
{
    const std::uint32_t size = std::min<std::uint32_t>(dataSize, std::uint32_t(data.size()));
    std::uint32_t pos = 0;
    bool first = true;
    auto piece = [&](std::uint32_t from, std::uint32_t to) {
        WriteLE(out, first ? code : kContinue, pos);
        WriteLE(out, std::uint16_t(to - from), pos + 2);
        if (to > from)
            std::memcpy(out + pos + 4, data.data() + from, to - from);
        pos += 4 + (to - from);
        first = false;
    };
    if (!continuePositions.empty()) {
        ForEachPiece(continuePositions, size, piece);
    } else {
        std::uint32_t from = 0;
        while (size - from > kMaxPiece) {
            piece(from, from + kMaxPiece);
            from += kMaxPiece;
        }
        piece(from, size);
    }
    return pos;
}

std::uint32_t Record::DataSize()
{
    return dataSize;
}

std::uint32_t Record::RecordSize()
{
    DataSize(); // variable records recompute both sizes there
    return recordSize;
}

void Record::SetDataSize(std::uint32_t size)
{
    if (size != dataSize)
        continuePositions.clear();
    dataSize = size;
    recordSize = SplitRecordSize();
}

void Record::SetFixedSize(std::uint32_t size)
{
    dataSize = size;
    // A record read with CONTINUE pieces (or longer than one piece) is
    // written in pieces too, each with its own header.
    recordSize = SplitRecordSize();
}

void Record::PrepareData()
{
    data.resize(DataSize(), 0);
}

} // namespace YExcel
