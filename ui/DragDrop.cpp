/*
 * Wraps the private payload in QMimeData for outgoing drags and gives the record list and grid
 * body one acceptance test for enter, move and drop, handing accepted drops to the owner by a
 * synchronous message.
 */
#include "ui/DragDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "platform/Ids.h"
#include "platform/Message.h"

QMimeData* CreateDragItemMimeData(const QByteArray& payload)
{
    auto* data = new QMimeData;
    SetDragItemPayload(data, payload);
    return data;
}

void SetDragItemPayload(QMimeData* data, const QByteArray& payload)
{
    if (data)
        data->setData(QLatin1String(kDragItemMimeType), payload);
}

bool IDropTargetShare::Accepts(const QMimeData* data)
{
    return data && data->hasFormat(QLatin1String(kDragItemMimeType));
}

bool IDropTargetShare::DragEnter(QDragEnterEvent* event)
{
    if (!event)
        return false;
    if (!Accepts(event->mimeData())) {
        // Ignoring the enter refuses the whole drag, so Qt sends this widget no move or drop for
        // it.
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

bool IDropTargetShare::DragMove(QDragMoveEvent* event)
{
    if (!event)
        return false;
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

bool IDropTargetShare::Drop(QDropEvent* event, QObject* target, int column)
{
    if (!event)
        return false;
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return false;
    }
    // The bytes live in this local, so the pointer sent below stays valid for the whole
    // SendMessage call.
    const QByteArray payload = event->mimeData()->data(QLatin1String(kDragItemMimeType));
    // An empty payload passes the enter test but is refused here.
    if (payload.isEmpty()) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    SendMessage(target, UM_DROP_ITEM, WPARAM(&payload), LPARAM(column));
    return true;
}
