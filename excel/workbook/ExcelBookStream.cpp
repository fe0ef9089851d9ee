// ExcelBook's workbook stream: which records loading keeps, how the grids
// are filled from them, and how saving turns the grids back into records
// and computes the stream positions inside the stream.
#include "excel/workbook/ExcelBook.h"

#include "excel/workbook/CellRecords.h"
#include "excel/workbook/RkNumber.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace YExcel {

namespace {

using RowBlock = Worksheet::CellTable::RowBlock;

// Reads the 16-bit little-endian record code at `at` without moving the caller's position, since
// `at` is taken by value; every caller first checks that at least 4 bytes remain.
std::uint16_t PeekCode(const std::uint8_t* bytes, std::size_t at)
{
    std::uint16_t code = 0;
    ReadLE(bytes, code, at);
    return code;
}

// Reads one record into target at `at`; false when it runs past the end.
bool ReadInto(Record& target, const std::uint8_t* bytes, std::size_t size, std::size_t& at)
{
    // Read gets only the bytes left after `at` and returns 0 when the record runs past them; in
    // that case `at` stays put and the caller reports the failure.
    const std::uint32_t used = target.Read(bytes + at, size - at);
    at += used;
    return used != 0;
}

// Parses into a local record first, so a record that runs past the end leaves the list as it was;
// fonts, XFs, styles and BOUNDSHEETs keep their stream order this way.
template <class T>
bool Append(std::vector<T>& list, const std::uint8_t* bytes, std::size_t size, std::size_t& at)
{
    T record;
    if (!ReadInto(record, bytes, size, at))
        return false;
    list.push_back(std::move(record));
    return true;
}

// Steps over a record this code does not keep, by the byte span Record::Span reports for it; a
// span of 0 means it runs past the end.
bool Skip(const std::uint8_t* bytes, std::size_t size, std::size_t& at)
{
    const std::size_t used = Record::Span(bytes + at, size - at);
    at += used;
    return used != 0;
}

} // namespace

// --- loading --------------------------------------------------------------

bool ExcelBook::SkipSubstream(const std::uint8_t* bytes, std::size_t size, std::size_t& at)
{
    // Nested substreams (a chart inside a sheet) are counted so that the
    // matching EOF ends the skip.
    std::size_t depth = 0;
    // Expects `at` on the BOF that opens the substream, so the first pass raises depth to 1. An
    // EOF seen while depth is 0 is stepped over and not counted.
    while (at < size) {
        if (size - at < 4)
            return Fail("a record runs past the end of the Workbook stream");
        const std::uint16_t code = PeekCode(bytes, at);
        if (!Skip(bytes, size, at))
            return Fail("a record runs past the end of the Workbook stream");
        if (code == BOF::kCode)
            ++depth;
        else if (code == YEOF::kCode && depth > 0 && --depth == 0)
            return true;
    }
    // A stream that ends before the matching EOF still counts as skipped; only a cut-off record
    // fails.
    return true;
}

// Reads the globals substream from its BOF up to and including its EOF. WINDOW1 and the SST each
// go into their single field, while the list records are appended in order. Any other code is
// skipped.
bool ExcelBook::ReadGlobals(const std::uint8_t* bytes, std::size_t size, std::size_t& at)
{
    // `ok` turns false as soon as a read fails, which ends the loop and falls through to the
    // single Fail below.
    bool ok = ReadInto(globals_.bof, bytes, size, at);
    while (ok && at < size) {
        if (size - at < 4) {
            ok = false;
            break;
        }
        switch (PeekCode(bytes, at)) {
        case Workbook::Window1::kCode: ok = ReadInto(globals_.window1, bytes, size, at); break;
        case Workbook::Font::kCode: ok = Append(globals_.fonts, bytes, size, at); break;
        case Workbook::XF::kCode: ok = Append(globals_.xfs, bytes, size, at); break;
        case Workbook::Style::kCode: ok = Append(globals_.styles, bytes, size, at); break;
        case Workbook::BoundSheet::kCode: ok = Append(globals_.boundSheets, bytes, size, at); break;
        case Workbook::SharedStringTable::kCode: ok = ReadInto(globals_.sst, bytes, size, at); break;
        // The globals EOF ends the substream even when more bytes follow, which leave room for the
        // worksheet substreams.
        case YEOF::kCode: return ReadInto(globals_.eof, bytes, size, at) || Fail("a record runs past the end of the Workbook stream");
        default: ok = Skip(bytes, size, at); break;
        }
    }
    // Reaching the end of the stream with no EOF is not an error here. Only a short or cut-off
    // record is.
    return ok || Fail("a record runs past the end of the Workbook stream");
}

// Reads one worksheet substream into `sheet`, grouping ROW and cell records into row blocks as
// they come. `block` is the block now being filled, or null when the next ROW or cell record must
// open a fresh one.
bool ExcelBook::ReadWorksheet(const std::uint8_t* bytes, std::size_t size, std::size_t& at, Worksheet& sheet)
{
    bool ok = ReadInto(sheet.bof, bytes, size, at);
    RowBlock* block = nullptr;
    // Creates a row block lazily, so that records which come before any DBCELL still land in a
    // block, and so that a stream without DBCELLs gives exactly one block.
    auto current = [&]() -> RowBlock& {
        if (!block)
            block = &sheet.cellTable.rowBlocks.emplace_back();
        return *block;
    };
    while (ok && at < size) {
        if (size - at < 4) {
            ok = false;
            break;
        }
        const std::uint16_t code = PeekCode(bytes, at);
        if (code == YEOF::kCode)
            return ReadInto(sheet.eof, bytes, size, at) || Fail("a record runs past the end of the Workbook stream");
        // A nested BOF (for example a chart embedded in the sheet) is skipped as a whole together
        // with its own EOF. `at` is left on the BOF so SkipSubstream can count it.
        if (code == BOF::kCode) {
            if (!SkipSubstream(bytes, size, at))
                return false;
            continue;
        }
        switch (code) {
        case Worksheet::Index::kCode: ok = ReadInto(sheet.index, bytes, size, at); break;
        case Worksheet::Dimensions::kCode: ok = ReadInto(sheet.dimensions, bytes, size, at); break;
        case Worksheet::Window2::kCode: ok = ReadInto(sheet.window2, bytes, size, at); break;
        // ROW records go into the current block in stream order. UpdateStreamPositions later
        // relies on that order when it matches cells to rows.
        case RowBlock::Row::kCode: ok = Append(current().rows, bytes, size, at); break;
        case RowBlock::DBCell::kCode:
            // A DBCELL ends its row block; one without rows ends an empty one.
            ok = ReadInto(current().dbcell, bytes, size, at);
            block = nullptr;
            break;
        default:
            // Only cell record codes are kept as CellBlocks. Everything else in a sheet (formats,
            // column widths and so on) is skipped and is not written back on save.
            if (CellBlock::IsCellCode(code)) {
                CellBlock cell;
                const std::uint32_t used = cell.Read(bytes + at, size - at);
                ok = used != 0;
                at += used;
                if (ok)
                    current().cellBlocks.push_back(std::move(cell));
            } else {
                ok = Skip(bytes, size, at);
            }
            break;
        }
    }
    // Like ReadGlobals, a worksheet whose stream ends without EOF is accepted.
    return ok || Fail("a record runs past the end of the Workbook stream");
}

// `offsets[i]` is the stream position of the i-th worksheet's BOF. A BOUNDSHEET matches when its
// position field equals that offset, and each record is used at most once.
void ExcelBook::NameWorksheets(const std::vector<std::uint32_t>& offsets)
{
    // Each worksheet takes the BOUNDSHEET whose position is its BOF; sheets
    // of other kinds (charts, macros) and stale records drop out, so the
    // names stay in step with the worksheets.
    std::vector<std::size_t> matches(offsets.size(), globals_.boundSheets.size());
    // `used` keeps two BOUNDSHEETs with the same position from naming two sheets. The later
    // duplicate is dropped.
    std::vector<bool> used(globals_.boundSheets.size(), false);
    // `matches[i]` keeps the value boundSheets.size() for a worksheet with no matching record.
    // That value sorts after every real index, so unnamed sheets go last.
    for (std::size_t i = 0; i < offsets.size() && i < worksheets_.size(); ++i) {
        for (std::size_t j = 0; j < globals_.boundSheets.size(); ++j) {
            if (!used[j] && globals_.boundSheets[j].position == offsets[i]) {
                matches[i] = j;
                used[j] = true;
                break;
            }
        }
    }
    // The tabs' order is the order of the BOUNDSHEET records, whatever the
    // order of the substreams in the stream; sheets no record names follow
    // in stream order.
    std::vector<std::size_t> order(std::min(offsets.size(), worksheets_.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Example: three sheets whose matches are {2, none, 0} give the order {2, 0, 1}. The sheet
    // named by record 0 comes first, then the one named by record 2, then the unnamed one.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return matches[a] < matches[b]; });
    std::vector<Worksheet> sorted;
    sorted.reserve(worksheets_.size());
    std::vector<Workbook::BoundSheet> named;
    for (std::size_t i : order) {
        sorted.push_back(std::move(worksheets_[i]));
        if (matches[i] < globals_.boundSheets.size()) {
            named.push_back(globals_.boundSheets[matches[i]]);
        } else {
            // An unmatched sheet gets a placeholder record with an empty name, which the loop
            // below replaces.
            named.emplace_back();
            named.back().name.SetNarrow(std::string());
        }
    }
    worksheets_ = std::move(sorted);
    // From here on, boundSheets and worksheets_ have the same length and order, one record per
    // worksheet.
    globals_.boundSheets = std::move(named);
    // A worksheet no record names gets the first free "Sheet%d".
    for (std::size_t i = 0; i < globals_.boundSheets.size(); ++i) {
        if (globals_.boundSheets[i].name.Length() != 0)
            continue;
        // The search starts at the sheet's own tab number. Example: the third tab is unnamed and
        // "Sheet3" is already taken, so it becomes "Sheet4". NameTaken with -1 checks against
        // every sheet, including names given earlier in this loop.
        for (std::size_t n = i + 1;; ++n) {
            char name[24];
            std::snprintf(name, sizeof name, "Sheet%zu", n);
            std::u16string wide(name, name + std::char_traits<char>::length(name));
            if (!NameTaken(wide, -1)) {
                globals_.boundSheets[i].name.SetNarrow(name);
                break;
            }
        }
    }
}

// Walks consecutive substreams while the next record is a BOF and stops at the first record that
// is not. An empty stream therefore returns 0 without parsing anything.
long long ExcelBook::ParseWorkbookStream(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<std::uint32_t> offsets;
    std::size_t at = 0;
    // `at` never passes `size` here, so `size - at` cannot wrap.
    while (size - at >= 4 && PeekCode(bytes, at) == BOF::kCode) {
        BOF bof;
        // Only peeks at the BOF to learn the substream type. `at` does not move, so the reader
        // below reads that same BOF again into its own record.
        if (bof.Read(bytes + at, size - at) == 0)
            return Fail("a record runs past the end of the Workbook stream"), -1;
        bool ok;
        if (bof.streamType == BOF::kGlobals) {
            ok = ReadGlobals(bytes, size, at);
        } else if (bof.streamType == BOF::kWorksheet) {
            // The offset is taken before the BOF is read, so it equals the BOUNDSHEET position of
            // this sheet.
            offsets.push_back(std::uint32_t(at));
            ok = ReadWorksheet(bytes, size, at, worksheets_.emplace_back());
        } else {
            // Chart, macro and other substreams are skipped entirely. They neither get a grid nor
            // keep their BOUNDSHEET.
            ok = SkipSubstream(bytes, size, at);
        }
        if (!ok)
            return -1;
    }
    // Runs only after every substream has parsed. A failure returns -1 with worksheets_ only
    // partly filled.
    NameWorksheets(offsets);
    return static_cast<long long>(at);
}

// Builds one ExcelSheet grid per Worksheet record set, in worksheets_ order. Clearing sheets_
// destroys the earlier grids, so pointers handed out by GetWorksheet before this call must not be
// used afterwards.
void ExcelBook::RebuildSheets()
{
    sheets_.clear();
    for (std::size_t i = 0; i < worksheets_.size(); ++i) {
        auto sheet = std::make_unique<ExcelSheet>(this, int(i));
        Worksheet& records = worksheets_[i];
        // The sizes recorded in DIMENSIONS are clamped to what a grid holds. Cell() may then grow
        // them further for cells that lie past those sizes.
        sheet->rows_ = int(std::min<std::uint32_t>(records.dimensions.lastRowPlusOne, ExcelSheet::kMaxRows));
        sheet->cols_ = int(std::min<std::uint16_t>(records.dimensions.lastColumnPlusOne, ExcelSheet::kMaxCols));
        // A cell outside DIMENSIONS grows the counts; one outside the sheet
        // is dropped.
        auto cell = [&](std::uint32_t row, std::uint32_t column) { return sheet->Cell(int(row), int(column)); };
        // Example: an RK that is an integer without the low flag bit stores an integer. A flagged
        // one, or a float RK, stores the decoded double.
        auto setRk = [&](std::uint32_t row, std::uint32_t column, std::uint32_t rk) {
            ExcelCell* target = cell(row, column);
            if (!target)
                return;
            // An integer RK with the divide flag is a value in hundredths.
            if (IsRkInteger(rk) && !(rk & 0x01))
                target->SetInteger(DecodeRkInteger(rk));
            else
                target->SetDouble(DecodeRkDouble(rk));
        };
        for (auto& block : records.cellTable.rowBlocks) {
            for (auto& held : block.cellBlocks) {
                switch (held.kind) {
                case CellBlock::Number::kCode: {
                    const auto* r = held.As<CellBlock::Number>();
                    if (ExcelCell* target = cell(r->row, r->column))
                        target->SetDouble(r->value);
                    break;
                }
                case CellBlock::RK::kCode: {
                    const auto* r = held.As<CellBlock::RK>();
                    setRk(r->row, r->column, r->value);
                    break;
                }
                case CellBlock::MulRK::kCode: {
                    const auto* r = held.As<CellBlock::MulRK>();
                    // A MULRK whose column range disagrees with its cell count is dropped whole
                    // rather than filled partly.
                    if (!r->Consistent())
                        break;
                    for (std::size_t k = 0; k < r->cells.size(); ++k)
                        setRk(r->row, std::uint32_t(r->firstColumn + k), r->cells[k].rk);
                    break;
                }
                case CellBlock::LabelSST::kCode: {
                    const auto* r = held.As<CellBlock::LabelSST>();
                    const auto& strings = globals_.sst.strings;
                    // An SST index past the table leaves the cell undefined instead of failing the
                    // load.
                    if (r->index >= strings.size())
                        break;
                    const CountedText16& text = strings[r->index];
                    // Empty strings are not placed, so such cells stay undefined and are not
                    // written back on save.
                    if (text.IsWide() ? text.wide.empty() : text.narrow.empty())
                        break;
                    if (ExcelCell* target = cell(r->row, r->column)) {
                        if (text.IsWide())
                            target->SetWideString(text.wide);
                        else
                            target->SetAnsiString(text.narrow);
                    }
                    break;
                }
                case CellBlock::Label::kCode:
                case CellBlock::Label::kRichCode: {
                    const auto* r = held.As<CellBlock::Label>();
                    if (r->text.empty())
                        break;
                    if (ExcelCell* target = cell(r->row, r->column))
                        target->SetWideString(r->text);
                    break;
                }
                case CellBlock::BoolErr::kCode: {
                    const auto* r = held.As<CellBlock::BoolErr>();
                    // Only booleans are kept, as integers 0 or 1. Error cells stay undefined.
                    if (r->isError == 0) {
                        if (ExcelCell* target = cell(r->row, r->column))
                            target->SetInteger(r->value);
                    }
                    break;
                }
                default:
                    break; // blanks and formulas stay undefined
                }
            }
        }
        sheets_.push_back(std::move(sheet));
    }
}

// --- saving ---------------------------------------------------------------

void ExcelBook::SyncWorksheets()
{
    // Turns the grids back into records, rebuilding worksheets_ from scratch. Every string cell
    // raises totalCount once, while uniqueCount is the pool's size at the end. It must run before
    // UpdateStreamPositions and WriteWorkbookStream.
    auto& sst = globals_.sst;
    sst.totalCount = 0;
    sst.strings.clear();
    // Placed texts are in the pool already; without them it starts afresh,
    // so strings of cells changed since an earlier save do not stay.
    bool anyPlaced = false;
    for (const auto& sheet : sheets_)
        anyPlaced = anyPlaced || !sheet->PlacedTexts().empty();
    if (!anyPlaced)
        pool_.Clear();
    // Returns the pool index for one string cell. Narrow texts are cut at kMaxCellText bytes, and
    // wide ones by CellTextLength so a surrogate pair is never split.
    auto stringIndex = [&](const ExcelCell& value) -> std::uint32_t {
        ++sst.totalCount;
        // The whole buffer: a NUL inside the text is a character like any
        // other in a counted string.
        const std::size_t length = std::size_t(std::max(value.GetStringLength(), 0));
        // A negative length from GetStringLength counts as an empty text.
        if (value.Type() == ExcelCell::AnsiText)
            return pool_.AddNarrow(value.GetAnsiText(), std::min(length, kMaxCellText));
        return pool_.AddWide(value.GetWideText(), CellTextLength(value.GetWideText(), length));
    };

    worksheets_.clear();
    worksheets_.resize(sheets_.size());
    for (std::size_t s = 0; s < sheets_.size(); ++s) {
        const ExcelSheet& sheet = *sheets_[s];
        Worksheet& records = worksheets_[s];
        const std::uint32_t rows = std::uint32_t(sheet.GetTotalRows());
        const std::uint16_t cols = std::uint16_t(sheet.GetTotalCols());
        // These marker values mean no defined cell has been seen yet. They are replaced by the
        // first cell's row and the least column, or by 0 for a sheet with no defined cells.
        constexpr std::uint32_t kNoRow = 100000;
        constexpr std::uint16_t kNoColumn = 1000;
        records.index.firstRow = kNoRow;
        records.index.lastRowPlusOne = rows;
        records.dimensions.firstRow = kNoRow;
        records.dimensions.firstColumn = kNoColumn;
        records.dimensions.lastRowPlusOne = rows;
        records.dimensions.lastColumnPlusOne = cols;
        // New WINDOW2 records start with default options. This keeps the selected flag only on the
        // first sheet.
        if (s > 0)
            records.window2.options &= std::uint16_t(~Worksheet::Window2::kSelected);
        auto& blocks = records.cellTable.rowBlocks;
        // Rounds up, so a partly filled last block still gets one. Example: rows = 2 *
        // kRowsPerBlock + 1 gives 3 blocks, and rows = 0 gives none.
        const std::uint32_t blockCount = (rows + Worksheet::kRowsPerBlock - 1) / Worksheet::kRowsPerBlock;
        if (!sheets_[s]->PlacedTexts().empty()) {
            // A sheet with placed texts is written straight from that list, and the cells in its
            // grid map are not turned into records.
            SyncPlacedTexts(*sheets_[s], records, blockCount);
            continue;
        }
        blocks.resize(blockCount);

        // StoredCells is walked in key order. The code relies on that being row-major, so each
        // row's ROW record is added once, before its cells, and keys in one row are consecutive by
        // column.
        const auto& cells = sheet.StoredCells();
        int lastRow = -1;
        for (auto it = cells.begin(); it != cells.end();) {
            const ExcelCell& value = it->second;
            const std::uint32_t key = it->first;
            const int row = ExcelSheet::RowOf(key);
            const int column = ExcelSheet::ColumnOf(key);
            if (value.Type() == ExcelCell::Undefined) {
                ++it;
                continue;
            }
            if (records.index.firstRow == kNoRow)
                records.index.firstRow = records.dimensions.firstRow = std::uint32_t(row);
            records.dimensions.firstColumn = std::min<std::uint16_t>(records.dimensions.firstColumn, std::uint16_t(column));
            RowBlock& block = blocks[std::size_t(row) / Worksheet::kRowsPerBlock];
            // Each row that has a defined cell gets one ROW record and one DBCELL offset slot. The
            // slot's value is set later by UpdateStreamPositions.
            if (row != lastRow) {
                RowBlock::Row record;
                record.rowIndex = std::uint16_t(row);
                record.lastColumnPlusOne = cols;
                block.rows.push_back(record);
                block.dbcell.offsets.push_back(0);
                lastRow = row;
            }
            // The run of cells after this one in the same row, adjacent,
            // for which same() holds.
            auto run = [&](auto same) {
                // `key + 1` is the next column. The row check stops a run that would wrap from the
                // last column of one row into the next row.
                auto end = std::next(it);
                std::uint32_t expect = key + 1;
                while (end != cells.end() && end->first == expect && ExcelSheet::RowOf(end->first) == row
                       && same(end->second)) {
                    ++end;
                    ++expect;
                }
                return end;
            };
            // A run of two or more RK-able cells becomes one MULRK spanning firstColumn to
            // lastColumn. A single cell becomes an RK record. Either way, `it` jumps past the
            // cells it wrote.
            auto emitRk = [&](auto end, auto encode) {
                if (std::distance(it, end) >= 2) {
                    CellBlock held = CellBlock::Make(CellBlock::MulRK::kCode);
                    auto* r = held.As<CellBlock::MulRK>();
                    r->row = std::uint16_t(row);
                    r->firstColumn = std::uint16_t(column);
                    for (auto k = it; k != end; ++k)
                        r->cells.push_back({0, encode(k->second)});
                    r->lastColumn = std::uint16_t(column + int(r->cells.size()) - 1);
                    block.cellBlocks.push_back(std::move(held));
                } else {
                    CellBlock held = CellBlock::Make(CellBlock::RK::kCode);
                    auto* r = held.As<CellBlock::RK>();
                    r->row = std::uint16_t(row);
                    r->column = std::uint16_t(column);
                    r->value = encode(value);
                    block.cellBlocks.push_back(std::move(held));
                }
                it = end;
            };
            // Used for values RK cannot hold exactly. The record always keeps the full double.
            auto emitNumber = [&](double number) {
                CellBlock held = CellBlock::Make(CellBlock::Number::kCode);
                auto* r = held.As<CellBlock::Number>();
                r->row = std::uint16_t(row);
                r->column = std::uint16_t(column);
                r->value = number;
                block.cellBlocks.push_back(std::move(held));
                ++it;
            };
            switch (value.Type()) {
            case ExcelCell::Integer: {
                auto fits = [](const ExcelCell& c) {
                    return c.Type() == ExcelCell::Integer && FitsRkInteger(c.GetInteger());
                };
                // An integer outside the RK range is written as a NUMBER holding the double, and
                // it never starts or joins a run.
                if (!fits(value))
                    emitNumber(double(value.GetInteger()));
                else
                    emitRk(run(fits), [](const ExcelCell& c) { return EncodeRkInteger(c.GetInteger()); });
                break;
            }
            case ExcelCell::Double: {
                auto exact = [](const ExcelCell& c) {
                    return c.Type() == ExcelCell::Double && IsExactRkDouble(c.GetDouble());
                };
                if (!exact(value))
                    emitNumber(value.GetDouble());
                else
                    emitRk(run(exact), [](const ExcelCell& c) { return EncodeRkDouble(c.GetDouble()); });
                break;
            }
            // Every other defined type is a text. It goes into the shared string pool and is
            // referenced by a LABELSST record.
            default: {
                CellBlock held = CellBlock::Make(CellBlock::LabelSST::kCode);
                auto* r = held.As<CellBlock::LabelSST>();
                r->row = std::uint16_t(row);
                r->column = std::uint16_t(column);
                r->index = stringIndex(value);
                block.cellBlocks.push_back(std::move(held));
                ++it;
                break;
            }
            }
        }
        if (records.index.firstRow == kNoRow)
            records.index.firstRow = records.dimensions.firstRow = 0;
        if (records.dimensions.firstColumn == kNoColumn)
            records.dimensions.firstColumn = 0;
        // One zero slot per block. UpdateStreamPositions fills these with DBCELL positions once
        // sizes are known.
        records.index.dbcellPositions.assign(blocks.size(), 0);
    }
    // `pool` points at this book's pool. The SST writes its strings from there, so the pool must
    // not change before the stream is written.
    sst.uniqueCount = pool_.Size();
    sst.pool = &pool_;
}

// Called only when the list is non-empty, since front() is read below. Keys carry the row above
// bit 8 and the column in the low 8 bits.
void ExcelBook::SyncPlacedTexts(ExcelSheet& sheet, Worksheet& records, std::uint32_t blockCount)
{
    // By place, the text placed last kept where one place got several.
    auto& placed = sheet.PlacedTexts();
    const auto byKey = [](const PlacedText& a, const PlacedText& b) { return a.key < b.key; };
    const auto sameKey = [](const PlacedText& a, const PlacedText& b) { return a.key == b.key; };
    // The sort and deduplication run only when the keys are not already strictly increasing.
    if (std::adjacent_find(placed.begin(), placed.end(), [](const PlacedText& a, const PlacedText& b) {
            return a.key >= b.key;
        }) != placed.end()) {
        std::stable_sort(placed.begin(), placed.end(), byKey);
        // After the stable sort, the last placement of a key ends its run. Reversing lets unique
        // keep it. Example: keys [5a, 3, 5b] sort to [3, 5a, 5b], reverse to [5b, 5a, 3], dedupe
        // to [5b, 3] and reverse back to [3, 5b].
        std::reverse(placed.begin(), placed.end());
        placed.erase(std::unique(placed.begin(), placed.end(), sameKey), placed.end());
        std::reverse(placed.begin(), placed.end());
        placed.shrink_to_fit();
    }
    // Each remaining placement counts as one string reference. Their texts were added to the pool
    // when they were placed.
    globals_.sst.totalCount += std::uint32_t(placed.size());
    std::uint32_t firstColumn = 0xFF;
    for (const PlacedText& p : placed)
        firstColumn = std::min<std::uint32_t>(firstColumn, p.key & 0xFF);
    // After sorting, the front key has the lowest row.
    records.index.firstRow = records.dimensions.firstRow = placed.front().key >> 8;
    records.dimensions.firstColumn = std::uint16_t(firstColumn);
    records.cellTable.rowBlocks.clear();
    // The cell table keeps a pointer into the sheet's own list. That list must stay alive and
    // unchanged until the stream is written, because WritePlaced builds the row blocks from it.
    records.cellTable.placed = &placed;
    records.cellTable.blockCount = blockCount;
    records.cellTable.columns = records.dimensions.lastColumnPlusOne;
    records.index.dbcellPositions.assign(blockCount, 0);
}

// Sets every BOUNDSHEET position to the BOF offset of its sheet, and every INDEX and DBCELL
// offset. These values come from record sizes alone and nothing is written. The layout assumed is
// globals, then each sheet's BOF, INDEX, DIMENSIONS, row blocks, WINDOW2 and EOF.
void ExcelBook::UpdateStreamPositions()
{
    const std::uint32_t globalsSize = globals_.RecordSize();
    std::uint32_t p = globalsSize;
    // A sheet's position is the size of the globals plus the sizes of all the sheets before it.
    for (std::size_t i = 0; i < worksheets_.size() && i < globals_.boundSheets.size(); ++i) {
        globals_.boundSheets[i].position = p;
        p += worksheets_[i].RecordSize();
    }
    p = globalsSize;
    for (auto& sheet : worksheets_) {
        // `p` tracks the absolute stream position of the next record, so after this line it points
        // at the sheet's first row block.
        p += sheet.bof.RecordSize() + sheet.index.RecordSize() + sheet.dimensions.RecordSize();
        if (sheet.cellTable.placed) {
            std::vector<std::uint32_t> positions;
            // With a null buffer, the call is used only for the size of the cell table it returns
            // and the DBCELL positions it reports from `p` onward.
            p += sheet.cellTable.WritePlaced(nullptr, p, &positions);
            sheet.index.dbcellPositions = std::move(positions);
            p += sheet.window2.RecordSize() + sheet.eof.RecordSize();
            continue;
        }
        auto& blocks = sheet.cellTable.rowBlocks;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            RowBlock& block = blocks[k];
            std::uint32_t rowsSize = 0;
            for (auto& row : block.rows)
                rowsSize += row.RecordSize();
            // Size of each row's cell records, in row order.
            std::vector<std::uint32_t> perRow(block.rows.size(), 0);
            std::uint32_t cellsSize = 0;
            std::size_t r = 0;
            for (auto& cell : block.cellBlocks) {
                // Cells follow their rows in order, so `r` only moves forward to the ROW whose
                // index matches. A cell with no matching row is counted in the last row.
                while (r + 1 < block.rows.size() && block.rows[r].rowIndex != cell.RowIndex())
                    ++r;
                const std::uint32_t size = cell.RecordSize();
                if (r < perRow.size())
                    perRow[r] += size;
                cellsSize += size;
            }
            p += rowsSize + cellsSize;
            if (k < sheet.index.dbcellPositions.size())
                sheet.index.dbcellPositions[k] = p;
            // The distance back from this DBCELL to the block's first ROW record.
            block.dbcell.firstRowOffset = rowsSize + cellsSize;
            block.dbcell.offsets.assign(block.rows.size(), 0);
            for (std::size_t j = 0; j < block.rows.size(); ++j)
                block.dbcell.offsets[j] = std::uint16_t(j == 0 ? rowsSize - 20 : perRow[j - 1]);
            p += block.dbcell.RecordSize();
        }
        p += sheet.window2.RecordSize() + sheet.eof.RecordSize();
    }
}

// Writes the globals and then each sheet, in the same order UpdateStreamPositions measured, so the
// positions set there match where the records land. The buffer must hold every record's size, and
// the return value is the total byte count.
std::uint32_t ExcelBook::WriteWorkbookStream(std::uint8_t* buffer)
{
    std::uint32_t at = globals_.Write(buffer);
    for (auto& sheet : worksheets_)
        at += sheet.Write(buffer + at);
    return at;
}

} // namespace YExcel
