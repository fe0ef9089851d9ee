#include "ui/MenuStyle.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

bool HasShortcut(const QStyleOptionMenuItem* item)
{
    return item->text.contains(u'\t') && item->menuItemType != QStyleOptionMenuItem::Separator;
}

} // namespace

CMenuStyle::CMenuStyle(QStyle* base)
    : QProxyStyle(base)
{
}

CMenuStyle* CMenuStyle::Instance()
{
    static QPointer<CMenuStyle> instance;
    if (!instance) {
        // A copy of the application's own style underneath, so the popups
        // look like the rest of the program.
        instance = new CMenuStyle(QStyleFactory::create(QApplication::style()->name()));
        // Styles must not outlive the application that draws with them.
        instance->setParent(qApp);
    }
    return instance;
}

void CMenuStyle::Apply(QMenu* menu)
{
    if (!menu)
        return;
    menu->setStyle(Instance());
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            Apply(sub);
}

QRect CMenuStyle::ShortcutRect(const QRect& itemRect)
{
    return itemRect.adjusted(0, 0, -kRightPadding, 0);
}

void CMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item || !HasShortcut(item)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The base draws the item with its label alone; the key goes into the
    // column here, so every key of the popup ends at the same right edge.
    const int tab = int(item->text.indexOf(u'\t'));
    QStyleOptionMenuItem label(*item);
    label.text = item->text.left(tab);
    QProxyStyle::drawControl(element, &label, painter, widget);

    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    const QPalette::ColorRole role = selected && enabled ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(item->font);
    proxy()->drawItemText(painter, ShortcutRect(item->rect),
                          int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip),
                          item->palette, enabled, item->text.mid(tab + 1), role);
    painter->restore();
}

QSize CMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item && HasShortcut(item)) {
        // The base counts the label and the column; the gap between them
        // comes on top.
        result.rwidth() += kShortcutGap;
    }
    return result;
}
