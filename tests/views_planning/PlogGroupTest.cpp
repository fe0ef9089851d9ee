// The record groups column: rows, counts and pictures, selection, adding,
// renaming and deleting groups in place, and what may be dropped on a row.
#include <QMimeData>

#include "PlogTestKit.h"
#include "ui/DragDrop.h"
#include "views/planning/PhoneHistoryListCtrl.h"
#include "views/planning/PlogGroupListWnd.h"

using namespace plogtest;

namespace {

// Fixture that puts a group list window inside a 300x400 CParent, which records the messages and
// group names the list sends upward. Each test starts from a shown and exposed window.
class PlogGroupTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        // The parent owns the group window through Qt parenting, so resetting parent in TearDown
        // destroys groups too. The raw groups pointer is never deleted on its own.
        parent = std::make_unique<CParent>();
        parent->resize(300, 400);
        groups = new CPlogGroupListWnd(parent.get(), IDC_PLOG_GROUPS);
        groups->setGeometry(0, 0, 267, 400);
        parent->show();
        // Clicks and visualRect positions only make sense once the window is exposed, so SetUp
        // stops here if it never is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture's teardown runs.
        parent.reset();
        PlogFixture::TearDown();
    }
    CPhoneHistoryListCtrl* List() const { return groups->GetList(); }
    // Collects the shown text of each row in order, such as "전체(3)" with the count in parentheses,
    // so the tests can compare whole strings.
    QStringList RowTexts() const
    {
        QStringList texts;
        for (int i = 0; i < List()->GetRowCount(); ++i)
            texts << List()->RowText(i);
        return texts;
    }
    // Gives a viewport point at the vertical centre of a row. The default x of 60 is past the left
    // margin; x = 10 falls inside the margin, where presses are ignored.
    QPoint RowPoint(int row, int x = 60) const
    {
        return QPoint(x, List()->visualRect(List()->model()->index(row, 0)).center().y());
    }
    void Click(int row, int x = 60)
    {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(row, x));
    }
    // Ends the running edit with text, as typing it and pressing Enter does.
    void EndEditWith(const QString& text)
    {
        // Fails the test unless an edit is running, so callers must first start one with AddGroup,
        // RenameGroup or F2.
        CEditListCtrl* editor = List()->GetEditor();
        ASSERT_TRUE(editor->IsEditing());
        editor->SetWindowText(text);
        List()->EndEdit(editor);
    }
    std::unique_ptr<CParent> parent;
    CPlogGroupListWnd* groups = nullptr;
};

} // namespace

TEST_F(PlogGroupTest, RowsShowTheirCountsAllFirstAndOtherLast)
{
    AddPlog(QStringLiteral("기타"), QStringLiteral("a"), COleDateTime(2025, 10, 1, 9, 0, 0));
    AddPlog(QStringLiteral("업무"), QStringLiteral("b"), COleDateTime(2025, 10, 2, 9, 0, 0));
    AddPlog(QStringLiteral("업무"), QStringLiteral("c"), COleDateTime(2025, 10, 3, 9, 0, 0));
    AddGroup(QStringLiteral("빈 그룹"));
    // Three records in two groups plus one empty group give four rows: 전체, 업무, 빈 그룹 and 기타.
    ASSERT_EQ(groups->Reload(), 1);
    const QStringList texts = RowTexts();
    ASSERT_EQ(texts.size(), 4);
    // 전체 counts every record, 1 in 기타 plus 2 in 업무 making 3. 기타 comes last even though its record
    // was added first.
    EXPECT_EQ(texts.first(), QStringLiteral("전체(3)"));
    EXPECT_EQ(texts.last(), QStringLiteral("기타(1)"));
    EXPECT_TRUE(texts.contains(QStringLiteral("업무(2)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("빈 그룹(0)")));
    // Reloading reports "전체" to the pane with its count.
    const auto selected = parent->Of(UM_PLOG_GROUP_SELECTED);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(parent->groupNames.last(), QStringLiteral("전체"));
    EXPECT_EQ(selected.last().lParam, 3);

    // The empty group shows the empty picture, the others the filled one.
    const QImage shot = List()->viewport()->grab().toImage();
    const int emptyRow = texts.indexOf(QStringLiteral("빈 그룹(0)"));
    const QRect emptyRect = List()->visualRect(List()->model()->index(emptyRow, 0));
    // Row 0 is 전체 with 3 records, so it must carry the filled picture.
    const QRect fullRect = List()->visualRect(List()->model()->index(0, 0));
    const QImage expectedEmpty = CSkinContext::Current().Atlas().Image().copy(CPhoneHistoryListCtrl::kEmptyPictureCell);
    const QImage expectedFull = CSkinContext::Current().Atlas().Image().copy(CPhoneHistoryListCtrl::kFilledPictureCell);
    // A pixel where the two pictures differ tells which one was drawn.
    QPoint probe(-1, -1);
    // Scans the 16x16 cells for the first pixel that is opaque in both pictures but differs in
    // colour. If the wrong picture were drawn, that pixel could not match.
    for (int y = 0; y < 16 && probe.x() < 0; ++y)
        for (int x = 0; x < 16 && probe.x() < 0; ++x)
            if (qAlpha(expectedEmpty.pixel(x, y)) == 255 && qAlpha(expectedFull.pixel(x, y)) == 255
                && expectedEmpty.pixel(x, y) != expectedFull.pixel(x, y))
                probe = QPoint(x, y);
    ASSERT_GE(probe.x(), 0);
    // Maps the probe into a row: the picture starts at kPictureLeft and is centred vertically. For
    // example, a 24-pixel row puts the picture's top (24 - 16) / 2 = 4 pixels down.
    auto at = [&](const QRect& row) {
        return shot.pixel(CPhoneHistoryListCtrl::kPictureLeft + probe.x(), row.top() + (row.height() - 16) / 2 + probe.y());
    };
    EXPECT_EQ(at(emptyRect), expectedEmpty.pixel(probe.x(), probe.y()));
    EXPECT_EQ(at(fullRect), expectedFull.pixel(probe.x(), probe.y()));
}

TEST_F(PlogGroupTest, APressInTheLeftMarginChangesNothing)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("b"), COleDateTime(2025, 10, 2, 9, 0, 0));
    ASSERT_EQ(groups->Reload(), 1);
    // Drops what Reload sent, so the checks below see only what the clicks send.
    parent->messages.clear();
    parent->groupNames.clear();
    // A press at x = 10 lands in the margin: row 0 stays current and nothing is sent.
    Click(1, 10);
    EXPECT_EQ(List()->GetCurrentRow(), 0);
    EXPECT_TRUE(parent->messages.isEmpty());
    // The same row clicked at the default x becomes current and sends its group name once.
    Click(1);
    EXPECT_EQ(List()->GetCurrentRow(), 1);
    EXPECT_EQ(parent->groupNames, QStringList{QStringLiteral("업무")});
    // A double click on a group row asks the parent once to add a record.
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(1));
    EXPECT_EQ(parent->Of(UM_PLOG_ADD_FROM_DBLCLK).size(), 1);
}

TEST_F(PlogGroupTest, NewGroupsGetTheFirstFreeNameAndRefusedNamesAreUndone)
{
    // With "새 그룹" and "새 그룹(2)" already taken, the editor offers "새 그룹(3)".
    AddGroup(QStringLiteral("새 그룹"));
    AddGroup(QStringLiteral("새 그룹(2)"));
    ASSERT_EQ(groups->Reload(), 1);
    const int rows = List()->GetRowCount();

    groups->AddGroup();
    EXPECT_EQ(List()->GetEditor()->GetWindowText(), QStringLiteral("새 그룹(3)"));
    EndEditWith(QStringLiteral("여행"));
    EXPECT_EQ(parent->groupNames.last(), QStringLiteral("여행"));
    EXPECT_EQ(parent->Of(UM_PLOG_GROUP_NEW).size(), 1);

    // An empty new name takes the row away again.
    groups->AddGroup();
    // Prepares for the message an empty name brings up. Messages() at the end checks that exactly
    // these two appeared, in this order.
    Answer(IDS_10214);
    EndEditWith(QString());
    // rows + 1 counts only 여행, because the second added row was removed and no second
    // UM_PLOG_GROUP_NEW went out.
    EXPECT_EQ(List()->GetRowCount(), rows + 1);
    EXPECT_EQ(parent->Of(UM_PLOG_GROUP_NEW).size(), 1);

    // Renaming: to its own name sends nothing; to a taken name keeps the old.
    Click(1);
    const QString old = List()->GetRow(1)->title;
    groups->RenameGroup();
    EndEditWith(old);
    EXPECT_TRUE(parent->Of(UM_PLOG_GROUP_CHANGED).isEmpty());
    groups->RenameGroup();
    Answer(IDS_10211);
    // Row 2's title is taken, so row 1 gets its old title back, the row count is unchanged and no
    // change message goes out.
    EndEditWith(List()->GetRow(2)->title);
    EXPECT_EQ(List()->GetRow(1)->title, old);
    EXPECT_EQ(List()->GetRowCount(), rows + 1);
    EXPECT_TRUE(parent->Of(UM_PLOG_GROUP_CHANGED).isEmpty());
    // A free name is accepted, sending one UM_PLOG_GROUP_CHANGED with the new name.
    groups->RenameGroup();
    EndEditWith(QStringLiteral("개인"));
    EXPECT_EQ(parent->Of(UM_PLOG_GROUP_CHANGED).size(), 1);
    EXPECT_EQ(parent->groupNames.last(), QStringLiteral("개인"));
    EXPECT_EQ(Messages(), (QList<int>{IDS_10214, IDS_10211}));
}

TEST_F(PlogGroupTest, BuiltInGroupsStayAndDeletingAsksFirst)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("b"), COleDateTime(2025, 10, 2, 9, 0, 0));
    AddPlog(QStringLiteral("기타"), QStringLiteral("a"), COleDateTime(2025, 10, 2, 9, 0, 0));
    ASSERT_EQ(groups->Reload(), 1);
    // With only 업무 between them, rows 0 and 2 are 전체 and 기타. For these, DeleteGroup shows
    // IDS_10291 and F2 starts no edit.
    for (int row : {0, 2}) {
        Click(row);
        Answer(IDS_10291);
        groups->DeleteGroup();
        QTest::keyClick(List(), Qt::Key_F2);
        EXPECT_FALSE(List()->GetEditor()->IsEditing());
    }
    Click(1);
    // Cancelling the confirmation keeps the group. OK then deletes it, this time through the
    // WM_COMMAND route.
    Answer(IDS_10292, IDCANCEL);
    groups->DeleteGroup();
    EXPECT_TRUE(parent->Of(UM_PLOG_GROUP_DELETE).isEmpty());
    Answer(IDS_10292, IDOK);
    SendMessage(groups, WM_COMMAND, ID_PLOG_GROUP_DELETE, 0);
    EXPECT_EQ(parent->Of(UM_PLOG_GROUP_DELETE).size(), 1);
    EXPECT_EQ(parent->groupNames.last(), QStringLiteral("업무"));
    // F2 on an ordinary group does start a rename.
    QTest::keyClick(List(), Qt::Key_F2);
    EXPECT_TRUE(List()->GetEditor()->IsEditing());
}

TEST_F(PlogGroupTest, OnlyThePanesOwnRecordsCanBeDroppedOnAGroup)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("b"), COleDateTime(2025, 10, 2, 9, 0, 0));
    AddPlog(QStringLiteral("기타"), QStringLiteral("a"), COleDateTime(2025, 10, 2, 9, 0, 0));
    ASSERT_EQ(groups->Reload(), 1);
    parent->messages.clear();
    parent->groupNames.clear();
    // Sends drag-enter and then drop to the viewport at the row. It deletes data afterwards
    // because the events do not own it, and returns whether enter was accepted.
    auto drop = [&](QMimeData* data, int row) {
        QDragEnterEvent enter(RowPoint(row), Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(List()->viewport(), &enter);
        QDropEvent event(RowPoint(row), Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(List()->viewport(), &event);
        delete data;
        return enter.isAccepted();
    };
    // A payload of another item kind passes the drag-enter check but produces no group drop.
    QByteArray task(4, '\0');
    task[0] = char(0x88);
    task[1] = char(0x13); // 5000
    EXPECT_TRUE(drop(CreateDragItemMimeData(task), 2));
    // The pane's own payload with an extra byte is also accepted at enter but sends nothing. Plain
    // text is refused already at enter.
    EXPECT_TRUE(drop(CreateDragItemMimeData(PlogDragPayload() + QByteArray(1, 'x')), 2));
    auto* text = new QMimeData;
    text->setText(QStringLiteral("hello"));
    EXPECT_FALSE(drop(text, 2));
    EXPECT_TRUE(parent->Of(UM_PLOG_GROUP_DROP).isEmpty());

    // Only the exact payload sends one UM_PLOG_GROUP_DROP, naming the group of the row it landed
    // on.
    EXPECT_TRUE(drop(CreateDragItemMimeData(PlogDragPayload()), 2));
    EXPECT_EQ(parent->Of(UM_PLOG_GROUP_DROP).size(), 1);
    EXPECT_EQ(parent->groupNames, QStringList{List()->GetRow(2)->title});
}
