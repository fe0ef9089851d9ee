// Loads a workbook it may only read: exit 0 when the load succeeds and a
// save is refused, 1 when the load fails, 2 when the save went through.
#include "excel/workbook/ExcelBook.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 3;
    YExcel::ExcelBook book;
    if (!book.Load(argv[1])) {
        std::fprintf(stderr, "%s\n", book.LastError().c_str());
        return 1;
    }
    return book.Save() ? 2 : 0;
}
