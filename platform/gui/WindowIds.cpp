#include "platform/gui/WindowIds.h"

WindowId CWindowIds::IdOf(QWidget* widget)
{
    if (!widget)
        return WindowId{};
    const auto found = m_ids.constFind(widget);
    // A new widget at the address of a destroyed one gets a new id.
    if (found != m_ids.constEnd() && m_widgets.value(*found) == widget)
        return WindowId{*found};
    const quint32 id = m_next++;
    m_ids.insert(widget, id);
    m_widgets.insert(id, widget);
    return WindowId{id};
}

QWidget* CWindowIds::WidgetOf(WindowId id) const
{
    return m_widgets.value(id.value).data();
}
