#include "excel/workbook/Workbook.h"

#include <algorithm>

namespace YExcel {

Workbook::SharedStringTable::SharedStringTable()
{
    code = kCode;
    SharedStringTable::DataSize();
}

// Strings are placed so that a CONTINUE piece never starts inside a
// string's header, a 16-bit character is never cut in two, and a piece that
// continues a string starts with that string's option byte.
std::uint32_t Workbook::SharedStringTable::DataSize()
{
    continuePositions.clear();
    std::uint32_t size = 8;
    std::uint32_t end = kMaxPiece;
    for (const CountedText16& text : strings) {
        const std::uint32_t c = text.CharacterBytes();
        const bool w = text.IsWide();
        if (size + c + 3 <= end) {
            size += c + 3;
            continue;
        }
        if (end - size < 12) {
            continuePositions.push_back(size);
            end = size + kMaxPiece;
            if (size + c + 3 <= end) {
                size += c + 3;
                continue;
            }
        }
        std::uint32_t boundary = end;
        if (w && (end - size) % 2 == 0)
            boundary = end - 1;
        continuePositions.push_back(boundary);
        std::uint32_t rest = c + 3 - (boundary - size);
        size = boundary;
        const std::uint32_t capacity = w ? 8222 : 8223;
        const std::uint32_t pieceLength = w ? 8223 : 8224;
        while (rest > capacity) {
            size += pieceLength;
            continuePositions.push_back(size);
            rest -= capacity;
        }
        size += rest + 1;
        end = continuePositions.back() + kMaxPiece;
    }
    dataSize = size;
    recordSize = 4 + dataSize + 4 * std::uint32_t(continuePositions.size());
    return dataSize;
}

std::uint32_t Workbook::SharedStringTable::Write(std::uint8_t* out)
{
    DataSize();
    data.assign(dataSize, 0);
    WriteLE(data, totalCount, 0);
    WriteLE(data, uniqueCount, 4);
    std::vector<std::uint8_t> one;
    std::size_t next = 0; // first continue position not yet passed
    std::uint32_t at = 8;
    for (CountedText16& text : strings) {
        one.assign(3 + text.CharacterBytes(), 0);
        text.Write(one.data());
        while (next < continuePositions.size() && continuePositions[next] <= at)
            ++next;
        // Header bytes never straddle a boundary; characters may, and each
        // boundary inside them gets the option byte in front.
        std::size_t from = 0;
        while (from < one.size()) {
            std::size_t chunk = one.size() - from;
            if (next < continuePositions.size() && continuePositions[next] < at + chunk)
                chunk = continuePositions[next] - at;
            std::copy_n(one.begin() + std::ptrdiff_t(from), chunk, data.begin() + at);
            at += std::uint32_t(chunk);
            from += chunk;
            if (from < one.size()) {
                data[at++] = text.option;
                ++next;
            }
        }
    }
    return Record::Write(out);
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
        if (header == 0)
            break;
        const std::size_t extra = 4 * std::size_t(text.runs) + text.phonetic;
        at += header;
        std::uint32_t remaining = count;
        at += text.AppendCharacters(base + at, end - at, text.option & 0x01, remaining);
        while (remaining > 0) {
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
