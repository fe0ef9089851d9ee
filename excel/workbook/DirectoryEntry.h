#pragma once
// One 128-byte entry of a compound file's directory.
#include <cstdint>
#include <string>

namespace YExcel {

class DirectoryEntry {
public:
    static constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
    enum Type : std::uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
    static constexpr std::size_t kMaxNameLength = 31;

    std::u16string name;
    std::uint16_t nameLength = 0; // bytes with the terminating NUL
    std::uint8_t type = Unused;
    std::uint8_t colour = 1;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::uint8_t classId[16] = {};
    std::uint32_t stateBits = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint32_t start = kEndOfChain;
    std::uint32_t size = 0;

    void SetName(const std::u16string& text);
    void Encode(std::uint8_t* out) const;
    // The name length is clamped to the 64-byte field and the name ends at
    // its first NUL; a field of 32 units without one gives a name longer
    // than kMaxNameLength, which the storage refuses.
    void Decode(const std::uint8_t* in);
    // Directory order: shorter names first, then by UTF-16 value.
    bool operator<(const DirectoryEntry& other) const;
};

} // namespace YExcel
