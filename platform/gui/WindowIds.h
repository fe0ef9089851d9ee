#pragma once
// A host's table of window ids for the component layer: a control names
// windows only by these ids. Ids count from 1 and are never reused; 0 means
// none; the id of a widget that has been destroyed gives nullptr.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "platform/Component.h"

class CWindowIds
{
public:
    // The widget's id, made on first use; 0 for nullptr.
    WindowId IdOf(QWidget* widget);
    QWidget* WidgetOf(WindowId id) const;

private:
    quint32 m_next = 1;
    QHash<quint32, QPointer<QWidget>> m_widgets;
    QHash<const QWidget*, quint32> m_ids;
};
