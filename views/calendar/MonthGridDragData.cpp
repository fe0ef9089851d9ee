/*
 * Converts the month-grid drag payload to and from its fixed 12-byte little-endian form. Reading
 * checks every field before it writes out.
 */
#include "views/calendar/MonthGridDragData.h"

#include <QtEndian>

QByteArray WriteMonthGridDragData(const MonthGridDragData& data)
{
    // Leaving the buffer uninitialized is harmless because the three writes at offsets 0, 4 and 8
    // cover all 12 bytes.
    QByteArray out(MonthGridDragData::kSize, Qt::Uninitialized);
    qToLittleEndian(qint32(data.cellIndex), out.data());
    qToLittleEndian(qint32(data.dataType), out.data() + 4);
    qToLittleEndian(quint32(data.window), out.data() + 8);
    return out;
}

bool ReadMonthGridDragData(const QByteArray& bytes, MonthGridDragData& out)
{
    if (bytes.size() != MonthGridDragData::kSize)
        return false;
    MonthGridDragData data;
    data.cellIndex = qFromLittleEndian<qint32>(bytes.constData());
    data.dataType = qFromLittleEndian<qint32>(bytes.constData() + 4);
    data.window = qFromLittleEndian<quint32>(bytes.constData() + 8);
    // Anything that is not a payload written by a month grid, such as a cell 0, another data type
    // or no window, is refused.
    if (data.cellIndex < 1 || data.cellIndex > 42 || data.dataType != MonthGridDragData::kDataType
        || data.window == 0)
        return false;
    out = data;
    return true;
}
