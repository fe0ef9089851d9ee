#include "excel/workbook/Workbook.h"

#include <algorithm>
#include <cstring>

namespace YExcel {

Workbook::SharedStringTable::SharedStringTable()
{
    code = kCode;
    SharedStringTable::DataSize();
}

template <class F>
void Workbook::SharedStringTable::ForEachString(F&& f)
{
    if (pool) {
        for (std::uint32_t i = 0; i < pool->Size(); ++i) {
            const std::uint8_t* bytes = pool->Bytes(i);
            f(bytes, pool->Length(i), bytes[2]);
        }
        return;
    }
    std::vector<std::uint8_t> one;
    for (CountedText16& text : strings) {
        one.assign(3 + text.CharacterBytes(), 0);
        text.Write(one.data());
        f(one.data(), std::uint32_t(one.size()), text.option);
    }
}

// Strings are placed so that a CONTINUE piece never starts inside a
// string's header, a 16-bit character is never cut in two, and a piece that
// continues a string starts with that string's option byte.
std::uint32_t Workbook::SharedStringTable::DataSize()
{
    continuePositions.clear();
    std::uint32_t size = 8;
    std::uint32_t end = kMaxPiece;
    ForEachString([&](const std::uint8_t*, std::uint32_t length, std::uint8_t option) {
        const std::uint32_t c = length - 3;
        const bool w = option & 0x01;
        if (size + c + 3 <= end) {
            size += c + 3;
            return;
        }
        if (end - size < 12) {
            continuePositions.push_back(size);
            end = size + kMaxPiece;
            if (size + c + 3 <= end) {
                size += c + 3;
                return;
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
    });
    dataSize = size;
    recordSize = 4 + dataSize + 4 * std::uint32_t(continuePositions.size());
    return dataSize;
}

std::uint32_t Workbook::SharedStringTable::Write(std::uint8_t* out)
{
    DataSize();
    // Straight into out, each piece behind its header as Record::Write lays
    // them out: the table is not held a second time on its way there.
    const std::vector<std::uint32_t>& boundaries = continuePositions;
    std::uint32_t o = 0;     // in out
    std::uint32_t at = 0;    // in the record's data
    std::size_t passed = 0;  // pieces begun after the first
    auto header = [&](std::uint16_t id) {
        const std::uint32_t end = passed < boundaries.size() ? boundaries[passed] : dataSize;
        WriteLE(out, id, o);
        WriteLE(out, std::uint16_t(end - at), o + 2);
        o += 4;
    };
    auto put = [&](const std::uint8_t* bytes, std::size_t n) {
        std::memcpy(out + o, bytes, n);
        o += std::uint32_t(n);
        at += std::uint32_t(n);
        while (passed < boundaries.size() && boundaries[passed] == at) {
            ++passed;
            header(kContinue);
        }
    };
    header(code);
    std::uint8_t counts[8];
    WriteLE(counts, totalCount, 0);
    WriteLE(counts, uniqueCount, 4);
    put(counts, sizeof counts);
    std::size_t next = 0; // first continue position not yet passed
    ForEachString([&](const std::uint8_t* one, std::uint32_t length, std::uint8_t option) {
        while (next < boundaries.size() && boundaries[next] <= at)
            ++next;
        // Header bytes never straddle a boundary; characters may, and each
        // boundary inside them gets the option byte in front.
        std::size_t from = 0;
        while (from < length) {
            std::size_t chunk = length - from;
            if (next < boundaries.size() && boundaries[next] < at + chunk)
                chunk = boundaries[next] - at;
            put(one + from, chunk);
            from += chunk;
            if (from < length) {
                put(&option, 1);
                ++next;
            }
        }
    });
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
