/*
 * Reads and writes the worksheet records with variable layouts (INDEX, DBCELL, MULBLANK, MULRK,
 * FORMULA, LABEL), wraps any cell record in a CellBlock chosen by its code, and writes the sheet
 * in stream order. A row block writes its ROW records, its cell records, then a DBCELL. When
 * placed is set, the cell table instead writes ROW, LABELSST and DBCELL bytes straight from the
 * placed cells, one row block at a time. The sheet goes out as pieces: BOF, INDEX and DIMENSIONS
 * together, one piece per row block, then WINDOW2 and EOF.
 */
#include "excel/workbook/Worksheet.h"

#include "excel/workbook/CellRecords.h"
#include "excel/workbook/CountedText16.h"

#include <algorithm>

namespace YExcel {

// --- INDEX ----------------------------------------------------------------

Worksheet::Index::Index()
{
    code = kCode;
    Index::DataSize();
}

std::uint32_t Worksheet::Index::DataSize()
{
    // Sixteen fixed bytes, then one 4-byte DBCELL position per row block.
    SetDataSize(std::uint32_t(16 + 4 * dbcellPositions.size()));
    return dataSize;
}

std::uint32_t Worksheet::Index::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, reserved1, 0);
    ReadLE(data, firstRow, 4);
    ReadLE(data, lastRowPlusOne, 8);
    ReadLE(data, reserved2, 12);
    // Signed 64-bit arithmetic: an empty range must not wrap into a huge
    // count, and no sheet has more than 2,048 row blocks.
    const std::int64_t entries = (std::int64_t(lastRowPlusOne) - std::int64_t(firstRow) - 1) / kRowsPerBlock + 1;
    // The clamp keeps a bad header from asking for more entries than any sheet has, and a negative
    // count becomes 0.
    dbcellPositions.assign(std::size_t(std::clamp<std::int64_t>(entries, 0, kMaxRowBlocks)), 0);
    // With only the fixed part present, the positions stay zero.
    if (dataSize > 16) {
        for (std::size_t i = 0; i < dbcellPositions.size(); ++i)
            ReadLE(data, dbcellPositions[i], 16 + 4 * i);
    }
    return consumed;
}

std::uint32_t Worksheet::Index::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, reserved1, 0);
    WriteLE(data, firstRow, 4);
    WriteLE(data, lastRowPlusOne, 8);
    WriteLE(data, reserved2, 12);
    WriteLE(data, dbcellPositions, 16, dbcellPositions.size());
    return Record::Write(out);
}

// --- DBCELL ---------------------------------------------------------------

using RowBlock = Worksheet::CellTable::RowBlock;

RowBlock::DBCell::DBCell()
{
    code = kCode;
    DBCell::DataSize();
}

std::uint32_t RowBlock::DBCell::DataSize()
{
    // Four bytes for the first-row offset, then 2 per row.
    SetDataSize(std::uint32_t(4 + 2 * offsets.size()));
    return dataSize;
}

std::uint32_t RowBlock::DBCell::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, firstRowOffset, 0);
    // The offset count follows from the data size: 12 bytes give 4 offsets.
    ReadLE(data, offsets, 4, dataSize >= 4 ? (dataSize - 4) / 2 : 0);
    return consumed;
}

std::uint32_t RowBlock::DBCell::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, firstRowOffset, 0);
    WriteLE(data, offsets, 4, offsets.size());
    return Record::Write(out);
}

// --- MULBLANK and MULRK ---------------------------------------------------

CellBlock::MulBlank::MulBlank()
{
    code = kCode;
    MulBlank::DataSize();
}

std::uint32_t CellBlock::MulBlank::DataSize()
{
    // Six bytes for row, first and last column, then 2 per XF.
    SetDataSize(std::uint32_t(6 + 2 * xfs.size()));
    return dataSize;
}

bool CellBlock::MulBlank::Consistent() const
{
    // firstColumn 2 with three XFs needs lastColumn 4; the sums are in size_t so column 65535 plus
    // one does not wrap.
    return !xfs.empty() && std::size_t(lastColumn) + 1 == std::size_t(firstColumn) + xfs.size();
}

std::uint32_t CellBlock::MulBlank::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, row, 0);
    ReadLE(data, firstColumn, 2);
    // The last 2 bytes hold lastColumn, so the XF count is (dataSize - 6) / 2.
    ReadLE(data, xfs, 4, dataSize >= 6 ? (dataSize - 6) / 2 : 0);
    lastColumn = 0;
    if (dataSize >= 6)
        ReadLE(data, lastColumn, dataSize - 2);
    return consumed;
}

std::uint32_t CellBlock::MulBlank::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, row, 0);
    WriteLE(data, firstColumn, 2);
    WriteLE(data, xfs, 4, xfs.size());
    WriteLE(data, lastColumn, dataSize - 2);
    return Record::Write(out);
}

CellBlock::MulRK::MulRK()
{
    code = kCode;
    MulRK::DataSize();
}

std::uint32_t CellBlock::MulRK::DataSize()
{
    // Six bytes for row, first and last column, then 6 per cell: a 2-byte XF and a 4-byte RK.
    SetDataSize(std::uint32_t(6 + 6 * cells.size()));
    return dataSize;
}

bool CellBlock::MulRK::Consistent() const
{
    return !cells.empty() && std::size_t(lastColumn) + 1 == std::size_t(firstColumn) + cells.size();
}

std::uint32_t CellBlock::MulRK::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, row, 0);
    ReadLE(data, firstColumn, 2);
    // 24 data bytes give (24 - 6) / 6 = 3 cells.
    cells.assign(dataSize >= 6 ? (dataSize - 6) / 6 : 0, XFRK{});
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ReadLE(data, cells[i].xf, 4 + 6 * i);
        ReadLE(data, cells[i].rk, 6 + 6 * i);
    }
    lastColumn = 0;
    if (dataSize >= 6)
        ReadLE(data, lastColumn, dataSize - 2);
    return consumed;
}

std::uint32_t CellBlock::MulRK::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, row, 0);
    WriteLE(data, firstColumn, 2);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        WriteLE(data, cells[i].xf, 4 + 6 * i);
        WriteLE(data, cells[i].rk, 6 + 6 * i);
    }
    WriteLE(data, lastColumn, dataSize - 2);
    return Record::Write(out);
}

// --- FORMULA --------------------------------------------------------------

CellBlock::Formula::Formula()
{
    code = kCode;
    Formula::DataSize();
}

std::uint32_t CellBlock::Formula::DataSize()
{
    // Eighteen fixed bytes, then the formula tokens.
    SetDataSize(18 + std::uint32_t(formula.size()));
    return dataSize;
}

Record* CellBlock::Formula::Follower()
{
    // followKind holds the code of the record read after the formula, or -1 when there is none.
    switch (std::uint16_t(followKind)) {
    case Array::kCode: return &array;
    case Table::kCode: return &table;
    case ShrFmla::kCode: return &shrFmla;
    case ShrFmla1::kCode: return &shrFmla1;
    default: return nullptr;
    }
}

std::uint32_t CellBlock::Formula::RecordSize()
{
    // Sizes the FORMULA record first, then adds the records Write puts after it.
    DataSize();
    std::uint32_t size = recordSize;
    if (Record* follower = Follower())
        size += follower->RecordSize();
    // A STRING record counts only when it has data, the same test Write uses.
    if (string.DataSize() != 0)
        size += string.RecordSize();
    return size;
}

std::uint32_t CellBlock::Formula::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, row, 0);
    ReadLE(data, column, 2);
    ReadLE(data, xf, 4);
    for (std::size_t i = 0; i < 8; ++i)
        ReadLE(data, result[i], 6 + i);
    ReadLE(data, options, 14);
    ReadLE(data, chn, 16, 2);
    // The tokens are whatever follows the 18 fixed bytes; the min keeps short data from giving an
    // iterator past the end.
    formula.assign(data.begin() + std::min<std::size_t>(18, data.size()), data.end());
    // Reset so a reused object keeps no follower or string from an earlier read.
    followKind = -1;
    string = String();
    std::size_t at = consumed;
    // Looks at the code of the record after those read so far; gives 0 when under 4 bytes remain.
    auto peek = [&]() -> std::uint16_t {
        std::uint16_t next = 0;
        if (left - at >= 4)
            ReadLE(source, next, at);
        return next;
    };
    const std::uint16_t next = peek();
    // An ARRAY, TABLE, SHRFMLA or SHRFMLA1 record right after the formula is read into its member;
    // if it fails, the whole read fails.
    if (next == Array::kCode || next == Table::kCode || next == ShrFmla::kCode || next == ShrFmla1::kCode) {
        followKind = std::int16_t(next);
        const std::uint32_t used = Follower()->Read(source + at, left - at);
        if (used == 0)
            return 0;
        at += used;
    }
    if (peek() == String::kCode) {
        const std::uint32_t used = string.Read(source + at, left - at);
        if (used == 0)
            return 0;
        at += used;
    }
    // The count covers the follower and the STRING record too, so the caller skips all of them.
    return std::uint32_t(at);
}

std::uint32_t CellBlock::Formula::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, row, 0);
    WriteLE(data, column, 2);
    WriteLE(data, xf, 4);
    for (std::size_t i = 0; i < 8; ++i)
        WriteLE(data, result[i], 6 + i);
    WriteLE(data, options, 14);
    WriteLE(data, chn, 16, 2);
    std::copy(formula.begin(), formula.end(), data.begin() + 18);
    // FORMULA, then the follower, then STRING: the order Read expects.
    std::uint32_t at = Record::Write(out);
    if (Record* follower = Follower())
        at += follower->Write(out + at);
    if (string.DataSize() != 0)
        at += string.Write(out + at);
    return at;
}

// --- cell block -----------------------------------------------------------

CellBlock::CellBlock() = default;
CellBlock::~CellBlock() = default;
CellBlock::CellBlock(CellBlock&&) noexcept = default;
CellBlock& CellBlock::operator=(CellBlock&&) noexcept = default;

bool CellBlock::IsCellCode(std::uint16_t code)
{
    switch (code) {
    case Blank::kCode: case BoolErr::kCode: case LabelSST::kCode: case MulBlank::kCode:
    case MulRK::kCode: case Number::kCode: case RK::kCode: case Formula::kCode:
    case Label::kCode: case Label::kRichCode:
        return true;
    default:
        return false;
    }
}

// An unknown code gives a block with no record, which Read treats as failure.
CellBlock CellBlock::Make(std::uint16_t kind)
{
    CellBlock block;
    switch (kind) {
    case Blank::kCode: block.record = std::make_unique<Blank>(); break;
    case BoolErr::kCode: block.record = std::make_unique<BoolErr>(); break;
    case LabelSST::kCode: block.record = std::make_unique<LabelSST>(); break;
    case MulBlank::kCode: block.record = std::make_unique<MulBlank>(); break;
    case MulRK::kCode: block.record = std::make_unique<MulRK>(); break;
    case Number::kCode: block.record = std::make_unique<Number>(); break;
    case RK::kCode: block.record = std::make_unique<RK>(); break;
    case Formula::kCode: block.record = std::make_unique<Formula>(); break;
    case Label::kCode: block.record = std::make_unique<Label>(); break;
    case Label::kRichCode: block.record = std::make_unique<Label>(Label::kRichCode); break;
    default: return block;
    }
    block.kind = std::int16_t(kind);
    return block;
}

std::uint32_t CellBlock::Read(const std::uint8_t* source, std::size_t left)
{
    if (left < 2)
        return 0;
    std::uint16_t id = 0;
    ReadLE(source, id, 0);
    CellBlock made = Make(id);
    if (!made.record)
        return 0;
    // The record reads from the start, code and all.
    const std::uint32_t used = made.record->Read(source, left);
    if (used == 0)
        return 0;
    *this = std::move(made);
    return used;
}

std::uint32_t CellBlock::Write(std::uint8_t* out)
{
    return record ? record->Write(out) : 0;
}

std::uint32_t CellBlock::RecordSize()
{
    return record ? record->RecordSize() : 0;
}

namespace {
// Reads a field shared by the single-cell records, chosen by kind; any other kind gives 0.
template <class F>
std::uint16_t CellField(const CellBlock& block, F&& field)
{
    switch (block.kind) {
    case CellBlock::Blank::kCode: return field(*block.As<CellBlock::Blank>());
    case CellBlock::BoolErr::kCode: return field(*block.As<CellBlock::BoolErr>());
    case CellBlock::LabelSST::kCode: return field(*block.As<CellBlock::LabelSST>());
    case CellBlock::Number::kCode: return field(*block.As<CellBlock::Number>());
    case CellBlock::RK::kCode: return field(*block.As<CellBlock::RK>());
    case CellBlock::Formula::kCode: return field(*block.As<CellBlock::Formula>());
    case CellBlock::Label::kCode:
    case CellBlock::Label::kRichCode: return field(*block.As<CellBlock::Label>());
    default: return 0;
    }
}
} // namespace

std::uint16_t CellBlock::RowIndex() const
{
    // MULBLANK and MULRK keep their own field names, so they are handled here instead of through
    // CellField.
    if (kind == MulBlank::kCode)
        return As<MulBlank>()->row;
    if (kind == MulRK::kCode)
        return As<MulRK>()->row;
    return CellField(*this, [](const auto& r) { return r.row; });
}

std::uint16_t CellBlock::ColIndex() const
{
    if (kind == MulBlank::kCode)
        return As<MulBlank>()->firstColumn;
    if (kind == MulRK::kCode)
        return As<MulRK>()->firstColumn;
    return CellField(*this, [](const auto& r) { return r.column; });
}

// --- groups ---------------------------------------------------------------

std::uint32_t RowBlock::RecordSize()
{
    // The DBCELL is counted with the rows and cells, matching Write.
    std::uint32_t size = dbcell.RecordSize();
    for (auto& row : rows)
        size += row.RecordSize();
    for (auto& cell : cellBlocks)
        size += cell.RecordSize();
    return size;
}

std::uint32_t RowBlock::Write(std::uint8_t* out)
{
    std::uint32_t at = 0;
    for (auto& row : rows)
        at += row.Write(out + at);
    for (auto& cell : cellBlocks)
        at += cell.Write(out + at);
    // The DBCELL comes last, after every ROW and cell record of the block.
    at += dbcell.Write(out + at);
    return at;
}

std::uint32_t Worksheet::CellTable::RecordSize()
{
    // With placed cells, the size comes from a dry run of the writer that writes nothing.
    if (placed)
        return WritePlaced(nullptr, 0, nullptr);
    std::uint32_t size = 0;
    for (auto& block : rowBlocks)
        size += block.RecordSize();
    return size;
}

std::uint32_t Worksheet::CellTable::Write(std::uint8_t* out)
{
    std::uint32_t at = 0;
    for (std::size_t k = 0; k < BlockCount(); ++k)
        at += WriteBlock(k, out + at);
    return at;
}

std::uint32_t Worksheet::CellTable::WriteBlock(std::size_t k, std::uint8_t* out)
{
    // A null out asks only for the size.
    if (!placed)
        return out ? rowBlocks[k].Write(out) : rowBlocks[k].RecordSize();
    // Block 0 rewinds to the first placed cell; later blocks go on from where the previous one
    // stopped, so blocks must be written in order.
    if (k == 0)
        nextCell_ = placed->begin();
    if (!out) {
        // Measuring works on a copy, so it does not move nextCell_.
        PlacedAt cell = nextCell_;
        return WritePlacedBlock(nullptr, std::uint32_t(k), cell, 0, nullptr);
    }
    return WritePlacedBlock(out, std::uint32_t(k), nextCell_, 0, nullptr);
}

std::uint32_t Worksheet::CellTable::WritePlaced(std::uint8_t* out, std::uint32_t streamPosition,
                                                std::vector<std::uint32_t>* dbcellPositions) const
{
    std::uint32_t at = 0;
    PlacedAt cell = placed->begin();
    for (std::uint32_t block = 0; block < blockCount; ++block)
        at += WritePlacedBlock(out ? out + at : nullptr, block, cell, streamPosition + at, dbcellPositions);
    return at;
}

// The records RowBlock writes for a block, laid out the same way: the ROW
// records of the rows that have cells, their LABELSST records, a DBCELL.
std::uint32_t Worksheet::CellTable::WritePlacedBlock(std::uint8_t* out, std::uint32_t block, PlacedAt& cell,
                                                     std::uint32_t streamPosition,
                                                     std::vector<std::uint32_t>* dbcellPositions) const
{
    // Each ROW record is a 4-byte header and 16 data bytes, and each LABELSST a header and 10.
    constexpr std::uint32_t kRowRecord = 20;
    constexpr std::uint32_t kLabelRecord = 14;
    auto put16 = [&](std::uint32_t at, std::uint32_t value) {
        out[at] = std::uint8_t(value & 0xFF);
        out[at + 1] = std::uint8_t((value >> 8) & 0xFF);
    };
    auto put32 = [&](std::uint32_t at, std::uint32_t value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    };
    std::uint32_t at = 0;
    // A key holds the row in its high bits and the column in its low 8; block 1 with 32 rows a
    // block stops before row 64.
    const std::uint32_t blockEnd = (block + 1) * kRowsPerBlock;
    // Cells per row of the block; a block has at most 32 rows.
    std::uint32_t rowCells[kRowsPerBlock];
    std::uint32_t rows = 0;
    // ROW records.
    const PlacedAt first = cell;
    // This pass only counts and writes ROW records; cells of one row share a ROW only when
    // adjacent, so placed must be ordered by key.
    for (auto c = first; c != placed->end() && (c->key >> 8) < blockEnd; ++c) {
        const std::uint32_t row = c->key >> 8;
        if (c == first || row != (std::prev(c)->key >> 8)) {
            rowCells[rows++] = 0;
            if (out) {
                put16(at, Worksheet::CellTable::RowBlock::Row::kCode);
                put16(at + 2, 16);
                put16(at + 4, row);
                put16(at + 6, 0);
                put16(at + 8, columns);
                put16(at + 10, 255);
                put32(at + 12, 0);
                put32(at + 16, 0);
            }
            at += kRowRecord;
        }
        ++rowCells[rows - 1];
    }
    // LABELSST records.
    for (; cell != placed->end() && (cell->key >> 8) < blockEnd; ++cell) {
        if (out) {
            put16(at, 0x00FD);
            put16(at + 2, 10);
            put16(at + 4, cell->key >> 8);
            put16(at + 6, cell->key & 0xFF);
            put16(at + 8, 0);
            // Row, column, XF 0, then the 4-byte string number.
            put32(at + 10, cell->string);
        }
        at += kLabelRecord;
    }
    // DBCELL: back to the first ROW, then from each row's cells to the
    // next row's.
    const std::uint32_t rowsSize = kRowRecord * rows;
    std::uint32_t cellsSize = 0;
    for (std::uint32_t j = 0; j < rows; ++j)
        cellsSize += rowCells[j] * kLabelRecord;
    // The position is taken before the DBCELL's bytes are added, so it is where the record starts.
    if (dbcellPositions)
        dbcellPositions->push_back(streamPosition + at);
    if (out) {
        put16(at, RowBlock::DBCell::kCode);
        put16(at + 2, 4 + 2 * rows);
        put32(at + 4, rowsSize + cellsSize);
        for (std::uint32_t j = 0; j < rows; ++j)
            put16(at + 8 + 2 * j, j == 0 ? rowsSize - 20 : rowCells[j - 1] * kLabelRecord);
    }
    // A 4-byte header, the 4-byte offset back, and 2 bytes per row.
    at += 8 + 2 * rows;
    return at;
}

Worksheet::Worksheet()
{
    bof.SetDefaults(BOF::kWorksheet);
}

std::uint32_t Worksheet::RecordSize()
{
    return bof.RecordSize() + index.RecordSize() + dimensions.RecordSize() + cellTable.RecordSize()
        + window2.RecordSize() + eof.RecordSize();
}

std::uint32_t Worksheet::PieceSize(std::size_t i)
{
    // Piece 0 holds BOF, INDEX and DIMENSIONS.
    if (i == 0)
        return bof.RecordSize() + index.RecordSize() + dimensions.RecordSize();
    // Pieces 1 to BlockCount are the row blocks, measured without writing.
    if (i <= cellTable.BlockCount())
        return cellTable.WriteBlock(i - 1, nullptr);
    return window2.RecordSize() + eof.RecordSize();
}

std::uint32_t Worksheet::WritePiece(std::size_t i, std::uint8_t* out)
{
    if (i == 0) {
        std::uint32_t at = bof.Write(out);
        at += index.Write(out + at);
        return at + dimensions.Write(out + at);
    }
    if (i <= cellTable.BlockCount())
        return cellTable.WriteBlock(i - 1, out);
    const std::uint32_t at = window2.Write(out);
    return at + eof.Write(out + at);
}

std::uint32_t Worksheet::Write(std::uint8_t* out)
{
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < PieceCount(); ++i)
        at += WritePiece(i, out + at);
    return at;
}

} // namespace YExcel

namespace YExcel {

// Reads the fixed fields and the text, stitching the characters across CONTINUE boundaries inside
// data; text is set only when every character was read.
std::uint32_t CellBlock::Label::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t used = Record::Read(source, left);
    if (used == 0)
        return 0;
    // Reset first, so data shorter than a field leaves zeros, not old values.
    row = column = xf = 0;
    text.clear();
    const std::size_t size = data.size();
    if (size < 6)
        return used;
    ReadLE(data, row, 0);
    ReadLE(data, column, 2);
    ReadLE(data, xf, 4);
    // The text: a 16-bit count, a flag byte (bit 0: 16-bit characters), the
    // characters; a CONTINUE inside them starts with a new flag byte.
    if (size < 9)
        return used;
    std::uint16_t count = 0;
    ReadLE(data, count, 6);
    CountedText16 chars;
    std::uint32_t remaining = count;
    std::size_t at = 9;
    std::size_t next = 0;
    auto pieceEnd = [&]() -> std::size_t {
        while (next < continuePositions.size() && continuePositions[next] <= at)
            ++next;
        // A boundary past the data is cut to the data size.
        return next < continuePositions.size() ? std::min<std::size_t>(continuePositions[next], size) : size;
    };
    at += chars.AppendCharacters(data.data() + at, pieceEnd() - at, data[8] & 0x01, remaining);
    while (remaining > 0 && at < size) {
        const std::size_t end = pieceEnd();
        const std::size_t taken = chars.ContinueRead(data.data() + at, end - at, remaining);
        // A piece that yields nothing stops the loop, which would otherwise never end.
        if (taken == 0)
            break;
        at += taken;
    }
    if (remaining == 0)
        text = chars.Text();
    return used;
}

} // namespace YExcel
