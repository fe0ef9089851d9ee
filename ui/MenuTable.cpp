/*
 * Parses the compiled-in menu table once, on first use, into a hash keyed by (menu, popup) number
 * pairs, and every query reads that one copy. CreateTableMenu turns an entry into a fresh QMenu
 * tree, styling each level with CMenuStyle and storing each command id in the action's data.
 * FindMenuCommand and MenuActionCommand read those ids back. RouteMenuCommands ties a shown menu
 * to its owner: a chosen command is posted as WM_COMMAND, and the menu deletes itself when it
 * hides.
 */
#include "ui/MenuTable.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>

#include "platform/Ids.h"
#include "platform/Message.h"

#include <algorithm>

#include "ui/MenuStyle.h"

extern const char kMenuTableData[];

namespace {

// One table entry. Its title comes from a line with an empty command field, where a later such
// line replaces an earlier one, and its items keep file order.
struct Popup
{
    QString title;
    QList<MenuTableItem> items;
};

using Key = QPair<int, int>;

// Lines "menu TAB popup TAB command TAB text"; comments start with '#'. The
// text is the rest of the line, so a tab inside it (before a shortcut) stays.
// Malformed lines are skipped: the table is ours and checked by tests.
const QHash<Key, Popup>& Table()
{
    static const QHash<Key, Popup> table = [] {
        QHash<Key, Popup> t;
        const QString all = QString::fromUtf8(kMenuTableData);
        for (QStringView line : QStringView(all).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QList<QStringView> fields = line.split(u'\t');
            if (fields.size() < 3)
                continue;
            bool menuOk = false;
            bool popupOk = false;
            const int menu = fields[0].toInt(&menuOk);
            const int popup = fields[1].toInt(&popupOk);
            if (!menuOk || !popupOk)
                continue;
            // The text starts after the first three fields and their three tabs, so its own tabs
            // survive the split. In "3\t0\t100\tPrint\tCtrl+P" it starts at 1 + 1 + 3 + 3 = 8 and
            // reads "Print\tCtrl+P". A line of exactly three fields gets an empty text.
            const QString text = fields.size() > 3
                ? line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3).toString()
                : QString();
            // Indexing creates the entry even when the line adds nothing (a dropped nested item, a
            // bad id), so an entry can exist with no items. MenuTablePopups and CreateTableMenu
            // both pass over such entries.
            Popup& entry = t[Key(menu, popup)];
            QStringView command = fields[2];
            if (command == u">") {
                MenuTableItem nested;
                nested.text = text;
                nested.nested = true;
                entry.items.append(nested);
                continue;
            }
            QList<MenuTableItem>* items = &entry.items;
            // Once a separator or command follows a nested popup, it ends that popup: later '>'
            // lines find no nested popup last and are dropped.
            if (command.startsWith(u'>')) {
                // An item of the nested popup opened last.
                if (entry.items.isEmpty() || !entry.items.last().nested)
                    continue;
                items = &entry.items.last().items;
                command = command.mid(1);
            }
            if (command.isEmpty()) {
                entry.title = text;
            } else if (command == u"-") {
                items->append(MenuTableItem{});
            } else {
                bool ok = false;
                const UINT id = command.toUInt(&ok);
                // Zero and non-numbers are skipped, since a command of 0 marks a separator or
                // nested popup.
                if (ok && id != 0) {
                    MenuTableItem item;
                    item.command = id;
                    item.text = text;
                    items->append(item);
                }
            }
        }
        return t;
    }();
    return table;
}

// Each level of the recursion styles its own menu. Each nested item becomes a submenu owned by its
// parent menu, so deleting the top menu deletes the whole tree.
void AddTableItems(QMenu* menu, const QList<MenuTableItem>& items)
{
    CMenuStyle::Apply(menu);
    for (const MenuTableItem& item : items) {
        if (item.nested) {
            auto* sub = new QMenu(item.text, menu);
            AddTableItems(sub, item.items);
            menu->addMenu(sub);
        } else if (item.command == 0) {
            menu->addSeparator();
        } else {
            menu->addAction(item.text)->setData(item.command);
        }
    }
}

} // namespace

QList<MenuTableItem> MenuTableItems(int menu, int popup)
{
    return Table().value(Key(menu, popup)).items;
}

QList<int> MenuTablePopups(int menu)
{
    QList<int> popups;
    for (auto it = Table().constBegin(); it != Table().constEnd(); ++it)
        if (it.key().first == menu && !it->items.isEmpty())
            popups.append(it.key().second);
    std::sort(popups.begin(), popups.end());
    return popups;
}

QString MenuTableTitle(int menu, int popup)
{
    return Table().value(Key(menu, popup)).title;
}

QMenu* CreateTableMenu(int menu, int popup, QWidget* parent)
{
    const auto it = Table().constFind(Key(menu, popup));
    if (it == Table().constEnd() || it->items.isEmpty())
        return nullptr;
    auto* result = new QMenu(it->title, parent);
    AddTableItems(result, it->items);
    return result;
}

QAction* FindMenuCommand(const QMenu* menu, UINT command)
{
    if (!menu || command == 0)
        return nullptr;
    // Searches depth first in menu order, and the first action carrying the id wins.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuCommand(sub, command))
                return found;
        } else if (MenuActionCommand(action) == command) {
            return action;
        }
    }
    return nullptr;
}

UINT MenuActionCommand(const QAction* action)
{
    // Submenu and separator actions carry no command. An action whose data is not a number also
    // yields 0 through toUInt.
    if (!action || action->isSeparator() || action->menu())
        return 0;
    return action->data().toUInt();
}

void RouteMenuCommands(QMenu* menu, QWidget* owner)
{
    if (!menu)
        return;
    // Tracks the owner, so that a command chosen after the owner is destroyed posts to a null
    // target.
    const QPointer<QWidget> target = owner;
    // A submenu's choice reaches its parent menu's triggered signal too.
    QObject::connect(menu, &QMenu::triggered, menu, [target](QAction* action) {
        const UINT command = MenuActionCommand(action);
        if (command != 0)
            PostMessage(target.data(), WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    });
    // The delete is deferred to the event loop, so the menu still exists for the signals it emits
    // while closing.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
}
