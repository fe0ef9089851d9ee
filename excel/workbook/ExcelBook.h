#pragma once
// An Excel 97-2003 workbook (".xls"): loaded from and saved to the
// "Workbook" stream of a compound file, with one grid per worksheet.
//
// Calling orders: export - New, GetWorksheet, RenameWorksheet, Cell and
// SetText per value, SaveAs; import - Load, GetWorksheet, GetTotalRows,
// GetTotalCols, Cell, then GetWideText, GetAnsiText or GetInteger.
#include "excel/workbook/CompoundStorage.h"
#include "excel/workbook/ExcelSheet.h"
#include "excel/workbook/SharedStringPool.h"
#include "excel/workbook/Workbook.h"
#include "excel/workbook/Worksheet.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace YExcel {

class ExcelBook {
public:
    static constexpr std::size_t kMaxSheetName = 31;
    // Excel's limit for the text of one cell; longer texts are cut.
    static constexpr std::size_t kMaxCellText = 32767;
    // The length a text of 16-bit characters keeps as a cell's text: at
    // most kMaxCellText, cut at a whole character (never between the
    // halves of a surrogate pair).
    static std::size_t CellTextLength(const char16_t* text, std::size_t length);

    ExcelBook();
    ~ExcelBook();
    ExcelBook(const ExcelBook&) = delete;
    ExcelBook& operator=(const ExcelBook&) = delete;

    // Default globals and n empty sheets ("Sheet1" ... ).
    void New(int sheets);
    // Opens the file for reading only and parses its "Workbook" stream.
    // False when the file does not open, is not a sound compound file, has
    // no or an empty "Workbook" stream, or the stream ends inside a record.
    bool Load(const std::filesystem::path& path);
    bool Load(std::unique_ptr<ByteSource> source);
    // Writes the workbook into the attached file (reopened for writing
    // first when it was loaded).
    bool Save();
    // Builds the file under a temporary name beside path and renames it
    // over path only when every write succeeded; the book stays attached.
    bool SaveAs(const std::filesystem::path& path);

    // Null for a name that is empty, longer than 31 characters or already
    // used (either form, Latin letters without case), or an index past the
    // count; -1 appends.
    ExcelSheet* AddWorksheet(const std::string& name, int index);
    // Names the sheet "Sheet%d" from the sheet count + 1 upwards.
    ExcelSheet* AddWorksheet(int index = -1);
    ExcelSheet* GetWorksheet(int index);
    bool RenameWorksheet(int index, const std::u16string& name);

    // The stream's parts, in the order Load and Save use them.
    // Bytes consumed, or -1 when a record runs past the end.
    long long ParseWorkbookStream(const std::uint8_t* bytes, std::size_t size);
    void RebuildSheets();
    void SyncWorksheets();
    void UpdateStreamPositions();
    std::uint32_t WriteWorkbookStream(std::uint8_t* buffer);

    const std::string& LastError() const { return error_; }
    CompoundStorage& Storage() { return storage_; }
    // The shared strings the next save writes (placed texts go in at once).
    SharedStringPool& StringPool() { return pool_; }
    Workbook& Globals() { return globals_; }
    std::vector<Worksheet>& Worksheets() { return worksheets_; }
    std::u16string SheetName(int index) const;

private:
    bool Fail(std::string reason);
    bool LoadStorage();
    void Reset();
    bool NameTaken(const std::u16string& name, int except) const;
    bool ReadGlobals(const std::uint8_t* bytes, std::size_t size, std::size_t& at);
    bool ReadWorksheet(const std::uint8_t* bytes, std::size_t size, std::size_t& at, Worksheet& sheet);
    bool SkipSubstream(const std::uint8_t* bytes, std::size_t size, std::size_t& at);
    void NameWorksheets(const std::vector<std::uint32_t>& offsets);
    void SyncPlacedTexts(ExcelSheet& sheet, Worksheet& records, std::uint32_t blockCount);

    CompoundStorage storage_;
    Workbook globals_;
    std::vector<Worksheet> worksheets_;
    std::vector<std::unique_ptr<ExcelSheet>> sheets_;
    SharedStringPool pool_;
    std::string error_;
};

} // namespace YExcel
