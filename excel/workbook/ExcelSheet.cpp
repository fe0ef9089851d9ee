/*
 * Hands out one sheet's cells and placed texts, keyed by row x 256 + column, and grows the counts
 * to one past the highest row and column used.
 */
#include "excel/workbook/ExcelSheet.h"

#include "excel/workbook/ExcelBook.h"

namespace YExcel {

ExcelCell* ExcelSheet::Cell(int row, int column)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxCols || !placed_.empty())
        return nullptr;
    if (column >= cols_)
        cols_ = column + 1;
    if (row >= rows_)
        rows_ = row + 1;
    // Row 3, column 5 gives key 773; operator[] creates a default cell on first use.
    return &cells_[(std::uint32_t(row) << 8) | std::uint32_t(column)];
}

bool ExcelSheet::PlaceText(int row, int column, std::u16string text)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxCols || !cells_.empty())
        return false;
    BlankLineBreaks(text);
    // An empty text succeeds without growing the counts.
    if (text.empty())
        return true;
    if (column >= cols_)
        cols_ = column + 1;
    if (row >= rows_)
        rows_ = row + 1;
    placed_.push_back({(std::uint32_t(row) << 8) | std::uint32_t(column),
                       book_->StringPool().AddWide(text.data(), ExcelBook::CellTextLength(text.data(), text.size()))});
    return true;
}

} // namespace YExcel
