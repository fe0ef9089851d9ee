/*
 * Reads and writes the BIFF8 unicode strings held in a CountedText16. Read takes a string lying
 * wholly in one buffer: first the header, then the characters, then it skips the rich-text run and
 * phonetic bytes. A string split across CONTINUE records is instead read with ReadHeader, then
 * AppendCharacters, then ContinueRead for each later piece until the remaining count is zero.
 * Characters stay in narrow until a wide piece arrives, at which point Widen converts what was
 * read so far.
 */
#include "excel/workbook/CountedText16.h"

#include "excel/workbook/Latin1.h"
#include "excel/workbook/LittleEndian.h"

#include <cstring>

namespace YExcel {

std::uint32_t CountedText16::CharacterBytes() const
{
    // Wide text takes two bytes per unit: five units give 10 bytes, while five Latin-1 characters
    // give 5.
    return IsWide() ? std::uint32_t(2 * wide.size()) : std::uint32_t(narrow.size());
}

std::uint32_t CountedText16::DataSize() const
{
    // The 3 bytes are the 16-bit count and the option byte. For example, 4 narrow characters with
    // 2 runs and a 6-byte phonetic block give 4+3 + 2+8 + 4+6 = 27.
    std::uint32_t size = CharacterBytes() + 3;
    if (runs != 0)
        size += 2 + 4u * runs;
    if (phonetic != 0)
        size += 4 + phonetic;
    return size;
}

std::uint32_t CountedText16::Write(std::uint8_t* out)
{
    // Option is set to exactly 0 or 1, so the header written never flags runs or phonetic data,
    // which are not emitted.
    option = IsWide() ? 1 : 0;
    const std::size_t count = IsWide() ? wide.size() : narrow.size();
    WriteLE(out, std::uint16_t(count), 0);
    WriteLE(out, option, 2);
    if (IsWide()) {
        for (std::size_t i = 0; i < count; ++i)
            WriteLE(out, wide[i], 3 + 2 * i);
    } else if (count) {
        std::memcpy(out + 3, narrow.data(), count);
    }
    // This equals DataSize only while runs and phonetic are both zero.
    return 3 + CharacterBytes();
}

std::size_t CountedText16::ReadHeader(const std::uint8_t* source, std::size_t left, std::uint32_t& count)
{
    // Clearing first means a header that does not fit leaves no text and no extras behind.
    wide.clear();
    narrow.clear();
    runs = 0;
    phonetic = 0;
    if (left < 3)
        return 0;
    std::uint16_t n = 0;
    ReadLE(source, n, 0);
    ReadLE(source, option, 2);
    std::size_t at = 3;
    // Bit 3 adds a 2-byte run count and bit 2 a 4-byte phonetic size, in that order, so with both
    // set the header is 9 bytes.
    if (option & 0x08) {
        if (left < at + 2)
            return 0;
        ReadLE(source, runs, at);
        at += 2;
    }
    if (option & 0x04) {
        if (left < at + 4)
            return 0;
        ReadLE(source, phonetic, at);
        at += 4;
    }
    count = n;
    return at;
}

std::size_t CountedText16::AppendCharacters(const std::uint8_t* source, std::size_t left, bool wideChars,
                                            std::uint32_t& remaining)
{
    const std::size_t width = wideChars ? 2 : 1;
    // Only whole characters are taken: 7 bytes of wide characters give n = 3, and the odd byte is
    // not consumed.
    std::size_t n = left / width;
    if (n > remaining)
        n = remaining;
    // Once any piece is wide, the whole string becomes wide; narrow pieces after it are
    // zero-extended into UTF-16 units.
    if (wideChars && !IsWide())
        Widen();
    if (IsWide()) {
        const std::size_t base = wide.size();
        wide.resize(base + n);
        for (std::size_t i = 0; i < n; ++i)
            wide[base + i] = wideChars ? char16_t(source[2 * i] | (source[2 * i + 1] << 8)) : char16_t(source[i]);
    } else {
        narrow.append(reinterpret_cast<const char*>(source), n);
    }
    remaining -= std::uint32_t(n);
    return n * width;
}

std::size_t CountedText16::ContinueRead(const std::uint8_t* source, std::size_t left, std::uint32_t& remaining)
{
    if (left < 1)
        return 0;
    // Each continuation restates the width in bit 0 of its own option byte, so a string can switch
    // width part-way through.
    const bool wideChars = source[0] & 0x01;
    return 1 + AppendCharacters(source + 1, left - 1, wideChars, remaining);
}

std::size_t CountedText16::Read(const std::uint8_t* source, std::size_t left)
{
    std::uint32_t count = 0;
    const std::size_t header = ReadHeader(source, left, count);
    if (header == 0)
        return 0;
    std::uint32_t remaining = count;
    const std::size_t chars = AppendCharacters(source + header, left - header, option & 0x01, remaining);
    // A buffer that ends inside the characters fails the read here.
    if (remaining != 0)
        return 0;
    // Runs take 4 bytes each and the phonetic block its stated size. Both follow the characters
    // and must fit within left.
    const std::size_t total = header + chars + 4 * std::size_t(runs) + phonetic;
    if (total > left)
        return 0;
    DropExtras();
    return total;
}

void CountedText16::DropExtras()
{
    // Rich-text runs and phonetic blocks are skipped, never kept.
    option &= 0x01;
    runs = 0;
    phonetic = 0;
}

void CountedText16::Widen()
{
    wide = WidenLatin1(narrow);
    narrow.clear();
    // The 0xFF marker is replaced rather than or-ed, because 0xFF | 1 would still count as unknown
    // in IsWide.
    option = std::uint8_t((option == 0xFF ? 0 : option) | 0x01);
}

std::u16string CountedText16::Text() const
{
    return IsWide() ? wide : WidenLatin1(narrow);
}

void CountedText16::SetWide(std::u16string text)
{
    wide = std::move(text);
    narrow.clear();
    option = 1;
    runs = 0;
    phonetic = 0;
}

void CountedText16::SetNarrow(std::string text)
{
    narrow = std::move(text);
    wide.clear();
    option = 0;
    runs = 0;
    phonetic = 0;
}

} // namespace YExcel
