// The record list: clicks, in-place editing, row deletion, sorting, context
// menus, tips and drops, driven by real input on a headless screen.
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FakeDocServices.h"
#include "UiTestSupport.h"
#include "data/MainTask.h"
#include "platform/gui/ColorUtil.h"
#include "support/TestSupport.h"
#include "ui/CommonListCtrl.h"
#include "ui/DragDrop.h"
#include "ui/EditListCtrl.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "ui/QDSortClass.h"
#include "ui/QDToolTipCtrl.h"

using namespace uitest;

namespace {

// The list's parent: records every message, keeps dropped payloads (valid
// only during the call) and can answer UM_DRAG_START as a view would.
class COwner : public CRecordingWidget
{
public:
    using CRecordingWidget::CRecordingWidget;

    // Each UM_DROP_ITEM payload is copied here in arrival order, so a test can still compare the
    // bytes after the drop call has returned.
    QList<QByteArray> drops;
    // This is optional. When it is unset, UM_DRAG_START is only recorded. When it is set, it runs
    // synchronously with the row in wParam and the column in lParam, before the message is
    // recorded.
    std::function<void(int row, int column)> onDragStart;

protected:
    // Two message kinds are inspected first, then every message is forwarded to the base class, so
    // Of() and messages still list it after a hook has run.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // wParam carries the address of a QByteArray; it is dereferenced and copied at once.
        if (msg == UM_DROP_ITEM)
            drops.append(*reinterpret_cast<const QByteArray*>(wParam));
        if (msg == UM_DRAG_START && onDragStart)
            onDragStart(int(wParam), int(lParam));
        return CRecordingWidget::OnMessage(msg, wParam, lParam);
    }
};

// One list filling its owner inside a window.
struct ListWindow
{
    // Without a host, the owner sits in this object's own window, which is then sized to `at`.
    // With a host, the owner is placed at `at` inside it, so two lists can share one window. The
    // list is created at the origin with the owner's size, so it fills the owner, and it gets
    // child id 1001. Each text becomes a row whose item has no record.
    explicit ListWindow(const QStringList& texts = {}, QWidget* host = nullptr, QRect at = QRect(0, 0, 320, 240))
    {
        QWidget* parent = host ? host : &window;
        owner = new COwner(parent);
        owner->setGeometry(at);
        list = new CCommonListCtrl;
        list->Create(CCommonListCtrl::WS_VISIBLE_STYLE, QRect(QPoint(0, 0), at.size()), owner, 1001);
        for (const QString& text : texts)
            list->AddRow(new CItemData(text, nullptr));
        // Only the private window is resized; a host window is sized by its creator.
        if (!host)
            window.resize(at.size());
    }

    // GetCellRect is in viewport coordinates, so with 25-pixel rows, row 1 spans y 25..49 and its
    // centre has y 37.
    QPoint RowPoint(int row) const { return list->GetCellRect(row, 0).center(); }
    // The point is 5 pixels above the viewport's bottom. With the few 25-pixel rows these tests
    // use, this falls below the last row, where a hit test finds no row.
    QPoint EmptyPoint() const { return QPoint(40, list->viewport()->height() - 5); }
    QWidget* Viewport() const { return list->viewport(); }

    // Declared first, so it is built before the constructor body runs and destroyed last. The
    // owner and list are its children (or the host's) and go with it.
    QWidget window;
    COwner* owner = nullptr;
    CCommonListCtrl* list = nullptr;
};

// The creation time is 09:00 on the given day, which is what the date sort and the item title
// read. The caller owns the result unless it hands it to a CItemData.
CMainTask* NewTask(const QString& content, int year = 2025, int month = 1, int day = 1)
{
    auto* task = new CMainTask;
    task->Content = content;
    task->SetCreateTime(COleDateTime(year, month, day, 9, 0, 0));
    return task;
}

// wParam and lParam are narrowed to int so expected pairs can be written as braces in case tables
// and compared with the defaulted ==.
struct ListSent
{
    int wParam;
    int lParam;
    bool operator==(const ListSent&) const = default;
};

// This keeps the arrival order of one message kind, so an expected list of one element also proves
// that exactly one message was sent.
QList<ListSent> SentOf(const COwner& owner, UINT msg)
{
    QList<ListSent> out;
    for (const auto& m : owner.Of(msg))
        out.append(ListSent{int(m.wParam), int(m.lParam)});
    return out;
}

// Google Test finds this through argument-dependent lookup in the same namespace, and prints a
// mismatched pair as "(wParam, lParam)".
void PrintTo(const ListSent& s, std::ostream* os)
{
    *os << "(" << s.wParam << ", " << s.lParam << ")";
}

} // namespace

TEST(CommonList, LayoutRowsSpanTheClientWithoutHeaderOrHorizontalBar)
{
    ListWindow w({"one", "two", "three"});
    ShowActive(&w.window);
    // Each row is 25 pixels high, so row 1 starts at y 25.
    EXPECT_EQ(w.list->GetRowHeight(), 25);
    EXPECT_EQ(w.list->GetCellRect(1, 0), QRect(0, 25, w.Viewport()->width(), 25));
    EXPECT_EQ(w.list->GetColumnWidth(), w.Viewport()->width());
    EXPECT_EQ(w.list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Only rows 0..2 exist, so row 3 has no cell. The list has a single column, so column 1 has no
    // cell either, and both give a null rect.
    EXPECT_TRUE(w.list->GetCellRect(3, 0).isNull());
    EXPECT_TRUE(w.list->GetCellRect(0, 1).isNull());
    // Index and SubIndex follow the row.
    EXPECT_EQ(w.list->GetItemData(2)->Index, 2);
    EXPECT_EQ(w.list->GetItemData(2)->SubIndex, 0);
    // AddRow marks the item as inserted; DeleteRow with kept data clears this again.
    EXPECT_TRUE(w.list->GetItemData(2)->IsInserted());

    // The column follows the client width when the vertical bar appears.
    for (int i = 0; i < 20; ++i)
        w.list->AddRow(new CItemData(QString::number(i), nullptr));
    // 23 rows of 25 pixels are far taller than the viewport. Processing events lets the layout
    // show the vertical bar before widths are compared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.list->verticalScrollBar()->isVisible());
    // The viewport loses the bar's width. The column must shrink to match, or a horizontal bar
    // would be needed.
    EXPECT_LT(w.Viewport()->width(), w.list->width() - 10);
    EXPECT_EQ(w.list->GetColumnWidth(), w.Viewport()->width());
}

TEST(CommonList, ClicksAndDoubleClicksReachTheParent)
{
    struct Case
    {
        const char* name;
        bool onRow;
        int row;
        bool doubleClick;
        UINT msg;
        ListSent sent;
    };
    // Empty space reports row -1. In both messages the lParam is 0.
    const Case cases[] = {
        {"click on empty space", false, -1, false, UM_LIST_CLICK, {-1, 0}},
        {"click on row 2", true, 2, false, UM_LIST_CLICK, {2, 0}},
        {"double click on row 1", true, 1, true, UM_LIST_DBLCLK, {1, 0}},
        {"double click on empty space", false, -1, true, UM_LIST_DBLCLK, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case keeps earlier clicks out of the recorded messages.
        ListWindow w({"r0", "r1", "r2", "r3"});
        ShowActive(&w.window);
        const QPoint at = c.onRow ? w.RowPoint(c.row) : w.EmptyPoint();
        if (c.doubleClick)
            QTest::mouseDClick(w.Viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(SentOf(*w.owner, c.msg), QList<ListSent>{c.sent});
        // GetClickedCell is only checked where a single click hit a row.
        if (!c.doubleClick && c.onRow) {
            // The -9 values show that the call really writes both outputs.
            int row = -9;
            int column = -9;
            w.list->GetClickedCell(&row, &column);
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, 0);
        }
    }
}

TEST(CommonList, RowsShowOneLineAndTheSelectionFill)
{
    ListWindow w({"a\r\nb", "a\tb", "plain"});
    ShowActive(&w.window);
    const QAbstractItemModel* model = w.list->model();
    // A CR LF pair is shown as one space, and a tab as four spaces, so every row stays one line.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("a b"));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("a    b"));
    EXPECT_EQ(w.list->GetItemData(0)->GetDisplayText(), QStringLiteral("a b"));

    // Row 1 spans y 25..49, so pixel row 37 is inside it and pixel row 62 is inside unselected row
    // 2.
    w.list->SelectRow(1);
    const QImage shot = w.Viewport()->grab().toImage();
    const int right = w.Viewport()->width() - 6;
    EXPECT_EQ(Rgb(shot.pixel(right, 37)), Rgb(qRgb(249, 230, 163))) << "selected row";
    EXPECT_EQ(Rgb(shot.pixel(1, 37)), Rgb(qRgb(255, 255, 255))) << "the fill leaves a 2-pixel rim";
    EXPECT_EQ(Rgb(shot.pixel(right, 62)), Rgb(qRgb(255, 255, 255))) << "unselected row";
}

TEST(CommonList, InPlaceEditCommitsOnlyChangedText)
{
    struct Case
    {
        const char* name;
        QString text;
        std::function<void(CEditListCtrl*)> type;
        QString expectedText;
        bool reported;
    };
    // This builds a typer that types the given text and then presses one ending key. `typed` is a
    // string literal, so capturing the pointer by value stays valid for the loop.
    const auto keys = [](const char* typed, Qt::Key end) {
        return [typed, end](CEditListCtrl* editor) {
            QTest::keyClicks(editor, QString::fromUtf8(typed));
            QTest::keyClick(editor, end);
        };
    };
    // The first click selects the whole text, so typed characters replace it. Text that comes back
    // unchanged, or text that has been emptied, is neither stored nor reported.
    const Case cases[] = {
        {"typed x replaces the selected text", "hello", keys("x", Qt::Key_Return), "x", true},
        {"Escape commits like Enter", "hello", keys("y", Qt::Key_Escape), "y", true},
        {"untouched", "hello", keys("", Qt::Key_Return), "hello", false},
        {"untouched text with a tab", "a\tb", keys("", Qt::Key_Escape), "a\tb", false},
        {"untouched text with a line break", "a\r\nb", keys("", Qt::Key_Return), "a\r\nb", false},
        {"emptied",
         "hello",
         [](CEditListCtrl* editor) {
             // Delete removes the selected text, leaving the editor empty, and an empty result
             // keeps the old text.
             QTest::keyClick(editor, Qt::Key_Delete);
             QTest::keyClick(editor, Qt::Key_Return);
         },
         "hello", false},
        {"a line break reads back as CR LF and is stored as a blank",
         "a\r\nb",
         [](CEditListCtrl* editor) {
             // Ctrl+End drops the selection, so "c" is appended instead of replacing. The editor
             // reads the line break back as CR LF, while the stored row text gets a blank in its
             // place.
             QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(editor, QStringLiteral("c"));
             EXPECT_EQ(editor->GetWindowText(), QStringLiteral("a\r\nbc"));
             QTest::keyClick(editor, Qt::Key_Return);
         },
         "a bc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edited row is row 1, not row 0, so the row number is visible in the high word of the
        // reported lParam.
        ListWindow w({"first", c.text});
        w.list->SetEditable(TRUE);
        ASSERT_TRUE(ShowActive(&w.window));
        // In an editable list, a single click on a row opens the editor over that cell.
        QTest::mouseClick(w.Viewport(), Qt::LeftButton, {}, w.RowPoint(1));
        CEditListCtrl* editor = w.list->GetEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(editor->geometry(), w.list->GetCellRect(1, 0));
        EXPECT_EQ(editor->GetRow(), 1);
        EXPECT_TRUE(w.owner->Of(UM_LIST_CLICK).isEmpty()) << "an editable list edits instead of reporting";
        // The case's key sequence ends with Return or Escape, and either one closes the editor.
        c.type(editor);
        EXPECT_FALSE(editor->isVisible());
        CItemData* item = w.list->GetItemData(1);
        EXPECT_EQ(item->Text, c.expectedText);
        const auto edited = w.owner->Of(UM_LIST_EDITED);
        if (c.reported) {
            ASSERT_EQ(edited.size(), 1);
            EXPECT_EQ(edited[0].wParam, WPARAM(item));
            // The column goes in the low word and the row in the high word, so row 1 gives 1 << 16
            // = 65536.
            EXPECT_EQ(edited[0].lParam, LPARAM(1) << 16) << "MAKELPARAM(column 0, row 1)";
        } else {
            EXPECT_TRUE(edited.isEmpty());
        }
    }
}

TEST(CommonList, EditorLimitsTextAndGrowsToTheCellEdgeOnly)
{
    ListWindow w({"row"});
    ASSERT_TRUE(ShowActive(&w.window));
    CEditListCtrl* editor = w.list->BeginEdit(0, 0);
    ASSERT_NE(editor, nullptr);
    // 20000 characters are inserted, and the editor keeps only kTextLimit of them.
    editor->insertPlainText(QString(20000, u'x'));
    EXPECT_EQ(editor->toPlainText().size(), CEditListCtrl::kTextLimit);

    // A narrow editor widens with its text, but not past its cell's edge.
    editor->selectAll();
    // Clearing the text first means the width checks below start from an empty editor.
    editor->insertPlainText(QString());
    // The rect's right edge is x 40, and the second argument caps growth at x 150.
    editor->StartEdit(QRect(10, 0, 30, 25), 150);
    QTest::keyClicks(editor, QStringLiteral("abcdefghij"));
    EXPECT_GT(editor->width(), 30);
    EXPECT_LE(editor->geometry().right() + 1, 150);
    QTest::keyClicks(editor, QString(60, u'W'));
    // After 60 more wide characters, the right edge sits exactly on the cap instead of passing it.
    EXPECT_EQ(editor->geometry().right() + 1, 150);
}

TEST(CommonList, DeleteRowReselectsThePreviousRowAndIgnoresBadRows)
{
    // This is static because a destructor of a local struct cannot reach the test's automatic
    // variables.
    static int deleted = 0;
    struct CCountedItem : CItemData
    {
        using CItemData::CItemData;
        ~CCountedItem() override { ++deleted; }
    };
    ListWindow w;
    for (int i = 0; i < 5; ++i)
        w.list->AddRow(new CCountedItem(QString::number(i), nullptr));
    // The count is reset so that only deletions made by DeleteRow and DeleteAllRows below are
    // counted.
    deleted = 0;

    // The third argument TRUE destroys the item. The fourth makes the list select the row above
    // and report it as a click, passing the given column, 7, along in lParam.
    w.list->DeleteRow(3, 7, TRUE, TRUE);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(SentOf(*w.owner, UM_LIST_CLICK), (QList<ListSent>{ListSent{2, 7}}));
    int row = -9;
    int column = -9;
    w.list->GetClickedCell(&row, &column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(w.list->GetSelectedRows(), std::vector<int>{2});
    // Rows after the deleted one move up and are renumbered, so old row 4 is now row 3 with Index
    // 3.
    EXPECT_EQ(w.list->GetItemData(3)->Text, QStringLiteral("4"));
    EXPECT_EQ(w.list->GetItemData(3)->Index, 3);

    // Row 0 reselects row 0; keeping the data leaves the item alive.
    CItemData* first = w.list->GetItemData(0);
    // With no row above row 0, the new row 0 is selected. FALSE keeps the item, which is only
    // marked as not inserted, so the test deletes it itself.
    w.list->DeleteRow(0, 0, FALSE, TRUE);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(first->IsInserted());
    delete first;
    EXPECT_EQ(SentOf(*w.owner, UM_LIST_CLICK).last(), (ListSent{0, 0}));

    // The messages are cleared so that the next checks prove invalid rows send nothing at all.
    w.owner->messages.clear();
    // Three rows remain, so row 3 is already out of range, like -1 and 99.
    for (int bad : {-1, 3, 99})
        w.list->DeleteRow(bad, 1, TRUE, TRUE);
    EXPECT_EQ(w.list->GetRowCount(), 3);
    EXPECT_TRUE(w.owner->messages.isEmpty());
    // BeginEdit refuses a row outside 0..count-1 and any column but 0, returning null.
    EXPECT_EQ(w.list->BeginEdit(3, 0), nullptr);
    EXPECT_EQ(w.list->BeginEdit(-1, 0), nullptr);
    EXPECT_EQ(w.list->BeginEdit(0, 1), nullptr);
    deleted = 0;
    // TRUE destroys each of the three remaining items.
    w.list->DeleteAllRows(TRUE);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(w.list->GetRowCount(), 0);
}

TEST(CommonList, SortByTextDateOrNoneIsStableAndRenumbers)
{
    struct Case
    {
        const char* name;
        int kind;
        BOOL descending;
        QStringList expected;
    };
    // Texts with their creation days; "b" twice, in insertion order b1, b2.
    const Case cases[] = {
        {"text ascending", CQDSortClass::kSortByText, FALSE, {"a", "b#1", "b#2", "c"}},
        {"text descending", CQDSortClass::kSortByText, TRUE, {"c", "b#1", "b#2", "a"}},
        {"date ascending", CQDSortClass::kSortByDate, FALSE, {"a", "c", "b#2", "b#1"}},
        {"date descending", CQDSortClass::kSortByDate, TRUE, {"b#1", "b#2", "c", "a"}},
        {"kind 3 keeps the order", CQDSortClass::kSortNone, FALSE, {"b#1", "c", "a", "b#2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow w;
        struct Row
        {
            const char* tag;
            const char* text;
            int day;
        };
        // The insertion order is b#1, c, a, b#2. The two "b" rows differ only by day and tag.
        for (const Row& r : {Row{"b#1", "b", 20}, Row{"c", "c", 3}, Row{"a", "a", 2}, Row{"b#2", "b", 9}}) {
            auto* item = new CItemData(QString::fromUtf8(r.text), NewTask(r.text, 2025, 3, r.day), TRUE);
            // Flag holds the tag's last character ('1' or '2' for the "b" rows), which tagOf turns
            // back into the tag.
            item->Flag = int(QByteArray(r.tag).back());
            item->Text = QString::fromUtf8(r.text);
            w.list->AddRow(item);
        }
        // Tags tell equal texts apart.
        const auto tagOf = [](const CItemData* item) {
            const QString text = item->Text;
            return text == u"b" ? QStringLiteral("b#") + QChar(item->Flag) : text;
        };
        // Row 2 holds "a" before sorting, and the selection must follow this item to its new row.
        CItemData* selected = w.list->GetItemData(2); // "a"
        w.list->SelectRow(2);
        CQDSortClass::SortList(w.list, c.kind, c.descending);
        QStringList order;
        for (int row = 0; row < w.list->GetRowCount(); ++row) {
            order << tagOf(w.list->GetItemData(row));
            // Sorting rewrites Index so it matches each item's new row.
            EXPECT_EQ(w.list->GetItemData(row)->Index, row);
        }
        EXPECT_EQ(order, c.expected);
        EXPECT_EQ(w.list->GetSelectedRows(), std::vector<int>{w.list->FindRow(selected)});
    }
    CItemData lone(QStringLiteral("x"), nullptr);
    // With a null second operand, kind 1 compares as equal.
    EXPECT_EQ(CQDSortClass::Compare(&lone, nullptr, 1), 0);
}

TEST(CommonList, ContextMenuByDataTypeGreysByHit)
{
    struct Case
    {
        int dataType;
        bool onRow;
        bool clipboardEmpty;
        std::vector<UINT> shown;
        std::vector<UINT> greyed;
    };
    // Each case lists the command ids the menu shows, in menu order, and the subset that is
    // greyed. It covers a right-click on a row and one on empty space, and for 5040 also the
    // clipboard state. Data type 5000 gets no menu.
    const Case cases[] = {
        {5020, true, true, {32872, 32873, 32874, 33009, 33010, 33011, 33024}, {32872}},
        {5020, false, true, {32872, 32873, 32874, 33009, 33010, 33011, 33024}, {32873, 32874}},
        {5030, true, true, {32878, 32833, 32884}, {}},
        {5030, false, true, {32878, 32833, 32884}, {32878, 32833}},
        {5040, true, true, {32886, 32887, 32852, 33015, 33016, 33017}, {32886, 33017}},
        {5040, false, false, {32886, 32887, 32852, 33015, 33016, 33017}, {32887, 32852, 33015, 33016}},
        {5050, true, true, {32888, 32889, 32890}, {32888}},
        {5050, false, true, {32888, 32889, 32890}, {32889, 32890}},
        {5060, true, true, {32862, 32867, 32868}, {32862}},
        {5060, false, true, {32862, 32867, 32868}, {32867, 32868}},
        {5000, true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataType << (c.onRow ? " on a row" : " on empty space"));
        // This is built before the list and lives for the whole case. Its clipboardEmpty is the
        // state the greying reads.
        CFakeDocServices doc;
        doc.clipboardEmpty = c.clipboardEmpty;
        ListWindow w({"r0", "r1"});
        w.list->SetDataType(WORD(c.dataType));
        ShowActive(&w.window);
        const QPoint at = c.onRow ? w.RowPoint(1) : w.EmptyPoint();
        // The right-click records the clicked cell and builds the menu; row 1 or empty space
        // decides which commands are greyed.
        QTest::mouseClick(w.Viewport(), Qt::RightButton, {}, at);
        QMenu* menu = w.list->GetContextMenu();
        // No expected commands means the list must not build a menu at all.
        if (c.shown.empty()) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        std::vector<UINT> shown;
        std::vector<UINT> greyed;
        for (QAction* action : menu->actions()) {
            // MenuActionCommand gives 0 for actions without a command, such as separators, and
            // those are skipped.
            if (const UINT command = MenuActionCommand(action)) {
                shown.push_back(command);
                if (!action->isEnabled())
                    greyed.push_back(command);
            }
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(greyed, c.greyed);
        int row = -9;
        // A null column pointer asks only for the row.
        w.list->GetClickedCell(&row, nullptr);
        EXPECT_EQ(row, c.onRow ? 1 : -1);
        // A chosen command reaches the parent.
        QAction* first = nullptr;
        // This picks the first enabled command, so the triggered action is one the user could
        // really choose.
        for (QAction* action : menu->actions())
            if (!first && MenuActionCommand(action) && action->isEnabled())
                first = action;
        ASSERT_NE(first, nullptr);
        const UINT chosen = MenuActionCommand(first);
        first->trigger();
        menu->close();
        // Processing events lets the command reach the parent before the messages are read.
        QCoreApplication::processEvents();
        const auto commands = w.owner->Of(WM_COMMAND);
        ASSERT_EQ(commands.size(), 1);
        // The chosen command id arrives in the low word of wParam.
        EXPECT_EQ(UINT(LOWORD(commands[0].wParam)), chosen);
    }
    EXPECT_EQ(MenuTableItems(156, 7).constFirst().text, QStringLiteral("기록사항 추가(&A)"));
    EXPECT_EQ(MenuTableItems(156, 7).constLast().text, QStringLiteral("Day 이동(&G)"));
    EXPECT_EQ(MenuTableTitle(156, 7), QStringLiteral("오늘의 기록사항"));
    // An unknown entry number for table 156 gives an empty item list.
    EXPECT_TRUE(MenuTableItems(156, 99).isEmpty());
}

TEST(CommonList, TipShowsTheSummaryWrappedAndCutTo512)
{
    // The summary is 2000 characters plus a prefix, well past kTipTextLimit, so it must be cut.
    const QString longSummary = QStringLiteral("내   용: ") + QString(2000, u'가');
    struct Case
    {
        const char* name;
        bool services;
        bool record;
        QString summary;
        bool shown;
    };
    // A tip appears only with document services present, a record on the row, and a non-empty
    // summary for that record.
    const Case cases[] = {
        {"short summary as it is", true, true, QStringLiteral("내   용: 할 일"), true},
        {"long summary cut", true, true, longSummary, true},
        {"no summary for the kind", true, true, QString(), false},
        {"row without a record", true, false, QStringLiteral("x"), false},
        {"no document", false, true, QStringLiteral("x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CFakeDocServices> doc;
        if (c.services)
            doc = std::make_unique<CFakeDocServices>();
        ListWindow w({"r0"});
        // Row 1 carries a record unless the case tests a row without one; the item is given the
        // task.
        CMainTask* task = c.record ? NewTask(QStringLiteral("task")) : nullptr;
        w.list->AddRow(new CItemData(QStringLiteral("r1"), task, TRUE));
        // Summaries are looked up by the record's pointer. An empty summary is never inserted, so
        // there is nothing to show.
        if (doc && !c.summary.isEmpty())
            doc->summaries.insert(task, c.summary);
        ShowActive(&w.window);
        const QPoint at = w.RowPoint(1);
        // A ToolTip help event over row 1 is sent directly to the viewport, with both local and
        // global positions.
        QHelpEvent help(QEvent::ToolTip, at, w.Viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(w.Viewport(), &help);
        CQDToolTipCtrl* tip = w.list->GetToolTip();
        // The tip object may not exist at all when nothing was shown.
        const bool shown = tip && tip->IsShown();
        EXPECT_EQ(shown, c.shown);
        if (!shown)
            continue;
        QString text = tip->GetText();
        // The line breaks that wrapping adds are removed, so the text compares against the
        // unwrapped summary.
        text.remove(u'\r').remove(u'\n');
        // A summary within the limit is shown whole. A longer one is cut to a prefix plus "...",
        // totalling at most kTipTextLimit characters.
        if (c.summary.size() <= CCommonListCtrl::kTipTextLimit) {
            EXPECT_EQ(text, c.summary);
        } else {
            EXPECT_TRUE(text.endsWith(QStringLiteral("...")));
            EXPECT_LE(text.size(), CCommonListCtrl::kTipTextLimit);
            EXPECT_TRUE(c.summary.startsWith(text.chopped(3)));
        }
        // The tip goes with its row.
        w.list->DeleteRow(1, 0, TRUE, FALSE);
        EXPECT_FALSE(tip->IsShown());
    }
}

TEST(CommonList, PrivatePayloadDraggedFromOneListDropsOnAnother)
{
    QWidget window;
    window.resize(640, 240);
    // The lists sit side by side, A at x 0 and B at x 320, in one 640-pixel window.
    ListWindow a({"a0", "a1", "a2"}, &window, QRect(0, 0, 320, 240));
    ListWindow b({"b0", "b1", "b2"}, &window, QRect(320, 0, 320, 240));
    // Only list A starts drags; B is used only as a drop target.
    a.list->SetDragEnable(TRUE);
    ShowActive(&window);

    // The view behind list A answers the drag start with its payload.
    const QByteArray payload("\x00\x02row\xff\x01", 7);
    std::unique_ptr<QMimeData> dragged;
    // This acts as the owning view: it checks the dragged cell and keeps the mime data built from
    // the payload for the drop on B.
    a.owner->onDragStart = [&](int row, int column) {
        EXPECT_EQ(row, 2);
        EXPECT_EQ(column, 0);
        dragged.reset(CreateDragItemMimeData(payload));
    };
    const QPoint from = a.RowPoint(2);
    // The first move passes startDragDistance and starts the drag. The second move and the release
    // show that the drag start is sent only once and that no click is reported.
    QTest::mousePress(a.Viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(a.Viewport(), from + QPoint(QApplication::startDragDistance() + 4, 0));
    QTest::mouseMove(a.Viewport(), from + QPoint(QApplication::startDragDistance() + 9, 3));
    QTest::mouseRelease(a.Viewport(), Qt::LeftButton, {}, from + QPoint(QApplication::startDragDistance() + 9, 3));
    // UM_DRAG_START is posted, so events are processed before the messages are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(SentOf(*a.owner, UM_DRAG_START), (QList<ListSent>{ListSent{2, 0}})) << "posted once per drag";
    EXPECT_TRUE(a.owner->Of(UM_LIST_CLICK).isEmpty()) << "a drag is not a click";
    ASSERT_TRUE(dragged);

    // Enter, move and drop are delivered to B's viewport by hand, carrying the mime data the drag
    // start produced.
    const QPoint to = b.RowPoint(1);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(to, actions, dragged.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(b.Viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(to, actions, dragged.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(b.Viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(to), actions, dragged.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(b.Viewport(), &drop);
    ASSERT_EQ(b.owner->drops.size(), 1);
    EXPECT_EQ(b.owner->drops[0], payload);
    // Row 1's centre lies in B's only column, so lParam is 0.
    EXPECT_EQ(SentOf(*b.owner, UM_DROP_ITEM).constFirst().lParam, 0) << "column 0";
    EXPECT_TRUE(a.owner->drops.isEmpty());
}

TEST(CommonList, OtherDropsAreRefusedAtDragEnter)
{
    QMimeData text;
    text.setText(QStringLiteral("text from another program"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some file.txt"))});
    QMimeData emptyPrivate;
    // A private type with no bytes passes the type check at enter, yet it carries nothing to
    // deliver.
    SetDragItemPayload(&emptyPrivate, QByteArray());
    struct Case
    {
        const char* name;
        QMimeData* data;
        bool enterAccepted;
    };
    const Case cases[] = {
        {"text/plain", &text, false},
        {"files", &files, false},
        {"empty private payload", &emptyPrivate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListWindow w({"r0", "r1"});
        const QPoint at = w.RowPoint(1);
        QDragEnterEvent enter(at, Qt::CopyAction, c.data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.Viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.enterAccepted);
        // A drop is sent even after a refused enter, to show that nothing reaches the owner either
        // way.
        QDropEvent drop(QPointF(at), Qt::CopyAction, c.data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(w.Viewport(), &drop);
        EXPECT_TRUE(w.owner->Of(UM_DROP_ITEM).isEmpty());
    }
}

TEST(CommonList, ItemDataTitleByKind)
{
    CItemData none(QStringLiteral("x"), nullptr);
    // An item without a record has type -1 and an empty title and text.
    EXPECT_EQ(none.GetDataType(), -1);
    EXPECT_EQ(none.GetTitle(), QString());
    EXPECT_EQ(none.GetDataText(), QString());
    CItemData task(QStringLiteral("x"), NewTask(QStringLiteral("내용"), 2025, 3, 7), TRUE);
    // For a task record, the title is its creation date in year, month, day order with two-digit
    // month and day, and the data text is its content.
    EXPECT_EQ(task.GetDataType(), 5040);
    EXPECT_EQ(task.GetTitle(), QStringLiteral("2025년 03월 07일"));
    EXPECT_EQ(task.GetDataText(), QStringLiteral("내용"));
}

TEST(CommonList, Screenshot)
{
    ListWindow w({QStringLiteral("주간 회의 자료 정리"), QStringLiteral("분기 목표 점검\t(2차)"),
                  QStringLiteral("운동 30분"), QStringLiteral("독서: 여러 줄\r\n메모가 있는 항목"),
                  QStringLiteral("가족과 저녁 식사"), QStringLiteral("아주 긴 제목은 칸의 끝에서 잘리고 말줄임표로 "
                                                                 "끝납니다 — 끝까지 보이지 않는 부분")});
    w.list->SetEditable(TRUE);
    w.list->SetMultiSelect(TRUE);
    ASSERT_TRUE(ShowActive(&w.window));
    // Row 1 is selected while row 2 is being edited, so the shot shows both the selection fill and
    // the editor.
    w.list->SelectRow(1);
    CEditListCtrl* editor = w.list->BeginEdit(2, 0);
    ASSERT_NE(editor, nullptr);
    // Ctrl+End leaves the selection, so the inserted words are appended to the row's text.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    editor->insertPlainText(QStringLiteral(" 하고 스트레칭"));
    testsupport::SaveShot(&w.window, QStringLiteral("record_list_editing"));
}
