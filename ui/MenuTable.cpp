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
            const QString text = fields.size() > 3
                ? line.mid(fields[0].size() + fields[1].size() + fields[2].size() + 3).toString()
                : QString();
            Popup& entry = t[Key(menu, popup)];
            const QStringView command = fields[2];
            if (command.isEmpty()) {
                entry.title = text;
            } else if (command == u"-") {
                entry.items.append(MenuTableItem{0, QString()});
            } else {
                bool ok = false;
                const UINT id = command.toUInt(&ok);
                if (ok && id != 0)
                    entry.items.append(MenuTableItem{id, text});
            }
        }
        return t;
    }();
    return table;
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
    CMenuStyle::Apply(result);
    for (const MenuTableItem& item : it->items) {
        if (item.command == 0) {
            result->addSeparator();
            continue;
        }
        QAction* action = result->addAction(item.text);
        action->setData(item.command);
    }
    return result;
}

QAction* FindMenuCommand(const QMenu* menu, UINT command)
{
    if (!menu || command == 0)
        return nullptr;
    for (QAction* action : menu->actions())
        if (MenuActionCommand(action) == command)
            return action;
    return nullptr;
}

UINT MenuActionCommand(const QAction* action)
{
    if (!action || action->isSeparator())
        return 0;
    return action->data().toUInt();
}

void RouteMenuCommands(QMenu* menu, QWidget* owner)
{
    if (!menu)
        return;
    const QPointer<QWidget> target = owner;
    QObject::connect(menu, &QMenu::triggered, menu, [target](QAction* action) {
        const UINT command = MenuActionCommand(action);
        if (command != 0)
            PostMessage(target.data(), WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
}
