// Today's records pane of the day view: only daily records of the shown day,
// whatever the document's shared result list holds; pasting and dropping
// onto the day; the one-line setting; its buttons.
#include "PlogTestKit.h"
#include "data/PrimaryTask.h"
#include "data/QDRecordset.h"
#include "data/Schedule.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/TodayPlogView.h"

using namespace plogtest;

namespace {

class TodayPlogTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        m_doc->SetRegInt(QStringLiteral("PlogMultiLineDay"), 1);
    }
    std::unique_ptr<CTodayPlogView> MakePane(const COleDateTime& day)
    {
        auto pane = std::make_unique<CTodayPlogView>(nullptr);
        pane->resize(300, 400);
        pane->SetDate(day);
        pane->LoadRecords();
        return pane;
    }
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
    auto* schedule = new CSchedule;
    schedule->Content = QStringLiteral("appointment");
    schedule->SetCreateTime(COleDateTime(2025, 10, 8, 8, 0, 0));
    m_doc->GetDataList(DT_SCHEDULE, shared);
    ASSERT_NE(shared, nullptr);
    shared->AddTail(schedule);
    auto pane = MakePane(day);
    ASSERT_EQ(pane->List()->GetCellCount(), 1);
    EXPECT_EQ(*pane->List()->FindCell(0, 0)->GetItem()->GetString(0), QStringLiteral("today"));
    m_doc->ClearResultList();

    // Buttons 20 x 20 along the bottom, 40 apart from the right.
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane->Button(i)->geometry(), QRect(300 - 39 - (3 - i) * 40, 400 - 20, 20, 20)) << i;
}

TEST_F(TodayPlogTest, PastingAndDroppingAddRecordsOfTheShownDay)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("copied"), COleDateTime(2025, 10, 8, 9, 0, 0));
    auto pane = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    pane->List()->SelectCellAt(0, -1, true);
    pane->CopyToClipboard(false);
    // The same day: nothing; another day: a record of that day.
    pane->PasteFromClipboard();
    EXPECT_EQ(Count(QStringLiteral("Plog")), 1);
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
    SendMessage(pane.get(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&payload), 0);
    EXPECT_EQ(pane->List()->GetCellCount(), 2);
    EXPECT_EQ(Count(QStringLiteral("Plog")), 3);
    EXPECT_EQ(Count(QStringLiteral("Primarytask")), 1);
    // Short or empty payloads are ignored.
    for (const QByteArray& bad : {payload.left(10), QByteArray(), WriteDragItemData(DragItemData{0, 0, 5000, 0, {}, 0}, false)})
        SendMessage(pane.get(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&bad), 0);
    EXPECT_EQ(Count(QStringLiteral("Plog")), 3);
}

TEST_F(TodayPlogTest, TabTogglesOneLineRowsAndTheSettingStays)
{
    auto pane = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    EXPECT_TRUE(pane->IsOneLine());
    QTest::keyClick(pane->List(), Qt::Key_Tab);
    EXPECT_FALSE(pane->IsOneLine());
    EXPECT_FALSE(pane->List()->GetStyleFlag(1));
    int stored = -1;
    ASSERT_TRUE(m_doc->GetRegInt(QStringLiteral("PlogMultiLineDay"), &stored));
    EXPECT_EQ(stored, 0);
    auto again = MakePane(COleDateTime(2025, 10, 8, 0, 0, 0));
    EXPECT_FALSE(again->IsOneLine());
}
