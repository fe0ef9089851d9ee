// Today's records pane of the day view: only daily records of the shown day,
// whatever the document's shared result list holds; editing, pasting and
// dropping onto the day; the one-line setting; its buttons and menu.
#include <QMenu>

#include "PlogTestKit.h"
#include "data/PrimaryTask.h"
#include "data/QDRecordset.h"
#include "data/Schedule.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ShellHooks.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/TodayPlogView.h"

using namespace plogtest;

namespace {

// Fixture for the day pane, built on PlogFixture's document; each test builds its panes through
// MakePane and may script the entry dialog through ScriptDialog.
class TodayPlogTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        // Every pane starts in one-line mode; the Tab test flips this stored value and then reads
        // it back.
        m_doc->SetRegInt(QStringLiteral("PlogMultiLineDay"), 1);
    }
    // The fixed 300 x 400 size is what the button geometry check in the first test is computed
    // from.
    std::unique_ptr<CTodayPlogView> MakePane(const COleDateTime& day)
    {
        auto pane = std::make_unique<CTodayPlogView>(nullptr);
        pane->resize(300, 400);
        pane->SetDate(day);
        pane->LoadRecords();
        return pane;
    }
    // The entry dialog: each opening recorded (new-record flag, group and
    // date it was given), the record changed by edit, answered by answer.
    void ScriptDialog()
    {
        // Each dialog is built from the edit and answer that hold at the moment it opens, so a
        // test can change them between steps. The raw pointer kept in opened is only used while
        // that dialog is still open.
        ShellHooks().createPlogEntryDlg = [this](QWidget*, BOOL isNew) -> std::unique_ptr<IPlogEntryDlg> {
            auto dialog = std::make_unique<CScriptedEntryDlg>(edit, answer);
            opened.push_back({isNew, dialog.get()});
            return dialog;
        };
    }
    void TearDown() override
    {
        // Empties the hook so later tests do not build dialogs through this fixture after it is
        // gone.
        ShellHooks().createPlogEntryDlg = {};
        PlogFixture::TearDown();
    }
    // The texts of the list, sorted.
    QStringList Shown(const CTodayPlogView& pane) const
    {
        // The texts are sorted, so comparisons do not depend on row order.
        QStringList texts;
        for (int r = 0; r < pane.List()->GetCellCount(); ++r)
            texts << *pane.List()->FindCell(r, 0)->GetItem()->GetString(0);
        texts.sort();
        return texts;
    }
    void Select(const CTodayPlogView& pane, const QString& text)
    {
        // Clears the whole selection first, then selects every row with that text; if texts
        // repeat, all of those rows end up selected.
        pane.List()->SelectCellAt(-1, -1, false);
        for (int r = 0; r < pane.List()->GetCellCount(); ++r)
            if (*pane.List()->FindCell(r, 0)->GetItem()->GetString(0) == text)
                pane.List()->SelectCellAt(r, -1, true);
    }
    QString Scalar(const QString& sql)
    {
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(sql);
        // Gives an empty string when the statement returns no row, so a missing row fails the
        // comparison rather than the test.
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QString();
    }

    // Called by the scripted dialog on the record it shows; if it is empty, the record is left as
    // it was.
    std::function<void(CPlog&)> edit;
    int answer = IDOK;
    struct Opened {
        BOOL isNew;
        CScriptedEntryDlg* dialog; // valid only while it is open
    };
    std::vector<Opened> opened;

    // Counts live rows only (IsDelete = 0); returns -1 when the query gives no row.
    int Count(const QString& table)
    {
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(
            QStringLiteral("Select count(*) From %1 Where IsDelete = 0").arg(table));
        return rs && !rs->IsEOF() ? int(rs->GetValueAt(0).ToInt64()) : -1;
    }
};

} // namespace

TEST_F(TodayPlogTest, ShowsTheDaysRecordsOnlyWhateverTheSharedListHolds)
{
    const COleDateTime day(2025, 10, 8, 0, 0, 0);
    AddPlog(QStringLiteral("기타"), QStringLiteral("today"), COleDateTime(2025, 10, 8, 9, 0, 0));
    AddPlog(QStringLiteral("기타"), QStringLiteral("yesterday"), COleDateTime(2025, 10, 7, 9, 0, 0));
    // Another pane's query left an appointment of today in the shared list.
    CRecordPtrList* shared = nullptr;
    // The appointment is created at 08:00 on the shown day, so only its type, not its date, keeps
    // it off the pane.
    auto* schedule = new CSchedule;
    schedule->Content = QStringLiteral("appointment");
    schedule->SetCreateTime(COleDateTime(2025, 10, 8, 8, 0, 0));
    // The list is the document's own list, so the appended schedule is seen by any later query
    // that reads it.
    m_doc->GetDataList(DT_SCHEDULE, shared);
    ASSERT_NE(shared, nullptr);
    shared->AddTail(schedule);
    auto pane = MakePane(day);
    // Exactly one cell: the appointment and the record from 7 October are both left out.
    ASSERT_EQ(pane->List()->GetCellCount(), 1);
    EXPECT_EQ(*pane->List()->FindCell(0, 0)->GetItem()->GetString(0), QStringLiteral("today"));
    m_doc->ClearResultList();

    // Buttons 20 x 20 along the bottom, 40 apart from the right.
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // The x position is 300 - 39 - (3 - i) * 40, so button 0 sits at 141 and button 3 at 261, all
    // at y = 380 (400 - 20).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane->Button(i)->geometry(), QRect(300 - 39 - (3 - i) * 40, 400 - 20, 20, 20)) << i;
}

TEST_F(TodayPlogTest, PastingAndDroppingAddRecordsOfTheShownDay)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("copied"), COleDateTime(2025, 10, 8, 9, 0, 0));
    auto pane = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    // Copying works on the selection, so row 0 is selected first.
    pane->List()->SelectCellAt(0, -1, true);
    pane->CopyToClipboard(false);
    // The same day: nothing; another day: a record of that day.
    pane->PasteFromClipboard();
    // A paste onto the day the record is already on stores nothing, so the count stays 1.
    EXPECT_EQ(Count(QStringLiteral("Plog")), 1);
    // The date changes without calling LoadRecords; after the paste the list holds only the new
    // record of 9 October.
    pane->SetDate(COleDateTime(2025, 10, 9, 0, 0, 0));
    pane->PasteFromClipboard();
    EXPECT_EQ(Count(QStringLiteral("Plog")), 2);
    ASSERT_EQ(pane->List()->GetCellCount(), 1);
    EXPECT_EQ(*pane->List()->FindCell(0, 0)->GetItem()->GetString(0), QStringLiteral("copied"));

    // A dropped task becomes a record of the day; the task stays.
    CPrimaryTask task;
    task.Content = QStringLiteral("task text");
    ASSERT_EQ(m_doc->NewData(&task), 0);
    DragItemData data;
    data.dataType = DT_PRIMARYTASK;
    data.text = task.Content;
    const QByteArray payload = WriteDragItemData(data, false);
    // The payload goes by address in WPARAM, so it has to stay alive until the synchronous send
    // returns.
    SendMessage(pane.get(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&payload), 0);
    // Two cells: the pasted copy of 9 October and the record made from the task.
    EXPECT_EQ(pane->List()->GetCellCount(), 2);
    EXPECT_EQ(Count(QStringLiteral("Plog")), 3);
    // The drop leaves the source task alive.
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), 1);
    // Short or empty payloads are ignored.
    for (const QByteArray& bad : {payload.left(10), QByteArray(), WriteDragItemData(DragItemData{0, 0, 5000, 0, {}, 0}, false)})
        SendMessage(pane.get(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&bad), 0);
    // The truncated, empty and odd payloads all leave the record count at 3.
    EXPECT_EQ(Count(QStringLiteral("Plog")), 3);
}

TEST_F(TodayPlogTest, TabTogglesOneLineRowsAndTheSettingStays)
{
    auto pane = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    EXPECT_TRUE(pane->IsOneLine());
    // Tab goes to the list itself, not to the pane.
    QTest::keyClick(pane->List(), Qt::Key_Tab);
    EXPECT_FALSE(pane->IsOneLine());
    // Style flag 1 of the list follows the one-line setting.
    EXPECT_FALSE(pane->List()->GetStyleFlag(1));
    int stored = -1;
    ASSERT_TRUE(m_doc->GetRegInt(QStringLiteral("PlogMultiLineDay"), &stored));
    EXPECT_EQ(stored, 0);
    auto again = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    // A new pane reads the stored 0, so the setting persists beyond the pane that changed it.
    EXPECT_FALSE(again->IsOneLine());
}

TEST_F(TodayPlogTest, EditingKeepsTheListToTheShownDay)
{
    // The hook has to be set before the first Return or button click opens a dialog.
    ScriptDialog();
    AddPlog(QStringLiteral("업무"), QStringLiteral("first"), COleDateTime(2025, 10, 8, 9, 0, 0));
    AddPlog(QStringLiteral("개인"), QStringLiteral("second"), COleDateTime(2025, 10, 8, 11, 0, 0));
    auto pane = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    QString group;
    edit = [&group](CPlog& p) {
        group = p.Group.Content;
        p.Content = QStringLiteral("first, edited");
    };

    // Enter on a row edits it in place; the dialog was given its group.
    Select(*pane, QStringLiteral("first"));
    pane->List()->setFocus();
    // Return on the selected row opens the dialog for that record, not for a new one.
    QTest::keyClick(pane->List(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].isNew);
    // The group is read inside edit, so it is the group the dialog was given when it opened.
    EXPECT_EQ(group, QStringLiteral("업무"));
    EXPECT_EQ(Shown(*pane), (QStringList{QStringLiteral("first, edited"), QStringLiteral("second")}));
    // Checks the stored row as well as the list, so an edit made only in memory would fail here.
    EXPECT_EQ(Scalar(QStringLiteral("Select Content From Plog Where Content Like 'first%'")), QStringLiteral("first, edited"));

    // A store that refuses the change: 10057, the list as it was.
    for (const char* when : {"Insert", "Update"})
        ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(
            QStringLiteral("Create Temp Trigger no_%1 Before %1 On Plog Begin Select raise(abort, 'blocked'); End")
                .arg(QLatin1String(when))));
    // Both triggers stay in place until they are dropped below, so storing this edit fails.
    edit = [](CPlog& p) { p.Content = QStringLiteral("lost"); };
    Select(*pane, QStringLiteral("second"));
    // The two queued answers serve the two messages in order; Messages checks both were shown and
    // in which order.
    Answer(IDS_10187);
    Answer(IDS_10057);
    QTest::mouseClick(pane->Button(1), Qt::LeftButton);
    EXPECT_EQ(Messages(), (QList<int>{IDS_10187, IDS_10057}));
    // The list keeps the old text; "lost" never appears in it.
    EXPECT_EQ(Shown(*pane), (QStringList{QStringLiteral("first, edited"), QStringLiteral("second")}));
    for (const char* when : {"Insert", "Update"})
        ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral("Drop Trigger no_%1").arg(QLatin1String(when))));

    // Moved to another day, the record leaves the list at once.
    edit = [](CPlog& p) { p.SetCreateTime(COleDateTime(2025, 10, 9, 11, 0, 0)); };
    Select(*pane, QStringLiteral("second"));
    QTest::mouseClick(pane->Button(1), Qt::LeftButton);
    // Moving a record to 9 October takes it off this pane straight away, without a reload.
    EXPECT_EQ(Shown(*pane), QStringList{QStringLiteral("first, edited")});
    // A fresh pane for 9 October confirms that the move was stored.
    EXPECT_EQ(Shown(*MakePane(COleDateTime(2025, 10, 9, 0, 0, 0))), QStringList{QStringLiteral("second")});

    // Modify without a selection adds a record of the shown day under "기타";
    // a cancelled one stores nothing.
    pane->List()->SelectCellAt(-1, -1, false);
    COleDateTime offered;
    edit = [this, &offered, &group](CPlog& p) {
        // The dialog that is open is the last one recorded, so its offered date and group can be
        // read before the record is filled in.
        offered = opened.back().dialog->date_;
        group = opened.back().dialog->group;
        p.Content = QStringLiteral("added");
        p.SetCreateTime(offered);
    };
    QTest::mouseClick(pane->Button(1), Qt::LeftButton);
    EXPECT_TRUE(opened.back().isNew);
    // New records are offered 10:00 on the shown day.
    EXPECT_EQ(offered, COleDateTime(2025, 10, 8, 10, 0, 0));
    EXPECT_EQ(group, QStringLiteral("기타"));
    EXPECT_EQ(Shown(*pane).size(), 2);
    EXPECT_TRUE(Shown(*pane).contains(QStringLiteral("added")));
    answer = IDCANCEL;
    // Button 0 with IDCANCEL: the dialog opens, but nothing is added.
    QTest::mouseClick(pane->Button(0), Qt::LeftButton);
    // Five openings in all: Return, the refused edit, the move, the add and the cancelled add.
    EXPECT_EQ(opened.size(), 5u);
    // Three live records remain: the edited first, the moved second and the added one.
    EXPECT_EQ(Count(QStringLiteral("Plog")), 3);
    EXPECT_EQ(Shown(*pane).size(), 2);
}

TEST_F(TodayPlogTest, TheMenuGreysByTheSelectionAndHasNoDayJump)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("a"), COleDateTime(2025, 10, 8, 9, 0, 0));
    auto pane = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // In each case every command except the greyed ones is expected to be enabled.
    const struct {
        bool selected;
        bool clipboardFilled;
        QList<UINT> greyed;
    } cases[] = {
        {true, false, {ID_PLOG_ADD, ID_PLOG_PASTE}},
        {false, true, {ID_PLOG_EDIT, ID_PLOG_DELETE, ID_PLOG_CUT, ID_PLOG_COPY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        // Each case starts with an empty clipboard, so the first case tests paste with nothing to
        // paste.
        m_doc->ClearClipboardData();
        // Copying needs a selection, so row 0 is selected before the copy and the wanted selection
        // is set afterwards.
        pane->List()->SelectCellAt(0, -1, true);
        if (c.clipboardFilled)
            pane->CopyToClipboard(false);
        pane->List()->SelectCellAt(0, -1, c.selected);
        SendMessage(pane.get(), UM_GX_CONTEXTMENU, 0, 0);
        // The menu is looked up as the active popup, which needs the pane shown and exposed.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QList<UINT> ids, greyed;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ids << action->data().toUInt();
            if (!action->isEnabled())
                greyed << action->data().toUInt();
        }
        // The last action is read before the menu closes.
        const bool endsWithSeparator = menu->actions().last()->isSeparator();
        menu->close();
        EXPECT_FALSE(endsWithSeparator);
        // The same six commands appear in both cases; only which ones are greyed changes.
        EXPECT_EQ(ids, (QList<UINT>{ID_PLOG_ADD, ID_PLOG_EDIT, ID_PLOG_DELETE, ID_PLOG_CUT, ID_PLOG_COPY, ID_PLOG_PASTE}));
        EXPECT_EQ(greyed, c.greyed);
    }
}
