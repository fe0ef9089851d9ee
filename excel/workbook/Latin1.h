#pragma once
// 8-bit BIFF text is Latin-1: each byte is one UTF-16 unit.
#include <cstdint>
#include <string>

namespace YExcel {

inline std::u16string WidenLatin1(const std::string& text)
{
    std::u16string wide(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        wide[i] = char16_t(std::uint8_t(text[i]));
    return wide;
}

} // namespace YExcel
