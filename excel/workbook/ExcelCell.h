#pragma once
// One cell's value: undefined, a 32-bit integer, a double, 8-bit text or
// 16-bit text.
#include <cstdint>
#include <string>

namespace YExcel {

// Replaces every "\r\n", then every remaining "\r" or "\n", by a blank.
void BlankLineBreaks(std::u16string& text);

class ExcelCell {
public:
    enum Kind : int { Undefined = 0, Integer = 1, Double = 2, AnsiText = 3, WideText = 4 };

    // Replaces every "\r\n", then every remaining "\r" or "\n", by a blank
    // in the caller's text, then stores it as 16-bit text; an empty text
    // clears the cell.
    void SetText(std::u16string& text);
    const char16_t* GetWideText() const;
    const char* GetAnsiText() const;
    // Kind 2 truncates toward zero; NaN gives 0 and values beyond 32 bits
    // saturate.
    int GetInteger() const;
    double GetDouble() const;
    void SetInteger(int value);
    void SetDouble(double value);
    void SetWideString(const std::u16string& text);
    void SetAnsiString(const std::string& text);
    void Clear();
    // Length of the text buffer of the current kind (8-bit for kind 3, else
    // 16-bit); -1 when that buffer is empty.
    int GetStringLength() const;
    int Type() const { return kind_; }

private:
    int kind_ = Undefined;
    int integer_ = 0;
    double double_ = 0.0;
    std::string ansi_;
    std::u16string wide_;
    bool hasAnsi_ = false;
    bool hasWide_ = false;
};

} // namespace YExcel
