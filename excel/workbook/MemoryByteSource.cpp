/*
 * Implements the in-memory source with bounds-checked copies.
 */
#include "excel/workbook/MemoryByteSource.h"

#include <algorithm>

namespace YExcel {

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n)
{
    // A range that reaches past the end fails as a whole, and no partial read is done.
    if (offset > bytes_.size() || bytes_.size() - offset < n)
        return false;
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), n, out);
    return true;
}

bool MemoryByteSource::WriteAt(std::uint64_t offset, const std::uint8_t* in, std::size_t n)
{
    if (!writable_)
        return false;
    // A write past the end grows the buffer and zero-fills any gap.
    if (bytes_.size() < offset + n)
        bytes_.resize(offset + n, 0);
    std::copy_n(in, n, bytes_.begin() + std::ptrdiff_t(offset));
    return true;
}

bool MemoryByteSource::Truncate(std::uint64_t size)
{
    if (!writable_)
        return false;
    bytes_.resize(size, 0);
    return true;
}

} // namespace YExcel
