#pragma once
// The payload of an item dragged between the panes of the calendar views,
// written and read here for every pane. Little-endian: int32 row, int32
// column, int32 DataType, uint32 source window (an id of DragSourceIds(),
// process-local: the payload never leaves the process), uint32 n and n UTF-16
// code units of the record's text, and, from the schedule pane only, int32
// day offset of the dragged occurrence.
#include <QByteArray>
#include <QString>

#include "platform/WinTypes.h"

class CWindowIds;
class QWidget;

struct DragItemData {
    int row = 0;
    int column = 0;
    int dataType = 0;
    quint32 sourceWindow = 0;
    QString text;
    int dayOffset = 0;
};

// With hasDayOffset the sixth field is written.
QByteArray WriteDragItemData(const DragItemData& data, bool hasDayOffset);
// Reads what the bytes hold. Every length is checked against the bytes left:
// a payload that ends inside the text (or names more text than it holds)
// reads as empty text, one that ends before the day offset gives offset 0.
DragItemData ReadDragItemData(const QByteArray& bytes);

// The ids of the panes that start drags, for answers to the source.
CWindowIds& DragSourceIds();

// Runs a move drag of the payload from source (under the private type);
// returns when the drop is done.
void RunDragItem(QWidget* source, const QByteArray& payload);
