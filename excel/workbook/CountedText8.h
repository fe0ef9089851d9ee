#pragma once
// Text with an 8-bit character count: font names and sheet names.
#include <cstddef>
#include <cstdint>
#include <string>

namespace YExcel {

class CountedText8 {
public:
    CountedText8() = default;
    explicit CountedText8(const std::string& text) { SetNarrow(text); }
    explicit CountedText8(const std::u16string& text) { SetWide(text); }

    // Either form may be absent (null); the flag says which one is current.
    std::u16string wide;
    std::string narrow;
    bool hasText = false;
    std::uint8_t wideFlag = 0;

    void SetWide(const std::u16string& text);
    void SetNarrow(const std::string& text);
    std::size_t Length() const;
    std::uint32_t DataSize() const;
    std::uint32_t Write(std::uint8_t* out) const;
    // Reads count, flag and characters from source[0, left); the count is
    // taken unsigned. Returns the bytes consumed, 0 when they do not fit.
    std::size_t Read(const std::uint8_t* source, std::size_t left);
    // The text as UTF-16 whichever form holds it.
    std::u16string Text() const;
};

} // namespace YExcel
