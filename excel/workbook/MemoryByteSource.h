/*
 * Owns its whole content in one vector; writes and truncation are refused unless writable was
 * passed at construction.
 */
#pragma once
// Bytes in memory standing in for a file.
#include "excel/workbook/ByteSource.h"

#include <vector>

namespace YExcel {

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::vector<std::uint8_t> bytes, bool writable = false)
        : bytes_(std::move(bytes)), writable_(writable) {}

    std::uint64_t Size() const override { return bytes_.size(); }
    bool Writable() const override { return writable_; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override;
    bool WriteAt(std::uint64_t offset, const std::uint8_t* in, std::size_t n) override;
    bool Truncate(std::uint64_t size) override;
    // Reflects growth from WriteAt and Truncate; pointers into the data are invalidated whenever
    // either one resizes it.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    bool writable_;
};

} // namespace YExcel
