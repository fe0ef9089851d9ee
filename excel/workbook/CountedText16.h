#pragma once
// Text with a 16-bit character count (BIFF8 unicode string): the strings of
// the shared string table and the names of user-defined styles.
#include <cstddef>
#include <cstdint>
#include <string>

namespace YExcel {

class CountedText16 {
public:
    // Characters, in exactly one of the two forms: wide when option bit 0
    // is set, else narrow (one byte per character, Latin-1).
    std::u16string wide;
    std::string narrow;
    std::uint8_t option = 0xFF; // not yet known
    std::uint16_t runs = 0;
    std::uint32_t phonetic = 0;

    bool IsWide() const { return option != 0xFF && (option & 0x01); }
    std::uint32_t CharacterBytes() const;
    std::uint32_t DataSize() const;
    // Writes count, option (exactly 0 or 1) and characters; rich-text runs
    // and phonetic blocks are never written. Returns the bytes written.
    std::uint32_t Write(std::uint8_t* out);

    // Reads a whole string lying in source[0, left). Returns the bytes
    // consumed, 0 when it does not fit.
    std::size_t Read(const std::uint8_t* source, std::size_t left);

    // Reads the count, option and run/phonetic fields; returns the header
    // length (0 when it does not fit) and the character count. The
    // characters are cleared.
    std::size_t ReadHeader(const std::uint8_t* source, std::size_t left, std::uint32_t& count);
    // Appends up to `remaining` characters of the given width from
    // source[0, left); whole characters only. Returns the bytes taken and
    // lowers remaining.
    std::size_t AppendCharacters(const std::uint8_t* source, std::size_t left, bool wideChars,
                                 std::uint32_t& remaining);
    // A CONTINUE piece inside the characters: an option byte giving the
    // width of the characters that follow, then characters. Returns the
    // bytes taken (0 when not even the option byte is there).
    std::size_t ContinueRead(const std::uint8_t* source, std::size_t left, std::uint32_t& remaining);

    // The text as UTF-16 whichever form holds it.
    std::u16string Text() const;
    void SetWide(std::u16string text);
    void SetNarrow(std::string text);
    // Forgets the rich-text run count and phonetic size once they have
    // been skipped, so DataSize matches what Write emits.
    void DropExtras();

private:
    void Widen();
};

} // namespace YExcel
