#pragma once
// A worksheet's grid of cells. The counts say how large the grid is; cells
// are stored only where they were set or asked for, so a far corner costs
// one cell, not the whole grid.
#include "excel/workbook/ExcelCell.h"
#include "excel/workbook/Worksheet.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace YExcel {

class ExcelBook;

class ExcelSheet {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxCols = 256;

    ExcelSheet(ExcelBook* book, int index) : book_(book), index_(index) {}

    // The cell at row and column, growing the counts to hold it; null
    // unless row < 65,536 and column < 256, and null on a sheet that holds
    // placed texts. The pointer stays valid while the sheet exists.
    ExcelCell* Cell(int row, int column);

    // A text cell kept as its place and the number of its string in the
    // workbook's shared strings (8 bytes a cell): large sheets are written
    // without an object per cell. The text is changed as SetText changes it
    // and cut to the longest cell text; an empty one stores nothing. False
    // (nothing stored) outside the sheet or on a sheet that holds Cell()
    // cells. A later text for the same place replaces an earlier one.
    bool PlaceText(int row, int column, std::u16string text);
    // In the order placed until the workbook is saved, then by key.
    std::deque<PlacedText>& PlacedTexts() { return placed_; }
    int GetTotalRows() const { return rows_; }
    int GetTotalCols() const { return cols_; }

    // The stored cells in row, then column order; the key is row x 256 +
    // column.
    const std::map<std::uint32_t, ExcelCell>& StoredCells() const { return cells_; }
    static int RowOf(std::uint32_t key) { return int(key >> 8); }
    static int ColumnOf(std::uint32_t key) { return int(key & 0xFF); }

    ExcelBook* Book() const { return book_; }
    int Index() const { return index_; }

private:
    friend class ExcelBook;
    ExcelBook* book_;
    int index_;
    int rows_ = 0;
    int cols_ = 0;
    std::map<std::uint32_t, ExcelCell> cells_;
    std::deque<PlacedText> placed_;
};

} // namespace YExcel
