// The check an attached BMP passes before it is decoded, arbitrary bytes.
// Whatever the header fields, the check itself stays defined, and an
// uncompressed picture it accepts holds every row its header announces
// (counted here in 128 bits, where nothing overflows).
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "views/planning/ImageViewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!BmpHeaderAccepted(bytes))
        return 0;
    auto u32 = [&](size_t at) {
        return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16
             | std::uint32_t(data[at + 3]) << 24;
    };
    // Accepted needs a whole 54-byte header.
    if (size < 54)
        std::abort();
    const std::uint32_t bitCount = std::uint32_t(data[28]) | std::uint32_t(data[29]) << 8;
    if (bitCount < 24 || u32(10) >= size)
        std::abort();
    if (u32(30) != 0)
        return 0;
    const std::int64_t width = std::int32_t(u32(18));
    const std::int64_t height = std::llabs(std::int64_t(std::int32_t(u32(22))));
    const unsigned __int128 rowBytes = (unsigned __int128)((width * bitCount + 31) / 32 * 4);
    if (width <= 0 || height <= 0 || u32(10) + rowBytes * (unsigned __int128)height > size)
        std::abort();
    return 0;
}
