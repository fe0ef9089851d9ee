// A month-grid drag payload, arbitrary bytes: the reader either refuses it
// or gives fields that are all in range and write back to the same bytes.
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "views/calendar/MonthGridDragData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    MonthGridDragData read;
    read.cellIndex = -7;
    if (!ReadMonthGridDragData(bytes, read)) {
        // Refused input leaves the output as it was.
        if (read.cellIndex != -7)
            std::abort();
        return 0;
    }
    if (read.cellIndex < 1 || read.cellIndex > 42 || read.dataType != 5010 || read.window == 0)
        std::abort();
    if (WriteMonthGridDragData(read) != bytes)
        std::abort();
    return 0;
}
