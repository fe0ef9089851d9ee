// The workbook reader on arbitrary bytes: as a whole file from memory, then
// every stored cell through the getters and the stream written back; bytes
// that are not a compound file are also tried as a bare workbook stream.
#include "excel/workbook/ExcelBook.h"
#include "excel/workbook/MemoryByteSource.h"

#include <cstdlib>
#include <cstring>

namespace {

volatile long g_sink = 0;

void Touch(YExcel::ExcelBook& book)
{
    long sink = 0;
    for (int i = 0; YExcel::ExcelSheet* sheet = book.GetWorksheet(i); ++i) {
        sink += sheet->GetTotalRows() + sheet->GetTotalCols() + long(book.SheetName(i).size());
        for (const auto& [key, cell] : sheet->StoredCells()) {
            sink += cell.GetInteger() + long(cell.GetDouble() == 0.0) + cell.GetStringLength() + cell.Type();
            if (const char16_t* wide = cell.GetWideText())
                sink += wide[0];
            if (const char* ansi = cell.GetAnsiText())
                sink += ansi[0];
        }
    }
    g_sink = sink;
    // Writing back what was read must fill exactly the size it announced.
    book.SyncWorksheets();
    book.UpdateStreamPositions();
    std::uint64_t size = book.Globals().RecordSize();
    for (auto& sheet : book.Worksheets())
        size += sheet.RecordSize();
    if (size > (64u << 20))
        return;
    std::vector<std::uint8_t> buffer(std::size_t(size) + 1, 0xA5);
    if (book.WriteWorkbookStream(buffer.data()) != size || buffer[std::size_t(size)] != 0xA5)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    {
        YExcel::ExcelBook book;
        if (book.Load(std::make_unique<YExcel::MemoryByteSource>(std::vector<std::uint8_t>(data, data + size))))
            Touch(book);
    }
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        YExcel::ExcelBook book;
        if (book.ParseWorkbookStream(data, size) >= 0) {
            book.RebuildSheets();
            Touch(book);
        }
    }
    return 0;
}
