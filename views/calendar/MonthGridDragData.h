#pragma once
// The payload of an entry dragged inside the month grid: int32 the source
// cell's Index (1-42), int32 DataType (always 5010), uint32 the view's
// process-local window id (an id of DragSourceIds()), little-endian, 12
// bytes. Only the month view that wrote it reads it back.
#include <QByteArray>

#include "platform/WinTypes.h"

struct MonthGridDragData {
    static constexpr int kSize = 12;
    static constexpr int kDataType = 5010;

    int cellIndex = 0;
    int dataType = kDataType;
    quint32 window = 0;
};

QByteArray WriteMonthGridDragData(const MonthGridDragData& data);
// False, with out untouched, unless bytes is exactly kSize long, the index
// names one of the 42 cells, the type is kDataType and the window id is set.
bool ReadMonthGridDragData(const QByteArray& bytes, MonthGridDragData& out);
