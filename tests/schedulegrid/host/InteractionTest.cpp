// The user's actions as the host sees them: events in order, with their
// arguments, and the state read back through Invoke.
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>

#include "GridFixture.h"
#include "support/TestSupport.h"

using namespace griddisp;

namespace {
// Wraps a value as a 16-bit integer variant, and I4 below wraps it as a 32-bit one, so each
// dispatch argument carries the width the test means it to have.
QVariant I2(int v) { return QVariant::fromValue(qint16(v)); }
QVariant I4(int v) { return QVariant::fromValue(qint32(v)); }
const QPoint k1000(200, 568); // the default control's 10:00 row

// Drops every name that starts with the prefix. The typing test uses it to set aside the
// AppUnSelect events, which are not what that test checks.
QStringList Without(QStringList names, const QString& prefix)
{
    names.removeIf([&](const QString& n) { return n.startsWith(prefix); });
    return names;
}
} // namespace

// Double-clicking the 10:00 row opens an edit on a new item, and Ctrl+S saves it. The host sees
// edit mode open, then an add with index 1 spanning 10:00 to 10:29, then edit mode close.
// GetMaxIndex then reads 2.
TEST_F(GridFixture, TypingANewAppointment)
{
    MakeDefault();
    host->DoubleClick(k1000);
    host->Type(QStringLiteral("회의"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Without(host->EventNames(true), QStringLiteral("AppUnSelect")),
              QStringList({QStringLiteral("Event_EditingMode(TRUE)"),
                           QStringLiteral("Event_Add(1, 회의, , 0, 2025-03-07 10:00, 2025-03-07 10:29, FALSE)"),
                           QStringLiteral("Event_EditingMode(FALSE)")}));
    EXPECT_EQ(host->GetMaxIndex(), 2);

    // Editing it: a new subject, then an emptied one.
    host->events.clear();
    // Reopening the same slot edits item 1. Ctrl+A selects the whole subject, so the typed text
    // replaces it and Delete empties it. Each save reports a Modify with index 1 and the times
    // unchanged.
    host->DoubleClick(k1000);
    host->Key(Qt::Key_A, Qt::ControlModifier);
    host->Type(QStringLiteral("회의록"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    host->DoubleClick(k1000);
    host->Key(Qt::Key_A, Qt::ControlModifier);
    host->Key(Qt::Key_Delete);
    host->Key(Qt::Key_S, Qt::ControlModifier);
    const QStringList modifies = host->EventNames(true).filter(QStringLiteral("Event_Modify"));
    EXPECT_EQ(modifies, QStringList({QStringLiteral("Event_Modify(1, 회의록, , 0, 2025-03-07 10:00, 2025-03-07 10:29, FALSE)"),
                                     QStringLiteral("Event_Modify(1, , , 0, 2025-03-07 10:00, 2025-03-07 10:29, FALSE)")}));
}

// Esc on a new item discards it without an add event, and the index it held is not used up:
// GetMaxIndex still reads 1.
TEST_F(GridFixture, EscapeDropsTheNewItem)
{
    MakeDefault();
    host->DoubleClick(k1000);
    host->Type(QStringLiteral("회의"));
    host->Key(Qt::Key_Escape);
    EXPECT_TRUE(host->EventNames().filter(QStringLiteral("Event_Add")).isEmpty());
    EXPECT_EQ(host->Appointments(), 0);
    EXPECT_EQ(host->GetMaxIndex(), 1);
}

TEST_F(GridFixture, LineBreakTravelsAsCrLf)
{
    MakeDefault();
    host->DoubleClick(k1000);
    host->Type(QStringLiteral("a"));
    host->Key(Qt::Key_Return, Qt::ShiftModifier);
    host->Type(QStringLiteral("b"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(host->events.size() >= 2, true);
    // Finds the first event with dispid 11 and checks its second argument: the Shift+Return typed
    // between a and b arrives as a carriage return plus a line feed.
    const auto add = std::find_if(host->events.begin(), host->events.end(), [](const auto& e) { return e.dispid == 11; });
    ASSERT_NE(add, host->events.end());
    EXPECT_EQ(add->args[1].toString(), QStringLiteral("a\r\nb"));
}

TEST_F(GridFixture, ClicksAndDrags)
{
    MakeDefault();
    // Item 1 spans minutes 600 to 629 (10:00 to 10:29) and carries data 42, so the checks below
    // can see whether a resize by the user keeps that data.
    host->AddAppointment(600, 629, kFriday, QStringLiteral("A"));
    host->SetAppointData(1, 42);
    // The right-edge zone beside the item opens an edit on a new item.
    host->Click(QPoint(475, 568));
    // Esc then cancels that edit, and the count staying at one shows that no item was added.
    EXPECT_TRUE(host->IsVisibleEdit());
    host->Key(Qt::Key_Escape);
    EXPECT_EQ(host->Appointments(), 1);

    // A short press-move-release selects without moving.
    host->events.clear();
    // A 4-pixel move between press and release counts as a click. Only AppSelect(1) arrives, and
    // the pixel at x 62 in that row reads pure blue.
    host->Press(k1000);
    host->MoveTo(k1000 + QPoint(0, 4));
    host->Release(k1000 + QPoint(0, 4));
    EXPECT_EQ(host->EventNames(true), QStringList({QStringLiteral("AppSelect(1)")}));
    EXPECT_EQ(Pixel(QPoint(62, 568)), QColor(0, 0, 255));

    // The selected item's bottom edge, dragged 50 pixels down.
    host->events.clear();
    // y 580 is 12 pixels below k1000, on the selected item's bottom edge. The two-step move to 630
    // stretches the end from 10:29 to 11:29, and the Modify comes before AppSelect. The data value
    // 42 survives this resize.
    host->Press(QPoint(200, 580));
    host->MoveTo(QPoint(200, 605));
    host->MoveTo(QPoint(200, 630));
    host->Release(QPoint(200, 630));
    EXPECT_EQ(host->EventNames(true),
              QStringList({QStringLiteral("Event_Modify(1, A, , 0, 2025-03-07 10:00, 2025-03-07 11:29, FALSE)"),
                           QStringLiteral("AppSelect(1)")}));
    EXPECT_EQ(host->AppointData(1), 42);

    // Dragging the body hands the drag to the host; nothing is moved.
    host->events.clear();
    // y 590 is inside the item's body. After the 30-pixel move only AppSelect and StartDragOut
    // arrive, and there is no Modify.
    host->Press(QPoint(200, 590));
    host->MoveTo(QPoint(200, 620));
    host->Release(QPoint(200, 620));
    EXPECT_EQ(host->EventNames(true), QStringList({QStringLiteral("AppSelect(1)"), QStringLiteral("StartDragOut()")}));
}

// A host add while the new-item edit is open gets index 2, and the count after both adds is 2, so
// the open edit is not counted as an item.
TEST_F(GridFixture, HostAddWhileANewItemIsOpen)
{
    MakeDefault();
    host->DoubleClick(k1000);
    ASSERT_TRUE(host->IsVisibleEdit());
    EXPECT_EQ(host->AddAppointment(660, 690, kFriday, QStringLiteral("B")), 2);
    EXPECT_EQ(host->GetMaxIndex(), 3); // index 1 was not the last handed out
    EXPECT_EQ(host->AddAppointment(720, 750, kFriday, QStringLiteral("C")), 3);
    EXPECT_EQ(host->Appointments(), 2);
}

// A Ctrl+S shortcut parented to the host must not fire while the edit has focus. The key goes to
// the edit, which saves exactly one item.
TEST_F(GridFixture, EditKeysBeatHostShortcuts)
{
    MakeDefault();
    int fired = 0;
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), host.get());
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    host->DoubleClick(k1000);
    host->Type(QStringLiteral("x"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(host->EventNames().filter(QStringLiteral("Event_Add")).size(), 1);
}

// A second control is created and destroyed first, to check that removing one control leaves the
// other's keys working: Ctrl+S still saves, and Esc on a second new item drops it and hides the
// edit.
TEST_F(GridFixture, KeysStillWorkAfterAnotherControlGoes)
{
    auto first = std::make_unique<CGridTestHost>();
    ASSERT_EQ(first->Create(QSize(500, 700)), S_OK);
    MakeDefault();
    first.reset();
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    host->DoubleClick(k1000);
    host->Type(QStringLiteral("x"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(host->Appointments(), 1);
    host->DoubleClick(QPoint(200, 618));
    host->Type(QStringLiteral("y"));
    host->Key(Qt::Key_Escape);
    EXPECT_EQ(host->Appointments(), 1);
    EXPECT_FALSE(host->IsVisibleEdit());
}

// The control is only 356 pixels high, so the grid can scroll. Item 1, at 00:30 to 01:00, is
// selected before the wheel turns.
TEST_F(GridFixture, WheelGoesToTheHost)
{
    ASSERT_EQ(host->Create(QSize(500, 356)), S_OK);
    host->SetDate(2025, 3, 7);
    host->AddAppointment(30, 60, kFriday, QStringLiteral("A"));
    host->Method(SetAppointSelect, {I2(1)});
    ASSERT_EQ(host->GetAppointSelect(), 1);
    // The bar read here is the grid's direct QScrollBar child.
    QScrollBar* bar = host->Grid()->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bar->value(), 0);
    // One -120 step over the grid clears the selection, which then reads -5, and moves the bar by
    // 3.
    host->Wheel(QPoint(200, 200), -120);
    EXPECT_EQ(host->GetAppointSelect(), -5);
    EXPECT_EQ(bar->value(), 3);

    // Through SetMouseWheelVal, a -120 step while an item is selected leaves the bar at 3. With no
    // selection, a -60 half step alone does not move it either.
    host->Method(SetAppointSelect, {I2(1)});
    host->SetMouseWheelVal(-120);
    EXPECT_EQ(bar->value(), 3);
    host->Method(CancelSelect);
    host->SetMouseWheelVal(-60);
    EXPECT_EQ(bar->value(), 3);
    // A touchpad's small steps add up to one turn.
    host->Wheel(QPoint(200, 200), -60);
    host->Wheel(QPoint(200, 200), -60);
    // Two -60 wheel events together move the bar from 3 to 6, the same 3 as one full -120 turn.
    EXPECT_EQ(bar->value(), 6);
}

TEST_F(GridFixture, AllDayStrips)
{
    MakeWeek();
    // A put moves an item to the strip quietly, last in the stack.
    host->AddAppointment(0, 1439, kSunday + 5, QStringLiteral("one"));
    host->AddAppointment(540, 600, kSunday + 5, QStringLiteral("two"));
    // Events are cleared only after item 1 goes to the strip, so the check covers the put on item
    // 2 alone.
    host->SetAppointAllDay(1);
    host->events.clear();
    host->SetAppointAllDay(2, false);
    EXPECT_TRUE(host->events.empty());
    EXPECT_TRUE(host->AppointAllDay(2));
    EXPECT_EQ(Pixel(QPoint(564, 40)), QColor(0, 0, 255)); // collapsed: the first item shows

    // In the week layout, x 310 falls in the 03-04 column and y 43 in its strip. The item typed
    // there spans 00:00 to 23:59, is flagged TRUE and gets index 3.
    host->DoubleClick(QPoint(310, 43));
    host->Type(QStringLiteral("휴가"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(host->EventNames(true).filter(QStringLiteral("Event_Add")),
              QStringList({QStringLiteral("Event_Add(3, 휴가, , 0, 2025-03-04 00:00, 2025-03-04 23:59, TRUE)")}));

    // Emptying a strip item tells the host; Esc tells it nothing.
    host->events.clear();
    // Both tries reopen strip item 3 and clear its text with Ctrl+A and Delete. Only the try that
    // ends in Ctrl+S reaches the host, with an empty subject and the whole-day times kept.
    host->DoubleClick(QPoint(310, 43));
    host->Key(Qt::Key_A, Qt::ControlModifier);
    host->Key(Qt::Key_Delete);
    host->Key(Qt::Key_Escape);
    EXPECT_TRUE(host->EventNames().filter(QStringLiteral("Event_Modify")).isEmpty());
    host->DoubleClick(QPoint(310, 43));
    host->Key(Qt::Key_A, Qt::ControlModifier);
    host->Key(Qt::Key_Delete);
    host->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(host->EventNames(true).filter(QStringLiteral("Event_Modify")),
              QStringList({QStringLiteral("Event_Modify(3, , , 0, 2025-03-04 00:00, 2025-03-04 23:59, TRUE)")}));

    // A click in column 3's strip.
    host->Click(QPoint(410, 50));
    // Columns count from 0 on 03-02, so column 3 is 03-05, and the selection starts at its
    // midnight.
    EXPECT_EQ(host->GetSelectedLine(), 1003);
    EXPECT_EQ(Stamp(host->SelectStartTime()), QStringLiteral("2025-03-05 00:00"));
}

TEST_F(GridFixture, StripExpandsOnItsMark)
{
    MakeWeek();
    // Three whole-day items go to column 1 (03-03) and one goes to column 5 (03-07). Columns here
    // start at x 60 and are 100 pixels wide, with the mark 92 pixels into a column.
    for (int i = 0; i < 3; ++i)
        host->SetAppointAllDay(host->AddAppointment(0, 1439, kSunday + 1, QStringLiteral("s%1").arg(i)));
    host->SetAppointAllDay(host->AddAppointment(0, 1439, kSunday + 5, QStringLiteral("other")));
    host->Hover(QPoint(60 + 5 * 100 + 92, 40)); // the other column's mark
    QWidget* strip = host->TargetAt(QPoint(165, 40));
    ASSERT_TRUE(strip);
    // Hovering column 1's mark at x 252 expands its strip to 112 pixels, that is (3+1)*28. Column
    // 5's strip stays collapsed at 26.
    host->Hover(QPoint(160 + 92, 40));
    EXPECT_EQ(strip->height(), 112);
    EXPECT_EQ(host->TargetAt(QPoint(565, 40))->height(), 26); // the other collapsed
    host->events.clear();
    // y 96 is 30 plus two 28-pixel rows plus 10, which lies in the third row, so the click selects
    // item 3.
    host->Click(QPoint(165, 30 + 2 * 28 + 10));
    EXPECT_EQ(host->EventNames(true), QStringList({QStringLiteral("AppSelect(3)")}));
    EXPECT_TRUE(host->AppointAllDay(3));
}

// An expanded strip follows its list as items go: it shrinks, and once no
// more items are left than fit its home row it returns there, the pointer
// on it or not; clearing the grid collapses it too.
TEST_F(GridFixture, ExpandedStripShrinksAsItsItemsGo)
{
    // Each case gives how many whole-day items column 1 holds, which indexes to delete, the strip
    // height expected after each deletion, and whether to clear the grid at the end.
    const struct {
        int items;
        std::vector<int> deleted; // in order
        std::vector<int> heights; // after each deletion
        bool clear;
    } cases[] = {
        {3, {1, 2, 3}, {84, 26, 26}, false},
        {1, {1}, {26}, false},
        {2, {}, {}, true},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh host, so indexes start again at 1.
        host = std::make_unique<CGridTestHost>();
        MakeWeek();
        for (int i = 0; i < c.items; ++i)
            host->SetAppointAllDay(host->AddAppointment(0, 1439, kSunday + 1, QStringLiteral("s%1").arg(i)));
        host->Hover(QPoint(160 + 92, 40));
        QWidget* strip = host->TargetAt(QPoint(165, 40));
        ASSERT_TRUE(strip);
        // With 3 items the expanded strip is (3+1)*28 = 112. Deleting one leaves 84, and from
        // there down it collapses to 26.
        EXPECT_EQ(strip->height(), (c.items + 1) * 28) << c.items;
        for (size_t k = 0; k < c.deleted.size(); ++k) {
            EXPECT_TRUE(host->DeleteAppointment(c.deleted[k]));
            EXPECT_EQ(strip->height(), c.heights[k]) << c.items << " items, deletion " << k;
        }
        if (c.clear) {
            host->ClearAppointments();
            EXPECT_EQ(strip->height(), 26);
        }
    }
}

TEST_F(GridFixture, ContextMenu)
{
    MakeWeek();
    const QPoint slot(310, 568); // 03-04 10:00
    // Opens the menu with a right click and takes it from the active popup, so a null result means
    // no menu appeared.
    const auto openMenu = [&](const QPoint& at) -> QMenu* {
        host->Click(at, Qt::RightButton);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    // Finds an entry by the integer stored in its data, or returns null when no entry carries that
    // id.
    const auto entry = [](QMenu* menu, int id) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->data().toInt() == id)
                return a;
        return nullptr;
    };
    QMenu* menu = openMenu(slot);
    ASSERT_TRUE(menu);
    // On an empty slot, entries 10002 to 10006 are disabled. Turning SetCopyDataReady on enables
    // 10006 even though no item is there.
    for (int id = 10002; id <= 10006; ++id)
        EXPECT_FALSE(entry(menu, id)->isEnabled()) << id;
    menu->close();
    host->Method(SetCopyDataReady, {QVariant(true)});
    menu = openMenu(slot);
    EXPECT_TRUE(entry(menu, 10006)->isEnabled());
    menu->close();

    // After SetCalenderUsedType(1) the menu gains 10008. It is opened three times so the check
    // shows that reopening adds no entries again; the order is read from the last menu after it
    // closes.
    host->Method(SetCalenderUsedType, {I4(1)});
    for (int i = 0; i < 3; ++i) {
        menu = openMenu(slot);
        menu->close();
    }
    QStringList ids;
    for (QAction* a : menu->actions())
        ids << (a->isSeparator() ? QStringLiteral("-") : QString::number(a->data().toInt()));
    EXPECT_EQ(ids.join(u' '), QStringLiteral("10001 10008 10002 10003 - 10004 10005 10006 - 10007"));

    // With an item at 03-04 10:00 to 10:29 under the slot, 10002 to 10005 become enabled, and
    // 10002 to 10006 report that item's index.
    const int index = host->AddAppointment(600, 629, kSunday + 2, QStringLiteral("A"));
    const struct
    {
        int id;
        QString expected;
    } commands[] = {
        {10001, QStringLiteral("Event_PopupAdd(2025-03-04 10:00, 2025-03-04 10:29, 1)")},
        {10008, QStringLiteral("Event_PopupAdd(2025-03-04 10:00, 2025-03-04 10:29, 2)")},
        {10002, QStringLiteral("Event_PopupModify(%1)").arg(index)},
        {10003, QStringLiteral("Event_Delete(%1, TRUE)").arg(index)},
        {10004, QStringLiteral("Event_PopupCopy(%1, TRUE)").arg(index)},
        {10005, QStringLiteral("Event_PopupCopy(%1, FALSE)").arg(index)},
        {10006, QStringLiteral("Event_PopupPaste(%1)").arg(index)},
        {10007, QStringLiteral("Event_PopupGoDay(2025-03-04 10:00)")},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.id);
        menu = openMenu(slot);
        ASSERT_TRUE(menu);
        for (int id = 10002; id <= 10005; ++id)
            EXPECT_TRUE(entry(menu, id)->isEnabled()) << id;
        host->events.clear();
        entry(menu, c.id)->trigger();
        menu->close();
        // Pump runs the events still queued after the trigger, so the one expected event is
        // recorded before the check.
        host->Pump();
        EXPECT_EQ(host->EventNames(true), QStringList({c.expected}));
    }
    // In a strip.
    for (int id : {10001, 10004, 10005, 10006}) {
        SCOPED_TRACE(id);
        // In the strip only 10001 sends anything: an add whose start and end are both 03-04 00:00.
        // The other three entries send nothing.
        menu = openMenu(QPoint(310, 43));
        ASSERT_TRUE(menu);
        host->events.clear();
        entry(menu, id)->trigger();
        menu->close();
        host->Pump();
        EXPECT_EQ(host->EventNames(true),
                  id == 10001 ? QStringList({QStringLiteral("Event_PopupAdd(2025-03-04 00:00, 2025-03-04 00:00, 1)")})
                              : QStringList());
    }
}

TEST_F(GridFixture, DragDropHitTest)
{
    MakeWeek();
    // Each case gives a drop point and the time and column it should report. The 10:00 row of
    // column 3 gives 600, its strip gives 0xFFFF, and the points at y 15 and at x 30 give 0 for
    // both.
    const struct
    {
        QPoint at;
        int time, column;
    } cases[] = {{{310, 568}, 600, 3}, {{310, 43}, 0xFFFF, 3}, {{310, 15}, 0, 0}, {{30, 568}, 0, 0}};
    for (const auto& c : cases) {
        host->events.clear();
        host->DragDrop(c.at.x(), c.at.y());
        ASSERT_EQ(host->events.size(), 1u);
        const auto& args = host->events[0].args;
        // Every drop here reports -1 as its first argument.
        EXPECT_EQ(host->Int(args[0]), -1);
        EXPECT_EQ(quint16(host->Int(args[1])), c.time);
        EXPECT_EQ(host->Int(args[2]), c.column);
    }
    // Three -120 turns scroll the grid so that the 10:00 row moves from y 568 up to y 343, 225
    // pixels higher. A drop there still reports 600 in column 3.
    for (int i = 0; i < 3; ++i)
        host->SetMouseWheelVal(-120);
    host->events.clear();
    host->DragDrop(310, 343);
    EXPECT_EQ(host->EventNames(true), QStringList({QStringLiteral("DropList(-1, 600, 3)")}));

    // On the first slot of the item being dragged.
    host->SetScrollPosition(1);
    // The item at 10:00 to 10:59 is dragged by its body. A drop on its own first slot then reports
    // column -1.
    host->AddAppointment(600, 659, kSunday + 2, QStringLiteral("A"));
    host->Press(QPoint(300, 568));
    host->MoveTo(QPoint(300, 600));
    host->Release(QPoint(300, 600));
    host->events.clear();
    host->DragDrop(310, 568);
    EXPECT_EQ(host->EventNames(true), QStringList({QStringLiteral("DropList(-1, 600, -1)")}));
}

TEST_F(GridFixture, InternalHandles)
{
    MakeWeek();
    // The new-item edit and its viewport count as internal (1), and so does a strip item's edit.
    // The grid, its scroll bar and a strip count 0. The control, the host and unknown ids give -1.
    host->DoubleClick(QPoint(310, 568));
    QWidget* edit = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(edit));
    EXPECT_EQ(host->IsInternalHandle(edit), 1);
    EXPECT_EQ(host->IsInternalHandle(static_cast<QPlainTextEdit*>(edit)->viewport()), 1);
    host->Key(Qt::Key_Escape);
    host->DoubleClick(QPoint(310, 43));
    EXPECT_EQ(host->IsInternalHandle(QApplication::focusWidget()), 1);
    host->Key(Qt::Key_Escape);
    EXPECT_EQ(host->IsInternalHandle(host->Grid()), 0);
    EXPECT_EQ(host->IsInternalHandle(host->Grid()->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly)), 0);
    EXPECT_EQ(host->IsInternalHandle(host->TargetAt(QPoint(310, 43))), 0);
    EXPECT_EQ(host->IsInternalHandle(host->Control()), -1);
    EXPECT_EQ(host->IsInternalHandle(host.get()), -1);
    EXPECT_EQ(host->IsInternalHandleId(0), -1);
    EXPECT_EQ(host->IsInternalHandleId(9999), -1);
    // A widget's id is taken before the widget is deleted, so a stale id must read -1, like an
    // unknown one.
    auto* gone = new QWidget(host.get());
    const quint32 id = host->WindowIdOf(gone).value;
    delete gone;
    EXPECT_EQ(host->IsInternalHandleId(id), -1);
}

TEST_F(GridFixture, HostChangesFromItsEventHandlers)
{
    MakeDefault();
    // AppSelect deletes an item without data.
    host->AddAppointment(600, 629, kFriday, QStringLiteral("A"));
    // The dispid 1 reaction gets the index as its first argument and deletes the item while the
    // control is still handling the click. The selection then reads -5.
    host->reactions[1] = [&](const CGridTestHost::Event& e) {
        const int index = host->Int(e.args[0]);
        if (host->AppointData(index) == 0)
            host->DeleteAppointment(index);
    };
    host->Click(k1000);
    EXPECT_EQ(host->Appointments(), 0);
    EXPECT_EQ(host->GetAppointSelect(), -5);
    host->reactions.clear();

    // Event_Modify reloads: the new items are left alone.
    const int b = host->AddAppointment(600, 629, kFriday, QStringLiteral("B"));
    host->Method(SetAppointSelect, {I2(b)});
    // The dispid 12 reaction clears the grid and adds two items in the middle of the resize. Both
    // items remain afterwards, and nothing is selected.
    host->reactions[12] = [&](const CGridTestHost::Event&) {
        host->ClearAppointments();
        host->AddAppointment(600, 629, kFriday, QStringLiteral("new1"));
        host->AddAppointment(720, 749, kFriday, QStringLiteral("new2"));
    };
    host->Press(QPoint(200, 580));
    host->MoveTo(QPoint(200, 630));
    host->Release(QPoint(200, 630));
    host->reactions.clear();
    EXPECT_EQ(host->Appointments(), 2);
    EXPECT_EQ(host->GetAppointSelect(), -5);

    // StartDragOut drops and clears.
    host->reactions[10] = [&](const CGridTestHost::Event&) {
        host->DragDrop(310, 700);
        host->ClearAppointments();
    };
    // The body drag raises dispid 10, whose reaction drops at (310, 700) and clears every item
    // before the release finishes. Exactly one DropList is recorded and no items remain.
    host->Press(QPoint(200, 570));
    host->MoveTo(QPoint(200, 600));
    host->Release(QPoint(200, 600));
    host->reactions.clear();
    EXPECT_EQ(host->EventNames().filter(QStringLiteral("DropList")).size(), 1);
    EXPECT_EQ(host->Appointments(), 0);

    // Event_Add deletes what it was told of.
    host->reactions[11] = [&](const CGridTestHost::Event& e) { host->DeleteAppointment(host->Int(e.args[0])); };
    // The dispid 11 reaction gets the new index first. Deleting that item inside the handler
    // leaves no items and the edit closed.
    host->DoubleClick(k1000);
    host->Type(QStringLiteral("x"));
    host->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(host->Appointments(), 0);
    EXPECT_FALSE(host->IsVisibleEdit());
}


