#pragma once
// Drag and drop between the program's lists. Only the program's own payload
// travels, under one private MIME type; drops of anything else (text from
// other programs, files) are refused when the drag enters.
//
// The lists do not read the payload: a drop reaches their owner as
// UM_DROP_ITEM with wParam = a const QByteArray* to the payload bytes, valid
// only during that call, and lParam = the column under the drop point. The
// owners write and read the payload themselves, checking its bounds.
#include <QByteArray>

#include "platform/WinTypes.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QObject;

inline constexpr char kDragItemMimeType[] = "application/x-trellane-dragitem";

// A new data object carrying payload under the private type (the caller or the
// QDrag it is given to owns it).
QMimeData* CreateDragItemMimeData(const QByteArray& payload);
// Puts payload into an existing data object under the private type.
void SetDragItemPayload(QMimeData* data, const QByteArray& payload);

// The drop acceptance shared by the record list and the grid body.
class IDropTargetShare
{
public:
    // Whether the data carries the private type.
    static bool Accepts(const QMimeData* data);
    // Accepts the proposed action for the private type, ignores anything else.
    static bool DragEnter(QDragEnterEvent* event);
    static bool DragMove(QDragMoveEvent* event);
    // Sends UM_DROP_ITEM(&payload, column) to target when the drop carries a
    // non-empty private payload; answers whether it did. The event is accepted
    // when it was sent, ignored otherwise.
    static bool Drop(QDropEvent* event, QObject* target, int column);
};
