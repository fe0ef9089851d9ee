/*
 * Keeps an 8-bit-counted string in one of two forms, with wideFlag choosing the current form. It
 * encodes the string as a count byte, a flag byte and the characters. Read checks the full length
 * against the buffer before filling either form.
 */
#include "excel/workbook/CountedText8.h"

#include "excel/workbook/Latin1.h"
#include "excel/workbook/LittleEndian.h"

#include <cstring>

namespace YExcel {

void CountedText8::SetWide(const std::u16string& text)
{
    wide = text;
    narrow.clear();
    hasText = true;
    wideFlag = 1;
}

void CountedText8::SetNarrow(const std::string& text)
{
    narrow = text;
    wide.clear();
    hasText = true;
    wideFlag = 0;
}

std::size_t CountedText8::Length() const
{
    if (!hasText)
        return 0;
    return wideFlag ? wide.size() : narrow.size();
}

std::uint32_t CountedText8::DataSize() const
{
    // A 5-character wide name gives 2 + 10 = 12 bytes; with no text the size is 2.
    return std::uint32_t(2 + Length() * (wideFlag ? 2 : 1));
}

std::uint32_t CountedText8::Write(std::uint8_t* out) const
{
    const std::size_t length = Length();
    // The count byte keeps only the low 8 bits of the length.
    WriteLE(out, std::uint8_t(length), 0);
    WriteLE(out, wideFlag, 1);
    if (wideFlag) {
        for (std::size_t i = 0; i < length; ++i)
            WriteLE(out, wide[i], 2 + 2 * i);
    } else if (length) {
        std::memcpy(out + 2, narrow.data(), length);
    }
    return DataSize();
}

std::size_t CountedText8::Read(const std::uint8_t* source, std::size_t left)
{
    wide.clear();
    narrow.clear();
    // Clearing hasText first makes a failed read report a length of 0.
    hasText = false;
    if (left < 2)
        return 0;
    const std::size_t count = source[0];
    // Any nonzero flag byte counts as wide, so Write later emits exactly 0 or 1.
    const std::uint8_t flag = source[1] ? 1 : 0;
    const std::size_t width = flag ? 2 : 1;
    // Left is at least 2 here, so the subtraction cannot wrap. A count of 10 wide characters needs
    // 20 bytes after the header.
    if (left - 2 < count * width)
        return 0;
    wideFlag = flag;
    hasText = true;
    if (flag) {
        wide.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            ReadLE(source, wide[i], 2 + 2 * i);
    } else {
        narrow.assign(reinterpret_cast<const char*>(source + 2), count);
    }
    return 2 + count * width;
}

std::u16string CountedText8::Text() const
{
    return wideFlag ? wide : WidenLatin1(narrow);
}

} // namespace YExcel
