#pragma once
// The shared strings of a workbook being written, each kept once as the
// bytes the SST record holds for it (16-bit count, option byte, the
// characters), in large blocks: a table of many strings costs their text
// and a few bytes each, not an object per string.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace YExcel {

class SharedStringPool {
public:
    // The number of the text, added when it is not there yet: 16-bit
    // characters (option 1), or 8-bit Latin-1 ones (option 0). A text and
    // the same characters in the other form are two strings. At most
    // 65,535 characters (the caller cuts longer texts).
    std::uint32_t AddWide(const char16_t* text, std::size_t length);
    std::uint32_t AddNarrow(const char* text, std::size_t length);

    std::uint32_t Size() const { return std::uint32_t(places_.size()); }
    // String i as its SST bytes.
    const std::uint8_t* Bytes(std::uint32_t i) const;
    std::uint32_t Length(std::uint32_t i) const;
    bool IsWide(std::uint32_t i) const { return Bytes(i)[2] & 0x01; }

    void Clear();

private:
    std::uint32_t Add();
    std::uint64_t Hash(const std::uint8_t* bytes, std::size_t length) const;
    void Grow();

    // A block holds whole strings; the longest string fits in one.
    static constexpr unsigned kBlockBits = 17;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockBits;

    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::size_t used_ = kBlockSize; // in the last block
    // Per string: block << kBlockBits | offset.
    std::vector<std::uint32_t> places_;
    // Open addressing: string number + 1, 0 for a free slot.
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint8_t> scratch_;
};

} // namespace YExcel
