#include "excel/workbook/ExcelSheet.h"

namespace YExcel {

ExcelCell* ExcelSheet::Cell(int row, int column)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxCols)
        return nullptr;
    if (column >= cols_)
        cols_ = column + 1;
    if (row >= rows_)
        rows_ = row + 1;
    return &cells_[(std::uint32_t(row) << 8) | std::uint32_t(column)];
}

} // namespace YExcel
