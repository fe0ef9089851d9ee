/*
 * Converts a compound-file directory entry between its fields and the fixed 128-byte record. The
 * name sits as UTF-16 in the first 64 bytes, and the other fields follow at fixed offsets up to
 * the stream size at 0x78. The ordering operator compares sibling entries by name length first.
 */
#include "excel/workbook/DirectoryEntry.h"

#include "excel/workbook/LittleEndian.h"

#include <cstring>

namespace YExcel {

void DirectoryEntry::SetName(const std::u16string& text)
{
    name = text.substr(0, kMaxNameLength);
    // The length is in bytes and includes the terminating NUL, so a 31-unit name gives 64 and
    // fills the field.
    nameLength = std::uint16_t((name.size() + 1) * 2);
}

void DirectoryEntry::Encode(std::uint8_t* out) const
{
    // Zeroing first provides the NUL after the name and clears the unused name bytes and any gaps
    // between fields.
    std::memset(out, 0, 128);
    for (std::size_t i = 0; i < name.size() && i < kMaxNameLength; ++i)
        WriteLE(out, name[i], 2 * i);
    WriteLE(out, nameLength, 0x40);
    WriteLE(out, type, 0x42);
    WriteLE(out, colour, 0x43);
    WriteLE(out, left, 0x44);
    WriteLE(out, right, 0x48);
    WriteLE(out, child, 0x4C);
    std::memcpy(out + 0x50, classId, 16);
    WriteLE(out, stateBits, 0x60);
    WriteLE(out, created, 0x64);
    WriteLE(out, modified, 0x6C);
    WriteLE(out, start, 0x74);
    WriteLE(out, size, 0x78);
}

void DirectoryEntry::Decode(const std::uint8_t* in)
{
    ReadLE(in, nameLength, 0x40);
    const std::size_t bytes = nameLength > 64 ? 64 : nameLength;
    name.clear();
    // The loop steps in whole units, so an odd length drops its last byte.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        char16_t unit;
        ReadLE(in, unit, i);
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    ReadLE(in, type, 0x42);
    ReadLE(in, colour, 0x43);
    ReadLE(in, left, 0x44);
    ReadLE(in, right, 0x48);
    ReadLE(in, child, 0x4C);
    std::memcpy(classId, in + 0x50, 16);
    ReadLE(in, stateBits, 0x60);
    ReadLE(in, created, 0x64);
    ReadLE(in, modified, 0x6C);
    ReadLE(in, start, 0x74);
    ReadLE(in, size, 0x78);
}

bool DirectoryEntry::operator<(const DirectoryEntry& other) const
{
    if (name.size() != other.name.size())
        return name.size() < other.name.size();
    return name < other.name;
}

} // namespace YExcel
