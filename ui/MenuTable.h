#pragma once
// The program's popup menus, by menu resource number and popup position, as
// resources/menus.txt lists them (compiled into the program). A menu is built
// fresh for every use, so its owner may grey or remove items freely.
#include <QList>
#include <QString>

#include "platform/WinTypes.h"

class QAction;
class QMenu;
class QWidget;

struct MenuTableItem
{
    UINT command = 0; // 0: a separator, or the nested popup below
    QString text;
    // A nested popup (one level): its title is text, these its items.
    bool nested = false;
    QList<MenuTableItem> items;
};

// The items of one popup in menu order; empty when the table has none.
QList<MenuTableItem> MenuTableItems(int menu, int popup);
// The popups of a menu that have items, by position.
QList<int> MenuTablePopups(int menu);
// The popup's title, or "".
QString MenuTableTitle(int menu, int popup);

// A new menu with the popup's items, each action's data() its command id,
// keys after a tab in the shortcut column (CMenuStyle), a nested popup as a
// submenu; null when the table has no such popup. parent owns it.
QMenu* CreateTableMenu(int menu, int popup, QWidget* parent);
// The action of a command in a menu made by CreateTableMenu (its submenus
// included), or null.
QAction* FindMenuCommand(const QMenu* menu, UINT command);
// Routes the menu's commands to owner: a chosen item posts WM_COMMAND with
// its command id to owner (if it still exists) once the menu has closed, and
// the menu deletes itself when it hides.
void RouteMenuCommands(QMenu* menu, QWidget* owner);
// The command id an action of such a menu carries (0 for a separator).
UINT MenuActionCommand(const QAction* action);
