// The result list and its header: the order of results, the columns' widths
// and their stored text, birthdays, menus, messages and pixels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <clocale>

#include "data/AddressBook.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "support/TestSupport.h"
#include "ui/CommonEditCtrl.h"
#include "ui/FakeDocServices.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "ui/UiTestSupport.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"
#include "views/planning/ResultListUtil.h"
#include "views/planning/UnitfySearchListCtrl.h"

using namespace uitest;

namespace {

// Builds one result row around a new record of the given kind. Field 0 gets the text only when the
// record has a string there; otherwise the text lives only on the item. Every record gets the date
// as its create time, and tasks and schedules also get it in their own date field.
CItemData* Result(int dataType, const QString& text, const COleDateTime& date, bool attached = false)
{
    CBaseData* record = CTrellaneDoc::CreateDataCopy(dataType);
    if (QString* field = record->GetString(0))
        *field = text;
    record->SetCreateTime(date);
    // Only primary tasks and schedules get the date copied into their own field; every other kind
    // keeps just the create time.
    if (auto* task = dynamic_cast<CPrimaryTask*>(record))
        task->TaskDate = date;
    if (auto* s = dynamic_cast<CSchedule*>(record))
        s->StartTime = date;
    auto* item = new CItemData(text, record, TRUE);
    item->Attached = attached;
    return item;
}

// A primary task at midnight on the given day of March 2025, so Task("x", 4) is dated 4 March.
CItemData* Task(const QString& text, int day)
{
    return Result(DT_PRIMARYTASK, text, COleDateTime(2025, 3, day, 0, 0, 0));
}

// The list in a window that records what the list reports.
struct ListWindow
{
    // The default mode is search. The owner is 620 by 320 and the list sits 10 pixels in at 600 by
    // 300. Showing the window and pumping events lets the header and column sizes settle before a
    // test measures them.
    explicit ListWindow(int mode = CUnitfySearchListCtrl::kSearchMode)
    {
        owner.resize(620, 320);
        list = new CUnitfySearchListCtrl(&owner);
        list->SetMode(mode);
        list->setGeometry(10, 10, 600, 300);
        owner.show();
        QCoreApplication::processEvents();
    }
    // Reads every row's text in one column, top to bottom, so one comparison checks both the order
    // and the text.
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < list->GetRowCount(); ++row)
            texts << list->CellText(row, column);
        return texts;
    }
    // Returns a point 5 pixels below the row's top edge. The default x of 200 lands inside a cell,
    // and a small x such as 16 lands in the left margin.
    QPoint RowPoint(int row, int x = 200) const
    {
        return QPoint(x, list->rowViewportPosition(row) + 5);
    }
    CRecordingWidget owner;
    CUnitfySearchListCtrl* list;
};

// Separators are listed as 0 so that the expected lists show where they fall. With enabledOnly,
// disabled commands are dropped but separators are still kept.
QList<UINT> MenuCommands(QMenu* menu, bool enabledOnly = false)
{
    QList<UINT> ids;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            ids << 0;
        else if (!enabledOnly || a->isEnabled())
            ids << MenuActionCommand(a);
    }
    return ids;
}

} // namespace

// Runs the same four rows twice. Pass 0 keeps the flag that SetSortColumn(1) leaves. Pass 1 clicks
// the header once at x = 200 inside column 1, which flips the flag to 1, and the expected text and
// date lists are then reversed.
TEST(ResultList, SortRuleOrdersEachKindByItsKeys)
{
    for (int flag : {0, 1}) {
        std::vector<std::unique_ptr<CItemData>> results;
        results.emplace_back(Task(QStringLiteral("b"), 1));
        results.emplace_back(Task(QStringLiteral("A"), 2));
        results.emplace_back(Task(QString(), 3));
        results.emplace_back(Task(QStringLiteral("a"), 4));
        ListWindow w;
        // The sort column is set before any rows are inserted, so InsertSortedResults places them
        // by it straight away.
        w.list->SetSortColumn(1);
        if (flag)
            QTest::mouseClick(w.list->Header()->viewport(), Qt::LeftButton, {}, QPoint(200, 5));
        ASSERT_EQ(w.list->GetSortFlag(1), flag);
        w.list->InsertSortedResults(std::move(results));
        // With flag 0 the empty text comes first, then b, a, A, from the highest key to the
        // lowest. The dates follow their rows: the empty text is on the 3rd, b on the 1st, a on
        // the 4th and A on the 2nd.
        QStringList expected{QString(), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("A")};
        QStringList dates{QStringLiteral("2025년 03월 03일"), QStringLiteral("2025년 03월 01일"),
                          QStringLiteral("2025년 03월 04일"), QStringLiteral("2025년 03월 02일")};
        if (flag) {
            std::reverse(expected.begin(), expected.end());
            std::reverse(dates.begin(), dates.end());
        }
        EXPECT_EQ(w.Column(1), expected) << flag;
        EXPECT_EQ(w.Column(2), dates) << flag;
    }

    // Column 2: the date text first, ties by the text as it stands.
    const COleDateTime day(2025, 3, 4, 0, 0, 0);
    // Both tasks are on the 4th. On column 1 "b" sorts below " c", so the leading blank does not
    // count there. On column 2 the equal dates fall back to the raw text, where the blank sorts
    // first, so a comes out greater.
    std::unique_ptr<CItemData> a(Task(QStringLiteral("b"), 4)), b(Task(QStringLiteral(" c"), 4));
    EXPECT_GT(CompareResults(a.get(), b.get(), 2), 0);
    EXPECT_LT(CompareResults(a.get(), b.get(), 1), 0);
}

TEST(ResultList, TheDateColumnSortsByDayNotByText)
{
    auto task = [](const QString& text, const COleDateTime& day) {
        return Result(DT_PRIMARYTASK, text, day);
    };
    // A date with invalid status stands for a record that has no date at all.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    std::vector<std::unique_ptr<CItemData>> results;
    results.emplace_back(task(QStringLiteral("b"), COleDateTime(2025, 1, 15, 0, 0, 0)));
    results.emplace_back(task(QStringLiteral("none"), invalid));
    results.emplace_back(task(QStringLiteral("c"), COleDateTime(2024, 12, 31, 0, 0, 0)));
    results.emplace_back(task(QStringLiteral("a"), COleDateTime(2025, 2, 1, 0, 0, 0)));
    results.emplace_back(task(QStringLiteral("a2"), COleDateTime(2025, 2, 1, 18, 0, 0))); // same day: by text
    ListWindow w;
    // No header click is made, so flag 0 applies. Same-day a2 and a are ordered by their text with
    // the higher one first, and both come before the 15 January and 31 December rows.
    w.list->SetSortColumn(2);
    w.list->InsertSortedResults(std::move(results));
    // Flag 0 shows later days first; no date counts as the greatest key.
    EXPECT_EQ(w.Column(1), (QStringList{"none", "a2", "a", "b", "c"}));
}

TEST(ResultList, KindsShowFromPrimaryTaskToGoogleSchedule)
{
    // The kinds are listed out of order on purpose. Every row has the same text and date, so only
    // the kind rank can produce the order in column 0.
    const int kinds[] = {DT_GOAL, DT_PLOG, DT_GOOGLESCHEDULE, DT_MISSION, DT_SCHEDULE,
                         DT_MAINTASK, DT_PRIMARYTASK, DT_WEEKLYVELLICOR};
    std::vector<std::unique_ptr<CItemData>> results;
    for (int kind : kinds)
        results.emplace_back(Result(kind, QStringLiteral("x"), COleDateTime(2025, 3, 4, 0, 0, 0)));
    ListWindow w;
    w.list->InsertSortedResults(std::move(results));
    EXPECT_EQ(w.Column(0), (QStringList{"우선업무", "예정일정", "기록사항", "Weekly Vellicor", "주요업무",
                                        "목표설정", "사명서", "구글 일정"}));

    // Bad payloads: none, one without a record, an unknown kind.
    EXPECT_EQ(w.list->InsertResult(nullptr), -1);
    EXPECT_EQ(w.list->InsertResult(new CItemData(QStringLiteral("t"), nullptr)), 0);
    EXPECT_EQ(w.list->CellText(0, 1), QString());
    EXPECT_EQ(w.list->TipText(0, 1), QString());
    // A kind value with no entry gets an empty name rather than a placeholder.
    EXPECT_EQ(CUnitfySearchListCtrl::KindName(5070), QString());
    w.list->DeleteRow(0);
    // Nine rows less the deleted one leaves the eight kind rows.
    EXPECT_EQ(w.list->GetRowCount(), 8);
    w.list->ClearRows();
    EXPECT_EQ(w.list->GetRowCount(), 0);
}

TEST(ResultList, ColumnWidthsAndTheirStoredText)
{
    // Each case gives the list width, the current column widths, the stored share text and the
    // expected result. The cases show these rules. Shares are fractions of the width and are
    // truncated, so 0.333333 of 600 gives 199. The column after the last share takes what is left,
    // 600 - 199 - 150 = 251. Columns beyond that one keep their current widths (77, 88). A share
    // that does not parse, or a width too small to split, gives 50.
    struct Case
    {
        int width;
        QList<int> current;
        QString stored;
        QList<int> expected;
    } cases[] = {
        {600, {10, 10, 10}, QString(), {199, 199, 202}},
        {600, {10, 10, 77, 88}, QStringLiteral("0.50f;"), {300, 300, 77, 88}},
        {100, {10, 10, 10}, QString(), {50, 50, 50}},
        {600, {10, 10, 10}, QStringLiteral("abc;;x;"), {50, 50, 500}},
        {600, {10, 10, 10}, QStringLiteral("0.333333f;0.25;"), {199, 150, 251}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeColumnWidths(c.width, c.current, c.stored), c.expected) << c.stored.toStdString();
    // Even shares for n columns are written with six decimals, each followed by an f and a
    // semicolon.
    EXPECT_EQ(EvenColumnShares(2), QStringLiteral("0.500000f;0.500000f;"));

    // Saved in the C locale whatever the user's numbers look like.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CFakeDocServices doc;
    // Three address fields give three columns. The stored text then holds shares for the first two
    // only, each a quarter of the client width.
    doc.values.insert(QStringLiteral("AddressSelectFieldList"), QStringLiteral("0;1;2;"));
    ListWindow w(CUnitfySearchListCtrl::kAddressMode);
    const int client = w.list->viewport()->width();
    w.list->setColumnWidth(0, client / 4);
    w.list->setColumnWidth(1, client / 4);
    w.list->SaveColumnWidths(QStringLiteral("AddressSelectFieldWidth"));
    EXPECT_EQ(doc.values.value(QStringLiteral("AddressSelectFieldWidth")), QStringLiteral("0.25f;0.25f;"));
    std::setlocale(LC_NUMERIC, old.c_str());
    // The last column's share is never written: 150/600 and 150/600 make two entries for three
    // widths. A total of 20 is too small and yields no text at all.
    EXPECT_EQ(FormatColumnWidths({150, 150, 300}, 600), QStringLiteral("0.25f;0.25f;"));
    EXPECT_EQ(FormatColumnWidths({150, 150, 300}, 20), QString());
    // Shrinking the list to 22 pixels likewise makes SaveColumnWidths write nothing. The written
    // log is cleared first, so any write would show up.
    w.list->resize(22, 300);
    doc.written.clear();
    w.list->SaveColumnWidths(QStringLiteral("AddressSelectFieldWidth"));
    EXPECT_TRUE(doc.written.isEmpty());
}

TEST(ResultList, BirthdayText)
{
    // Each case gives the year, month, day, solar flag, language and expected text. With one
    // language the text reads year, month, day with Korean unit words. With the other it reads
    // month-year-day joined by dashes, and the year is dropped when it is empty. A solar flag of 0
    // puts "(-)" in front, and all-empty parts give empty text.
    struct Case
    {
        const char *year, *month, *day;
        int solar;
        WORD language;
        const char* expected;
    } cases[] = {
        {"1990", "5", "3", 1, 1042, "1990년 5월 3일"},
        {"", "5", "3", 0, 1042, "(-) 5월 3일"},
        {"", "", "", 0, 1042, ""},
        {"1990", "5", "3", 1, 1033, "5-1990-3"},
        {"", "5", "3", 1, 1033, "5-3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatYearMonthDayText(QString::fromUtf8(c.year), QString::fromUtf8(c.month),
                                         QString::fromUtf8(c.day), c.solar, c.language),
                  QString::fromUtf8(c.expected));

    // An address card row: the birthday column and a text field, breaks and
    // tabs flattened; cards have no kind or date tip.
    CFakeDocServices doc;
    ListWindow w(CUnitfySearchListCtrl::kAddressMode);
    // The field list chooses the address columns: 0 shows the name, 15 the birthday and 20 the
    // memo, as the expectations below show.
    w.list->SetAddressFields({0, 15, 20});
    auto* card = new CAddressBook;
    // The tab in the name should show as four spaces, and the CRLF in the memo as a single space.
    card->Name = QStringLiteral("홍\t길동");
    card->BirthYear = QStringLiteral("1990");
    card->BirthMonth = QStringLiteral("5");
    card->BirthDay = QStringLiteral("3");
    card->Memo = QStringLiteral("a\r\nb");
    // The summary that the fake services hold for this card becomes the tip of the birthday column
    // only.
    doc.summaries.insert(card, QStringLiteral("요약"));
    w.list->InsertResult(new CItemData(card->Name, card, TRUE));
    EXPECT_EQ(w.Column(0), QStringList{QStringLiteral("홍    길동")});
    EXPECT_EQ(w.Column(1), QStringList{QStringLiteral("1990년 5월 3일")});
    EXPECT_EQ(w.Column(2), QStringList{QStringLiteral("a b")});
    EXPECT_EQ(w.list->TipText(0, 0), QString());
    EXPECT_EQ(w.list->TipText(0, 2), QString());
    EXPECT_EQ(w.list->TipText(0, 1), QStringLiteral("요약"));
}

TEST(ResultList, ContextMenus)
{
    ListWindow w;
    // Extended selection lets selectAll select both rows for the multi-row menu.
    w.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    w.list->InsertResult(Result(DT_MAINTASK, QStringLiteral("m"), COleDateTime(2025, 3, 4, 0, 0, 0)));
    w.list->InsertResult(Task(QStringLiteral("t"), 4));
    // Right-clicks at the point and returns the menu the list built for that click, or null when
    // it built none.
    auto rightClick = [&](const QPoint& p) {
        QTest::mouseClick(w.list->viewport(), Qt::RightButton, {}, p);
        return w.list->GetContextMenu();
    };
    // Search mode: no row, a task, a main task, two rows.
    const int below = w.list->rowViewportPosition(1) + 60;
    EXPECT_EQ(rightClick(QPoint(200, below)), nullptr);
    QMenu* menu = rightClick(w.RowPoint(0));
    ASSERT_NE(menu, nullptr);
    // The task row sorts above the main task. Its menu adds a separator and a third command, and
    // the main task's menu has only the first two commands.
    EXPECT_EQ(MenuCommands(menu), (QList<UINT>{32916, 32917, 0, 33019}));
    // Each menu is closed and events are pumped so the next right-click starts a new menu.
    menu->close();
    QCoreApplication::processEvents();
    menu = rightClick(w.RowPoint(1));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MenuCommands(menu), (QList<UINT>{32916, 32917}));
    menu->close();
    w.list->selectAll();
    menu = rightClick(w.RowPoint(0));
    ASSERT_NE(menu, nullptr);
    // With both rows selected the first command stays on the menu but is disabled.
    EXPECT_FALSE(FindMenuCommand(menu, 32916)->isEnabled());
    menu->close();
    QCoreApplication::processEvents();

    // Address mode: a row, empty space, the left margin.
    CFakeDocServices doc;
    ListWindow a(CUnitfySearchListCtrl::kAddressMode);
    a.list->InsertResult(new CItemData(QStringLiteral("c"), new CAddressBook, TRUE));
    QTest::mouseClick(a.list->viewport(), Qt::RightButton, {}, a.RowPoint(0));
    menu = a.list->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    // On an address card row the first address command is disabled, and the search-mode extra
    // command and separators are absent.
    EXPECT_FALSE(FindMenuCommand(menu, 32944)->isEnabled());
    EXPECT_EQ(FindMenuCommand(menu, 33019), nullptr);
    EXPECT_EQ(MenuCommands(menu).count(0), 0);
    menu->close();
    QCoreApplication::processEvents();
    QTest::mouseClick(a.list->viewport(), Qt::RightButton, {}, QPoint(200, 200));
    menu = a.list->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    // In empty space only the two address commands are enabled.
    EXPECT_EQ(MenuCommands(menu, true), (QList<UINT>{32944, 32949}));
    menu->close();
    QCoreApplication::processEvents();
    // A right-click at x = 16, in the left margin of row 0, gives no menu.
    QTest::mouseClick(a.list->viewport(), Qt::RightButton, {}, a.RowPoint(0, 16));
    EXPECT_EQ(a.list->GetContextMenu(), nullptr);
}

TEST(ResultList, ClicksReachTheOwner)
{
    ListWindow w;
    for (int i = 0; i < 5; ++i)
        w.list->InsertResult(Task(QString::number(i), 4));
    // Pumps events so the queued messages arrive, then counts how many focus-kill notices the
    // owner has received.
    auto kills = [&] {
        QCoreApplication::processEvents();
        return w.owner.Of(UM_EDIT_KILLFOCUS).size();
    };
    // A click 30 pixels into header column 2 makes it the sort column with flag 1 and also sends
    // one focus-kill notice.
    QTest::mouseClick(w.list->Header()->viewport(), Qt::LeftButton, {},
                      QPoint(w.list->columnViewportPosition(2) + 30, 5));
    EXPECT_EQ(kills(), 1);
    EXPECT_EQ(w.list->GetSortColumn(), 2);
    EXPECT_EQ(w.list->GetSortFlag(2), 1);
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.RowPoint(3));
    EXPECT_EQ(kills(), 2);
    // A right press and release in empty space below the rows still sends a focus-kill notice.
    QTest::mousePress(w.list->viewport(), Qt::RightButton, {}, QPoint(200, 250));
    QTest::mouseRelease(w.list->viewport(), Qt::RightButton, {}, QPoint(200, 250));
    EXPECT_EQ(kills(), 3);
    QTest::mouseDClick(w.list->viewport(), Qt::LeftButton, {}, w.RowPoint(3));
    QCoreApplication::processEvents();
    // The sort message carries the column as wParam. The click messages carry the row. The click
    // list is only checked to be non-empty because the double click can add clicks of its own.
    ASSERT_EQ(w.owner.Of(UM_LIST_SORT).size(), 1);
    EXPECT_EQ(w.owner.Of(UM_LIST_SORT)[0].wParam, 2u);
    ASSERT_FALSE(w.owner.Of(UM_LIST_CLICK).isEmpty());
    EXPECT_EQ(w.owner.Of(UM_LIST_CLICK)[0].wParam, 3u);
    ASSERT_EQ(w.owner.Of(UM_LIST_DBLCLK).size(), 1);
    EXPECT_EQ(w.owner.Of(UM_LIST_DBLCLK)[0].wParam, 3u);
}

TEST(ResultList, EditableHeaderTitle)
{
    // The list sits in an owner inside a top-level window. ShowActive makes the window active so
    // the edit can take key presses.
    QWidget window;
    CRecordingWidget owner(&window);
    auto* list = new CUnitfySearchListCtrl(&owner);
    owner.setGeometry(0, 0, 600, 300);
    list->setGeometry(0, 0, 600, 300);
    CUnifySearchHeaderCtrl* header = list->Header();
    header->SetEditable(TRUE);
    // Columns are sized before the window is shown, so section 2's position is known when the test
    // builds its rectangle.
    list->SizeColumns();
    ASSERT_TRUE(ShowActive(&window));
    const QRect item(header->sectionViewportPosition(2), 0, header->sectionSize(2), header->height());
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, item.center());
    CCommonEditCtrl* edit = header->GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    // The edit covers the section inset by 2 pixels on every side and starts with the column's
    // string-table title.
    EXPECT_EQ(edit->geometry(), item.adjusted(2, 2, -2, -2));
    EXPECT_EQ(edit->text(), StringTableText(IDS_10208));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.Of(UM_EDIT_RETURN).size(), 1);
    // The Return notice goes to the owner. Its wParam points at an int holding the column, 2, and
    // it carries the typed text.
    EXPECT_EQ(*reinterpret_cast<const int*>(owner.Of(UM_EDIT_RETURN)[0].wParam), 2);
    EXPECT_EQ(owner.Of(UM_EDIT_RETURN)[0].text, QStringLiteral("x"));

    // A second right-click on the same section keeps the edit open. A right-click at (5, 5), in
    // column 0, hides it.
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, item.center());
    EXPECT_TRUE(edit->isVisible());
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(edit->isVisible());
}

TEST(ResultList, Pixels)
{
    // The probe atlas skin lets drawn pictures be matched pixel for pixel against the atlas.
    ScopedSkin skin(ProbeAtlas());
    ListWindow w;
    w.list->InsertResult(Result(DT_SCHEDULE, QStringLiteral("일정"), COleDateTime(2025, 3, 4, 9, 0, 0), true));
    w.list->InsertResult(Task(QStringLiteral("업무"), 4));
    w.list->selectRow(0);
    QCoreApplication::processEvents();
    const QImage rows = w.list->viewport()->grab().toImage();
    // Selected row 0 is filled with this colour at x = 300, 3 pixels below the row's top.
    EXPECT_EQ(QColor(rows.pixel(300, w.list->rowViewportPosition(0) + 3)), QColor(249, 230, 163));
    // The clip's first column, 19 pixels left of column 1's right edge.
    const int right = w.list->columnViewportPosition(1) + w.list->columnWidth(1);
    const QRect clip = CUnitfySearchListCtrl::kClipCell;
    // The 16-pixel clip picture is centred vertically in row 1. The pixel 8 pixels into it must
    // equal the atlas pixel 8 pixels into the clip cell.
    const int top = w.list->rowViewportPosition(1) + (w.list->rowHeight(1) - 16) / 2;
    EXPECT_EQ(rows.pixel(right - 19 + 8, top + 8), ProbeAtlas().Pixel(clip.x() + 8, clip.y() + 8));

    CUnifySearchHeaderCtrl* header = w.list->Header();
    const QImage head = header->viewport()->grab().toImage();
    EXPECT_EQ(QColor(head.pixel(5, 5)), QColor(225, 217, 209));
    // Scans the first 120 header columns for any pixel whose red is below 190 and whose channels
    // fall from red to green to blue.
    bool textColour = false;
    for (int x = 0; x < 120 && !textColour; ++x)
        for (int y = 0; y < head.height() && !textColour; ++y)
        {
            const QColor c(head.pixel(x, y));
            // Thin anti-aliased strokes: the darkest pixels carry the hue.
            textColour = c.red() < 190 && c.red() > c.green() && c.green() > c.blue();
        }
    EXPECT_TRUE(textColour);

    // A column without a title (the carry-over list's column 0) shows the
    // picture centred.
    QTableView other;
    // A plain table with a two-column model gets a replaced header. SetListCtrl links the header
    // to that table, and the height is fixed at 22.
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({QString(), QStringLiteral("내용")});
    auto* otherHeader = new CUnifySearchHeaderCtrl(&other);
    other.setModel(&model);
    other.setHorizontalHeader(otherHeader);
    otherHeader->SetListCtrl(&other);
    otherHeader->SetFixedHeight(22);
    other.setColumnWidth(0, 40);
    other.resize(300, 120);
    other.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(otherHeader->height(), 22);
    const QImage otherHead = otherHeader->viewport()->grab().toImage();
    const QRect cell = CUnifySearchHeaderCtrl::kEmptyTitleCell;
    // With column 0 40 pixels wide and the header 22 high, the picture is expected centred at ((40
    // - w) / 2, (22 - h) / 2). The pixel 6 by 7 inside it is compared with the atlas.
    const int x = (40 - cell.width()) / 2;
    const int y = (22 - cell.height()) / 2;
    EXPECT_EQ(otherHead.pixel(x + 6, y + 7), ProbeAtlas().Pixel(cell.x() + 6, cell.y() + 7));

    CFakeDocServices doc;
    ListWindow a(CUnitfySearchListCtrl::kAddressMode);
    auto* card = new CAddressBook;
    card->Name = QStringLiteral("홍길동");
    card->Email = QStringLiteral("hong@example.com");
    a.list->InsertResult(new CItemData(card->Name, card, TRUE));
    // The probe skin is swapped for the real one and both lists are repainted, so the saved shots
    // show the real pictures.
    ScopedSkin real(RealAtlas());
    w.list->update();
    a.list->update();
    testsupport::SaveShot(&w.owner, QStringLiteral("result_list_search"));
    testsupport::SaveShot(&a.owner, QStringLiteral("result_list_address"));
    testsupport::SaveShot(&other, QStringLiteral("result_list_empty_title_header"));
}
