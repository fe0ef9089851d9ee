/*
 * Packs a dragged item into bytes and back, and runs the drag. The layout is five little-endian
 * 32-bit values (row, column, dataType, sourceWindow and the text length in UTF-16 units), then
 * two bytes per unit, then an optional dayOffset. The reader stops at the first field it cannot
 * fill and keeps the defaults from there on.
 */
#include "views/calendar/DragItemData.h"

#include <QDrag>
#include <QtEndian>

#include "platform/gui/WindowIds.h"
#include "ui/DragDrop.h"

namespace {
void PutU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

bool GetU32(const QByteArray& in, qsizetype& at, quint32& v)
{
    // A short read returns false and leaves v and at unchanged.
    if (in.size() - at < 4)
        return false;
    v = qFromLittleEndian<quint32>(in.constData() + at);
    at += 4;
    return true;
}
} // namespace

QByteArray WriteDragItemData(const DragItemData& data, bool hasDayOffset)
{
    QByteArray out;
    PutU32(out, quint32(data.row));
    PutU32(out, quint32(data.column));
    PutU32(out, quint32(data.dataType));
    PutU32(out, data.sourceWindow);
    // The length counts UTF-16 units, so "ab" takes 4 + 4 bytes and a whole payload is 20 + 2n
    // bytes, plus 4 with a day offset.
    PutU32(out, quint32(data.text.size()));
    for (const QChar ch : data.text) {
        char b[2];
        qToLittleEndian(ch.unicode(), b);
        out.append(b, 2);
    }
    if (hasDayOffset)
        PutU32(out, quint32(data.dayOffset));
    return out;
}

DragItemData ReadDragItemData(const QByteArray& bytes)
{
    DragItemData data;
    qsizetype at = 0;
    quint32 v = 0;
    // A payload cut short keeps the fields read so far and the defaults for the rest.
    if (!GetU32(bytes, at, v))
        return data;
    data.row = int(v);
    if (!GetU32(bytes, at, v))
        return data;
    data.column = int(v);
    if (!GetU32(bytes, at, v))
        return data;
    data.dataType = int(v);
    if (!GetU32(bytes, at, v))
        return data;
    data.sourceWindow = v;
    quint32 n = 0;
    if (!GetU32(bytes, at, n))
        return data;
    const qsizetype left = bytes.size() - at;
    // Comparing against half the remaining bytes refuses a length the payload cannot hold (10
    // bytes left allow at most 5 units). The whole text then stays at its default.
    if (qsizetype(n) > left / 2)
        return data;
    QString text(qsizetype(n), Qt::Uninitialized);
    for (quint32 i = 0; i < n; ++i) {
        text[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(bytes.constData() + at));
        at += 2;
    }
    data.text = text;
    // Any 4 bytes after the text are read as dayOffset, whether or not the writer was asked to add
    // one.
    if (GetU32(bytes, at, v))
        data.dayOffset = int(v);
    return data;
}

CWindowIds& DragSourceIds()
{
    // A function-local static, so every caller shares one set of ids created on first use.
    static CWindowIds ids;
    return ids;
}

void RunDragItem(QWidget* source, const QByteArray& payload)
{
    auto* drag = new QDrag(source);
    drag->setMimeData(CreateDragItemMimeData(payload));
    // exec blocks until the drop ends. deleteLater then frees the drag, which is also owned by
    // source.
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
}
