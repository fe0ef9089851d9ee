#pragma once
// Builds workbook streams record by record, for inputs the library itself
// never writes (formulas, charts, split strings, odd counts).
#include "WorkbookTestUtil.h"

#include <malloc.h>

namespace wbtest {

inline Bytes Rec(std::uint16_t code, const Bytes& data)
{
    Bytes out(4);
    Put(out, 0, code);
    Put(out, 2, std::uint16_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Little-endian fields: each value is written in `width` bytes.
inline Bytes Fields(std::initializer_list<std::pair<std::uint64_t, int>> fields)
{
    Bytes out;
    for (auto [value, width] : fields)
        for (int k = 0; k < width; ++k)
            out.push_back(std::uint8_t(value >> (8 * k)));
    return out;
}

inline Bytes Bof(std::uint16_t type)
{
    return Rec(0x0809, Fields({{0x0600, 2}, {type, 2}, {0x19A0, 2}, {1997, 2}, {0xC0C9, 4}, {0x306, 4}}));
}

inline Bytes Eof()
{
    return Rec(0x000A, {});
}

inline Bytes Dimensions(std::uint32_t rows, std::uint16_t cols)
{
    return Rec(0x0200, Fields({{0, 4}, {rows, 4}, {0, 2}, {cols, 2}, {0, 2}}));
}

inline Bytes NumberCell(std::uint16_t row, std::uint16_t col, double value)
{
    Bytes data = Fields({{row, 2}, {col, 2}, {0, 2}});
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int k = 0; k < 8; ++k)
        data.push_back(std::uint8_t(bits >> (8 * k)));
    return Rec(0x0203, data);
}

// A workbook stream: globals (BOF, the extra records, one BOUNDSHEET per
// substream named "S1", "S2", ..., EOF), then each substream as given. A
// substream's first record is its BOF.
inline Bytes BuildStream(const Bytes& globalsExtra, const std::vector<Bytes>& substreams)
{
    Bytes globals = Bof(0x0005);
    globals.insert(globals.end(), globalsExtra.begin(), globalsExtra.end());
    std::vector<std::size_t> positionFields;
    for (std::size_t i = 0; i < substreams.size(); ++i) {
        positionFields.push_back(globals.size() + 4);
        const std::string name = "S" + std::to_string(i + 1);
        Bytes data = Fields({{0, 4}, {0, 1}, {0, 1}, {name.size(), 1}, {0, 1}});
        data.insert(data.end(), name.begin(), name.end());
        const Bytes bound = Rec(0x0085, data);
        globals.insert(globals.end(), bound.begin(), bound.end());
    }
    const Bytes eof = Eof();
    globals.insert(globals.end(), eof.begin(), eof.end());
    Bytes stream = globals;
    for (std::size_t i = 0; i < substreams.size(); ++i) {
        Put(stream, positionFields[i], std::uint32_t(stream.size()));
        stream.insert(stream.end(), substreams[i].begin(), substreams[i].end());
    }
    return stream;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Bytes in use on the heap, mmapped blocks included.
inline std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace wbtest
