#pragma once
// The look of the program's popup menus. An item text may carry the key that
// runs its command after a tab ("인쇄(&P)\tCtrl + P"); the style draws those
// keys in one column at the popup's right edge, each right-aligned, with a
// clear gap after the widest label, whatever the application style would do
// with the column on its own.
#include <QProxyStyle>

class QMenu;

class CMenuStyle : public QProxyStyle
{
public:
    // Blank space between the widest label and the shortcut column, and
    // between the column and the popup's right edge.
    static constexpr int kShortcutGap = 24;
    static constexpr int kRightPadding = 12;

    // The one instance, owned by the application.
    static CMenuStyle* Instance();
    // Gives menu (and its submenus, now and when they are added later by
    // CreateTableMenu) this look.
    static void Apply(QMenu* menu);

    // Where the shortcut of an item drawn in itemRect ends up: the rectangle
    // the text is right-aligned in.
    static QRect ShortcutRect(const QRect& itemRect);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;

private:
    explicit CMenuStyle(QStyle* base);
};
