#pragma once
// Where the blocks of a compound file live: a file, or bytes in memory.
// SectorFile reads and writes whole blocks through it; tests wrap it to
// fail writes, the fuzz target reads from memory.
#include <cstddef>
#include <cstdint>

namespace YExcel {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual bool Writable() const = 0;
    // Reads n bytes at offset; false when they are not all there.
    virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) = 0;
    // Writes n bytes at offset, growing the source when needed.
    virtual bool WriteAt(std::uint64_t offset, const std::uint8_t* in, std::size_t n) = 0;
    virtual bool Truncate(std::uint64_t size) = 0;
    // Puts what was written on the disk: false when the disk did not take
    // it (a full disk or an I/O error found only now).
    virtual bool Sync() { return true; }
};

} // namespace YExcel
