// The grid's pixels on the probe atlas, attachment look-ups per paint, drops,
// and screenshots for a person to judge (TRELLANE_SHOTS).
#include <QApplication>
#include <QFontMetrics>
#include <QMimeData>

#include "data/Schedule.h"
#include "support/DrawnText.h"
#include "support/TestSupport.h"
#include "ui/DragDrop.h"
#include "FakeDocServices.h"
#include "GXTestSupport.h"
#include "UiTestSupport.h"

using namespace gxtest;

namespace {

// BodyImage grabs the body widget's pixels so they can be compared with the atlas.
class GridPaintTest : public GridFixture
{
protected:
    QImage BodyImage() { return Body()->grab().toImage(); }
};

TEST_F(GridPaintTest, TaskIconsComeFromTheirSkinCells)
{
    // The probe atlas stays installed while skin lives, so drawn icon pixels can be matched
    // against atlas.Pixel.
    uitest::ScopedSkin skin(uitest::ProbeAtlas());
    const CSkinAtlas& atlas = uitest::ProbeAtlas();
    Make(1, QSize(600, 300));
    for (int i = 0; i < 10; ++i)
        grid->AddItem(Task(QStringLiteral("t%1").arg(i), i % 7, i), -1, -1);
    grid->SelectCellAt(3, -1, true);
    grid->SelectCellAt(9, -1, true);
    const QImage image = BodyImage();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const bool selected = i == 3 || i == 9;
        const QRect row = grid->GetBody()->RowRect(i);
        // Centred in columns 0 (25 wide) and 1 (35 wide).
        const QPoint status(4 + 8, row.top() + (row.height() - 16) / 2 + 8);
        // The priority icon is 13 high at x 25 + 9, probed 8 right and 6 down.
        const QPoint priority(25 + 9 + 8, row.top() + (row.height() - 13) / 2 + 6);
        // Status cells are 16 wide, from y 1225 when selected and 1241 otherwise; priority cells
        // are 17 wide at y 1195 or 1208. Row 3, selected, status 3: atlas (56, 1233).
        EXPECT_EQ(image.pixel(status), atlas.Pixel(16 * (i % 7) + 8, (selected ? 1225 : 1241) + 8));
        EXPECT_EQ(image.pixel(priority), atlas.Pixel(17 * i + 8, (selected ? 1195 : 1208) + 6));
        // The selection fill (or the background) beside the text.
        const QRgb fill = image.pixel(590, row.top() + 2);
        EXPECT_EQ(fill, selected ? qRgb(249, 230, 163) : grid->BackColor().rgb());
    }
    const QImage header = grid->GetHeader()->grab().toImage();
    EXPECT_EQ(header.pixel(100, 10), qRgb(225, 217, 209));
}

TEST_F(GridPaintTest, AttachmentIconsAreAskedOncePerPaint)
{
    uitest::ScopedSkin skin(uitest::ProbeAtlas());
    const CSkinAtlas& atlas = uitest::ProbeAtlas();
    CFakeDocServices doc;
    Make(4, QSize(500, 300));
    CPlog* withFile = Plog("일기", "첨부 있음");
    CPlog* without = Plog("일기", "첨부 없음");
    grid->AddItem(withFile, -1, -1);
    grid->AddItem(without, -1, -1);
    doc.attachments.insert(withFile, 1);
    // Reset after adding, so only asks made by the paint below are counted.
    doc.attachmentCalls = 0;
    QImage image = BodyImage();
    // One paint asks for both rows in a single GetAttachmentCounts call.
    EXPECT_EQ(doc.attachmentCalls, 1);
    const QRect row = grid->GetBody()->RowRect(0);
    // Column 1 inset by 1: right edge 499, icon at 499 - 16 - 19.
    const QPoint icon(499 - 16 - 19 + 8, row.top() + 1 + 8);
    // Only the record with a count in doc.attachments shows the icon; row 1 falls back to 0 and
    // shows none.
    EXPECT_EQ(image.pixel(icon), atlas.Pixel(81 + 8, 680 + 8));
    const QRect row1 = grid->GetBody()->RowRect(1);
    EXPECT_NE(image.pixel(icon.x(), row1.top() + 9), atlas.Pixel(81 + 8, 680 + 8));
    // Known flags are not asked again; an updated cell is.
    BodyImage();
    EXPECT_EQ(doc.attachmentCalls, 1);
    // UpdateCell drops row 1's known flag, so the next paint asks once more; the grid's own
    // counter agrees with the fake's.
    grid->UpdateCell(grid->FindCell(1, -1), nullptr);
    BodyImage();
    EXPECT_EQ(doc.attachmentCalls, 2);
    EXPECT_EQ(grid->GetCounters().attachmentCalls, 2);
}

// What is measured is what is drawn: every wrapped line of a record is drawn
// whole, beside the attachment icon as without it, and no text is lost
// between the lines.
TEST_F(GridPaintTest, WrappedLinesAreDrawnAsMeasuredBesideTheAttachmentIcon)
{
    const QString text = QStringLiteral("오늘의 기록 첨부 테스트 Daily record with attachments");
    // What the cell shows is the category in brackets before the text.
    const QString shown = QStringLiteral("[기타] ") + text;
    struct Case
    {
        int mode;
        int width;
        bool attached;
    };
    // Mode 3 at four widths with the icon and one width without it, so lines break at different
    // places.
    const Case cases[] = {
        {3, 160, true}, {3, 220, true}, {3, 300, true}, {3, 420, true}, {3, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.width << " attached " << c.attached);
        // A fresh fake per case keeps attachments of an earlier case from carrying over.
        CFakeDocServices doc;
        MakeWith(c.mode, QSize(c.width, 300), [](CGXSmartListCtrl* g) {
            g->SetStyleFlag(CGXSmartListCtrl::WrapText, true);
        });
        CPlog* plog = Plog("기타", text);
        const GXCell* cell = grid->AddItem(plog, -1, -1);
        if (c.attached)
            doc.attachments.insert(plog, 1);
        // Paints the body onto a recording device and returns each drawn string in order.
        const QStringList drawn = testsupport::CDrawnTextDevice::TextsOf(Body());
        EXPECT_EQ(cell->HasAttachments(), c.attached);
        const QStringList measured = cell->GetText().split(QStringLiteral("\r\n"));
        EXPECT_EQ(drawn.join(u'|').toStdString(), measured.join(u'|').toStdString());
        // Spaces are removed on both sides, so all the shown text's other characters must appear
        // in the lines, in order.
        EXPECT_EQ(measured.join(QString()).remove(u' '), QString(shown).remove(u' '));
        // Reset to null after deleting so no deleted grid is left in the fixture before the next
        // case makes another.
        delete grid;
        grid = nullptr;
    }
}

TEST_F(GridPaintTest, OnlyThePrivateTypeIsDropped)
{
    Make(2, QSize(600, 300));
    // Sends a drag-enter and only if the body accepts it the drop; returns whether the enter was
    // accepted.
    auto drop = [this](QMimeData* data, QPoint at) {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Body(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        if (accepted)
            QApplication::sendEvent(Body(), &dropped);
        return accepted;
    };
    QMimeData text;
    text.setText("from elsewhere");
    // Plain text is refused at the enter step, so no drop is sent.
    EXPECT_FALSE(drop(&text, QPoint(200, 50)));
    // The private type comes from CreateDragItemMimeData; the unique_ptr frees it since the events
    // do not own their mime data.
    std::unique_ptr<QMimeData> own(CreateDragItemMimeData("payload"));
    EXPECT_TRUE(drop(own.get(), QPoint(200, 50)));
    const std::vector<Sent> drops = owner.Of(UM_DROP_ITEM);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].lParam, 2); // 166 < 200 <= 249
}

// Builds a schedule entry on 2025-10-15 at hour:30 with the given all-day flag and category, for
// AddItem to show.
CSchedule* Appointment(const QString& text, int hour, int allday, int category)
{
    auto* s = new CSchedule;
    s->Content = text;
    s->StartTime = COleDateTime(2025, 10, 15, hour, 30, 0);
    s->Allday = allday;
    s->Category = category;
    return s;
}

// Each second text fits its column whole in the grid's font: no syllable of a
// date or an all-day mark is cut.
TEST_F(GridPaintTest, SecondTextsOfAppointmentsAndJournalEntries)
{
    // Compares the second text's width in the grid's font with column 0's text width and prints
    // the text on failure.
    auto fits = [this](const GXCell* cell) {
        EXPECT_LE(QFontMetrics(grid->GetFont()).horizontalAdvance(cell->GetSecondText()),
                  grid->GetColumnTextWidth(0))
            << cell->GetSecondText().toStdString();
    };
    Make(5, QSize(400, 300));
    // A timed entry shows hour and minute; all-day entries show a mark chosen by category.
    const std::pair<CSchedule*, const char*> appointments[] = {
        {Appointment("a", 9, 0, 0), "09 : 30"},
        {Appointment("b", 9, 1, 0), "  종일"},
        {Appointment("c", 9, 1, 1), "기념일"},
        {Appointment("d", 9, 1, 2), "  생일"},
    };
    for (const auto& [appointment, second] : appointments) {
        const GXCell* cell = grid->AddItem(appointment, -1, -1);
        EXPECT_EQ(cell->GetSecondText(), QString::fromUtf8(second));
        fits(cell);
    }
    delete grid;
    Make(4, QSize(400, 300));
    for (int month : {3, 10, 12}) {
        CPlog* plog = Plog("여행", "제주도 %1 메모");
        // The day is 7 + month: March gives the 10th, shown as 2025년 03월 10일.
        plog->SetCreateTime(COleDateTime(2025, month, 7 + month, 10, 0, 0));
        const GXCell* cell = grid->AddItem(plog, -1, -1);
        fits(cell);
        if (month == 3) {
            EXPECT_EQ(cell->GetText(), "[여행] 제주도 %1 메모");
            EXPECT_EQ(cell->GetSecondText(), "2025년 03월 10일");
        }
    }
}

// Screenshots on the program's own atlas.
TEST_F(GridPaintTest, Screenshots)
{
    // Only runs when the variable is set.
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    uitest::ScopedSkin skin(uitest::RealAtlas());
    const QStringList texts = {
        QStringLiteral("주간 회의 자료 준비"),
        QStringLiteral("Send the quarterly report to the finance team"),
        QStringLiteral("치과 예약 확인하고 보험 서류 챙기기"),
        QStringLiteral("프로젝트 일정표를 갱신하고 각 담당자에게 변경된 마감일을 알려 주기, "
                       "특히 디자인 팀과 QA 팀의 일정이 겹치지 않도록 조율할 것"),
        QStringLiteral("장보기: 우유, 달걀, 사과"),
        QStringLiteral("Read chapter 4\r\nand write notes"),
        QStringLiteral("운동 30분"),
    };
    Make(1, QSize(480, 420));
    for (int i = 0; i < 30; ++i)
        grid->AddItem(Task(texts[i % texts.size()], i % 7, i % 10), -1, -1);
    grid->ScrollToPosition(0);
    grid->SelectCellAt(3, -1, true);
    grid->SelectCellAt(4, -1, true);
    QApplication::processEvents();
    testsupport::SaveShot(grid, "grid_mode1_tasks");
    delete grid;

    CFakeDocServices doc;
    Make(4, QSize(480, 300));
    // Records alternate two categories, one per day from 1 October; every third gets 1 or 2
    // attachments.
    for (int i = 0; i < 12; ++i) {
        CPlog* plog = Plog(i % 2 ? QStringLiteral("일기") : QStringLiteral("업무"), texts[i % texts.size()]);
        plog->SetCreateTime(COleDateTime(2025, 10, 1 + i, 9, 0, 0));
        grid->AddItem(plog, -1, -1);
        if (i % 3 == 0)
            doc.attachments.insert(plog, 1 + i % 2);
    }
    grid->ScrollToPosition(0);
    grid->SelectCellAt(2, -1, true);
    QApplication::processEvents();
    testsupport::SaveShot(grid, "grid_mode4_records");
}

} // namespace
