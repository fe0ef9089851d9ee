// Screenshots of the month grid on the real atlas for a person to judge
// (TRELLANE_SHOTS=dir): January and February 2025 with Sunday first and their
// holidays, lunar notes and about 150 entries of every kind (pieces of
// multi-day appointments, all-day colour, overflowing days, a selected entry,
// today 2025-01-15); February 2025 with Monday first; the tip over a day
// header that lists three kinds.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "MonthGridSupport.h"
#include "common/DateUtil.h"
#include "data/DataType.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "support/TestSupport.h"

using gridtest::Day;

namespace {

// Background given by Piece to schedule entries that run from 00:00 to 23:59, so the shots show
// all-day colour.
constexpr COLORREF kAllDayColor = MakeColorRef(237, 217, 196);

const char* const kAppointments[] = {"팀 회의", "치과 예약", "고객 미팅", "점심 약속", "운동",
                                     "Project review", "세미나", "가족 모임", "출장 준비"};
const char* const kTasks[] = {"보고서 작성", "메일 회신", "예산안 검토", "자료 정리", "Call back Kim"};
const char* const kRecords[] = {"[업무] 회의록", "[개인] 일기", "[기타] 독서 메모", "[업무] 아이디어"};

class MonthGridShots : public gridtest::GridFixture
{
protected:
    // The document is made before the base SetUp builds the grid, and the real atlas is installed
    // after it, replacing the probe skin that GridFixture's member installed.
    void SetUp() override
    {
        doc = std::make_unique<gridtest::CDocScope>();
        GridFixture::SetUp();
        CSkinContext::Install(&realSkin);
    }
    // Undoes SetUp in reverse: the grid and its owner go first, then the skin, then the document
    // they may still refer to.
    void TearDown() override
    {
        GridFixture::TearDown();
        CSkinContext::Install(nullptr);
        doc.reset();
    }

    // Icon 0 marks tasks, 2 records, 1 everything else; only ids above zero, the entries the grid
    // accepted, are counted in added.
    void Piece(const COleDateTime& start, const COleDateTime& end, const QString& text, int type)
    {
        const int icon = type == DT_PRIMARYTASK ? 0 : type == DT_PLOG ? 2 : 1;
        const int id = grid->AddItem(start, end, text, type, icon);
        // For example, "구글: 연차" from 00:00 to 23:59:59 is coloured, but the trip's first piece,
        // starting at 14:00, is not.
        if (id > 0 && (type == DT_SCHEDULE || type == DT_GOOGLESCHEDULE) && start.GetHour() == 0 &&
            start.GetMinute() == 0 && end.GetHour() == 23 && end.GetMinute() == 59)
            grid->SetItemColor(id, kAllDayColor);
        if (id > 0)
            ++added;
    }

    // A fixed mix over the shown six weeks, as the view lays records out.
    void Fill()
    {
        grid->RemoveAllItems();
        added = 0;
        // A fixed seed makes every run draw the same mix; next(n) takes bits 16 and up of a linear
        // congruential step, giving 0 to n-1.
        unsigned seed = 12345;
        auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        // Cells are numbered from 1, so the dates run on one day per cell from the first shown
        // cell.
        const COleDateTime first = grid->FindCell(1)->GetDate();
        for (int i = 0; i < CWMDateCtrl::kCellCount; ++i) {
            const COleDateTime day = AddDays(first, i);
            const int y = day.GetYear(), m = day.GetMonth(), d = day.GetDay();
            // Cells 4, 13, 22 and so on in steps of nine get eight entries to force overflowing
            // days; the rest get one to six.
            const int busy = (i % 9 == 4) ? 8 : 1 + int(next(6));
            for (int k = 0; k < busy; ++k) {
                // Hours 8 to 17, so timed appointments end between 9:00 and 18:00.
                const int hour = 8 + int(next(10));
                // Case 0 is a timed appointment, 1 a task at the hour, 2 a record at ten past, 3
                // an all-day entry of either schedule kind.
                switch (next(4)) {
                case 0:
                    Piece(Day(y, m, d, hour, 30 * int(next(2)), 0), Day(y, m, d, hour + 1, 0, 0),
                          QString::fromUtf8(kAppointments[next(9)]), DT_SCHEDULE);
                    break;
                case 1:
                    Piece(Day(y, m, d, hour, 0, 0), Day(y, m, d, hour, 0, 0), QString::fromUtf8(kTasks[next(5)]),
                          DT_PRIMARYTASK);
                    break;
                case 2:
                    Piece(Day(y, m, d, hour, 10, 0), Day(y, m, d, hour, 10, 0),
                          QString::fromUtf8(kRecords[next(4)]), DT_PLOG);
                    break;
                default:
                    Piece(Day(y, m, d), Day(y, m, d, 23, 59, 59), QString::fromUtf8("구글: 연차"),
                          next(2) ? DT_GOOGLESCHEDULE : DT_SCHEDULE);
                    break;
                }
            }
        }
        // A three-day trip from 14:00 to 10:00: first, middle and last pieces.
        Piece(Day(2025, 1, 21, 14, 0, 0), Day(2025, 1, 21, 23, 59, 59), QString::fromUtf8("부산 출장"), DT_SCHEDULE);
        Piece(Day(2025, 1, 22), Day(2025, 1, 22, 23, 59, 59), QString::fromUtf8("부산 출장"), DT_SCHEDULE);
        Piece(Day(2025, 1, 23), Day(2025, 1, 23, 10, 0, 0), QString::fromUtf8("부산 출장"), DT_SCHEDULE);
        // Layout runs once after all entries are in, so cells place pieces, colours and overflow
        // marks together.
        grid->LayoutCells();
    }

    // Clicks the middle of the cell's first entry to select it; the ASSERT ends only this helper,
    // not the test.
    void SelectFirstEntryOf(int index)
    {
        CWVCellData* cell = grid->FindCell(index);
        ASSERT_GT(cell->GetItemCount(), 0);
        QTest::mouseClick(grid, Qt::LeftButton, {}, cell->GetItem(0)->GetRect().center());
    }

    CSkinContext realSkin{&uitest::RealAtlas()};
    std::unique_ptr<gridtest::CDocScope> doc;
    int added = 0;
};

TEST_F(MonthGridShots, MonthsWithHolidaysLunarNotesAndEntries)
{

    ShowMonth(2025, 1);
    Fill();
    // About 150 entries are drawn; 130 leaves room for entries the grid refuses.
    EXPECT_GE(added, 130);
    SelectFirstEntryOf(16);
    testsupport::SaveShot(grid, QStringLiteral("month_grid_2025_01_sunday"));

    ShowMonth(2025, 2);
    Fill();
    EXPECT_GE(added, 130);
    SelectFirstEntryOf(10);
    testsupport::SaveShot(grid, QStringLiteral("month_grid_2025_02_sunday"));

    // The third argument 2 puts Monday first; the default 1 puts Sunday first.
    ShowMonth(2025, 2, 2);
    Fill();
    testsupport::SaveShot(grid, QStringLiteral("month_grid_2025_02_monday"));
}

TEST_F(MonthGridShots, TipOverADayHeaderWithThreeKinds)
{
    // Records as the view attaches them: the document writes their summaries.
    ShowMonth(2025, 1);
    // Unlike Piece, each entry gets CItemData holding its record, which the document uses to write
    // the tip's summaries.
    auto attach = [&](CBaseData* record, const COleDateTime& start, const COleDateTime& end, const QString& text,
                      int type, int icon) {
        const int id = grid->AddItem(start, end, text, type, icon);
        grid->SetItemData(id, std::make_unique<CItemData>(text, record, TRUE));
    };
    auto* meeting = new CSchedule;
    meeting->Content = QString::fromUtf8("팀 회의\r\n3층 회의실");
    meeting->StartTime = Day(2025, 1, 8, 9, 0, 0);
    meeting->EndTime = Day(2025, 1, 8, 10, 0, 0);
    attach(meeting, meeting->StartTime, meeting->EndTime, meeting->Content, DT_SCHEDULE, 1);
    auto* client = new CSchedule;
    client->Content = QString::fromUtf8("고객 미팅");
    client->StartTime = Day(2025, 1, 8, 14, 0, 0);
    client->EndTime = Day(2025, 1, 8, 15, 30, 0);
    attach(client, client->StartTime, client->EndTime, client->Content, DT_SCHEDULE, 1);
    auto* task = new CPrimaryTask;
    task->Content = QString::fromUtf8("보고서 작성");
    task->TaskDate = Day(2025, 1, 8);
    task->Status = 1;
    task->Priority = 1;
    attach(task, task->TaskDate, task->TaskDate, task->Content, DT_PRIMARYTASK, 0);
    auto* note = new CPlog;
    note->Content = QString::fromUtf8("회의록 정리");
    note->Group.Content = QString::fromUtf8("업무");
    note->SetCreateTime(Day(2025, 1, 8, 18, 10, 0));
    attach(note, note->GetCreateTime(), note->GetCreateTime(), QString::fromUtf8("[업무] 회의록 정리"), DT_PLOG, 2);
    grid->LayoutCells();

    // The header of the cell holding the 8 January entries.
    const QPoint over = grid->FindCell(11)->GetHeaderRect().center();
    const QString text = grid->GetToolTipText(over);
    // Four entries give three banners: the two schedules share one section, with the task and the
    // record in their own.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("====== 예정일정 ======\r\n")));
    EXPECT_EQ(text.count(QStringLiteral("====== ")), 3);
    // A real ToolTip event makes the grid open the QToolTip itself, so the test sees the window
    // the user would see.
    QHelpEvent help(QEvent::ToolTip, over, grid->mapToGlobal(over));
    QCoreApplication::sendEvent(grid, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    QWidget* tip = nullptr;
    // QTipLabel is Qt's class for the tip window; the visible one is the tip just opened.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()) == "QTipLabel")
            tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), 800);
    // The grid with the tip where it opened.
    QPixmap canvas = grid->grab();
    {
        QPainter painter(&canvas);
        painter.drawPixmap(grid->mapFromGlobal(tip->pos()), tip->grab());
    }
    // SaveShot takes a widget, so the combined picture goes into a label sized to it.
    QLabel holder;
    holder.setPixmap(canvas);
    holder.resize(canvas.size());
    testsupport::SaveShot(&holder, QStringLiteral("month_grid_tip"));
    // Hiding the tip keeps it from lingering into the next test.
    QToolTip::hideText();
}

} // namespace
