// The popup-menu table: flat popups and the one-level nested popup.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "ui/MenuTable.h"
#include "ui/UiTestSupport.h"

namespace {

// "id" per command, "-" per separator, "[title: ...]" per nested popup.
QStringList Shape(const QList<MenuTableItem>& items)
{
    // Each command prints as its number and a zero command as "-". A nested item prints as its
    // text followed by its children's shape in brackets, so one recursive call covers the one
    // level of nesting.
    QStringList out;
    for (const MenuTableItem& item : items) {
        if (item.nested)
            out << QStringLiteral("[%1: %2]").arg(item.text, Shape(item.items).join(u' '));
        else
            out << (item.command ? QString::number(item.command) : QStringLiteral("-"));
    }
    return out;
}

// Every popup is read from table 156. Each case pairs a popup index with the flattened shape
// expected for it, and a zero command marks a separator.
TEST(MenuTable, FlatPopupsReadAsBefore)
{
    const struct {
        int popup;
        const char* shape;
    } cases[] = {{3, "32881 32831 32878 32833 32891 32884"},
                 {4, "32888 32889 32890"},
                 {5, "32886 32887 32852 - 33015 33016 33017"},
                 {6, "32862 32867 32868"},
                 {7, "32872 32873 32874 - 33009 33010 33011 - 33024"},
                 {1, "32816 32817 32818 - 33002 33001 33003 - 32819"}};
    for (const auto& c : cases)
        EXPECT_EQ(Shape(MenuTableItems(156, c.popup)).join(u' '), QString::fromLatin1(c.shape)) << c.popup;
    // Besides its items, popup 1 also carries a title string.
    EXPECT_EQ(MenuTableTitle(156, 1), QStringLiteral("업무"));
}

TEST(MenuTable, NestedPopupBecomesASubmenuWhoseCommandsAreRouted)
{
    EXPECT_EQ(Shape(MenuTableItems(156, 16)).join(u' '),
              QStringLiteral("33054 [진행상태 변경 및 목록 삭제 후 앞으로 가져오지 않음: 33055 33056 33057 33058 "
                             "33059 33060 33061]"));
    // Index 1 is the nested entry. Its third child keeps its own text apart from its command
    // number.
    EXPECT_EQ(MenuTableItems(156, 16)[1].items[2].text, QStringLiteral("위임 예정"));
    uitest::CRecordingWidget owner;
    QMenu* menu = CreateTableMenu(156, 16, &owner);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    QMenu* sub = menu->actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    // The entry that opens the submenu carries command 0, so it never routes a command itself.
    EXPECT_EQ(MenuActionCommand(menu->actions()[1]), 0u);
    // Command 33058 lives in the submenu, so this lookup finds it even though the search starts
    // from the top menu.
    QAction* delegated = FindMenuCommand(menu, 33058);
    ASSERT_NE(delegated, nullptr);
    EXPECT_EQ(delegated->text(), QStringLiteral("위임 완료"));
    // Routing is attached before the trigger; without it the owner would record no WM_COMMAND.
    RouteMenuCommands(menu, &owner);
    delegated->trigger();
    menu->close();
    // Any posted command is delivered before the owner's records are counted.
    QCoreApplication::processEvents();
    const auto commands = owner.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1);
    // The command id travels in the low word of wParam.
    EXPECT_EQ(UINT(LOWORD(commands[0].wParam)), 33058u);
}

} // namespace
