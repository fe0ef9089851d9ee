/*
 * Holds one cell value as a kind tag plus one field per kind, and only the field matching the tag
 * is read. Setters switch the tag, and the two text setters turn empty input into Clear(). Getters
 * return null or 0 for other kinds, except that integer and double values convert into each other.
 */
#include "excel/workbook/ExcelCell.h"

#include <cmath>
#include <limits>

namespace YExcel {

void BlankLineBreaks(std::u16string& text)
{
    // Compacts in place with a write index that never passes the read index, so "a\r\nb" (4 units)
    // becomes "a b" (3 units), and the final resize cuts off the leftover tail.
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++to) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            text[to] = u' ';
            ++i;
        } else if (text[i] == u'\r' || text[i] == u'\n') {
            text[to] = u' ';
        } else {
            text[to] = text[i];
        }
    }
    text.resize(to);
}

void ExcelCell::SetText(std::u16string& text)
{
    BlankLineBreaks(text);
    SetWideString(text);
}

const char16_t* ExcelCell::GetWideText() const
{
    return kind_ == WideText ? wide_.c_str() : nullptr;
}

const char* ExcelCell::GetAnsiText() const
{
    return kind_ == AnsiText ? ansi_.c_str() : nullptr;
}

int ExcelCell::GetInteger() const
{
    if (kind_ == Integer)
        return integer_;
    if (kind_ != Double || std::isnan(double_))
        return 0;
    // Saturating before the cast avoids converting an out-of-range double: 3e9 gives
    // 2,147,483,647, and -2.7 gives -2.
    if (double_ >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (double_ <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(double_);
}

double ExcelCell::GetDouble() const
{
    if (kind_ == Double)
        return double_;
    if (kind_ == Integer)
        return double(integer_);
    return 0.0;
}

void ExcelCell::SetInteger(int value)
{
    kind_ = Integer;
    integer_ = value;
}

void ExcelCell::SetDouble(double value)
{
    kind_ = Double;
    double_ = value;
}

void ExcelCell::SetWideString(const std::u16string& text)
{
    if (text.empty()) {
        Clear();
        return;
    }
    kind_ = WideText;
    wide_ = text;
    hasWide_ = true;
}

void ExcelCell::SetAnsiString(const std::string& text)
{
    if (text.empty()) {
        Clear();
        return;
    }
    kind_ = AnsiText;
    ansi_ = text;
    hasAnsi_ = true;
}

void ExcelCell::Clear()
{
    kind_ = Undefined;
    ansi_.clear();
    wide_.clear();
    hasAnsi_ = false;
    hasWide_ = false;
}

int ExcelCell::GetStringLength() const
{
    if (kind_ == AnsiText)
        return hasAnsi_ ? int(ansi_.size()) : -1;
    return hasWide_ ? int(wide_.size()) : -1;
}

} // namespace YExcel
