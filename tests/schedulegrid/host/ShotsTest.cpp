// Screenshots for a person to look at (TRELLANE_SHOTS=dir): the day and the
// week, and the week at device-pixel ratio 2.
#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "GridFixture.h"
#include "support/TestSupport.h"

using namespace griddisp;

namespace {
QVariant ShotsI2(int v) { return QVariant::fromValue(qint16(v)); }
QVariant ShotsColor(quint32 v) { return QVariant::fromValue(OleColor{v}); }

// Does nothing unless TRELLANE_SHOTS names a folder; otherwise it renders the widget on white into
// a pixmap twice its size with device-pixel ratio 2, so it paints at its normal size with doubled
// pixels, and saves name.png there.
void SaveAtRatio2(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("TRELLANE_SHOTS");
    if (dir.isEmpty())
        return;
    QPixmap pixmap(widget->size() * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::white);
    widget->render(&pixmap);
    pixmap.save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}
} // namespace

// The day view with overlapping, two-line and all-day items, scrolled five wheel steps and with
// item 4 selected; then the week with a coloured title, items on alternate days, three all-day
// items on day 1, typed Korean text and a hover over the all-day strip.
TEST_F(GridFixture, ShotsOfDayAndWeek)
{
    ASSERT_EQ(host->Create(QSize(500, 700)), S_OK);
    host->SetDate(2025, 3, 7);
    host->AddAppointment(540, 600, kFriday, QStringLiteral("A 주간 회의"));
    host->AddAppointment(570, 660, kFriday, QStringLiteral("B 고객 방문"));
    host->AddAppointment(630, 690, kFriday, QStringLiteral("C 점심"));
    host->AddAppointment(780, 870, kFriday, QStringLiteral("보고서 작성\r\n검토 요청"));
    host->SetAppointAllDay(host->AddAppointment(0, 1439, kFriday, QStringLiteral("창립 기념일")));
    host->SetAppointAllDay(host->AddAppointment(0, 1439, kFriday, QStringLiteral("출장")));
    for (int i = 0; i < 5; ++i) // from 07:30
        host->SetMouseWheelVal(-120);
    host->Method(SetAppointSelect, {ShotsI2(4)});
    host->Pump();
    const QImage day = host->Control()->grab().toImage();
    // The grab is checked even when no screenshots are saved, so painting still runs.
    EXPECT_FALSE(day.isNull());
    testsupport::SaveShot(host->Control(), QStringLiteral("schedulegrid-day"));

    auto week = std::make_unique<CGridTestHost>();
    ASSERT_EQ(week->Create(QSize(777, 700), 7), S_OK);
    week->SetDate(2025, 3, 7);
    week->Method(SetTitleFontColor, {ShotsI2(0), ShotsColor(0x3C64FA)});
    for (int d = 0; d < 7; d += 2) {
        week->AddAppointment(540, 600, kSunday + d, QStringLiteral("회의 %1").arg(d));
        week->AddAppointment(570, 690, kSunday + d, QStringLiteral("방문"));
        week->AddAppointment(600, 630, kSunday + d, QStringLiteral("통화"));
    }
    for (int i = 0; i < 3; ++i)
        week->SetAppointAllDay(week->AddAppointment(0, 1439, kSunday + 1, QStringLiteral("휴가 %1").arg(i)));
    week->SetAppointAllDay(week->AddAppointment(0, 1439, kSunday + 4, QStringLiteral("생일")));
    for (int i = 0; i < 5; ++i)
        week->SetMouseWheelVal(-120);
    // Double-clicks a cell in the sixth column, then types into whatever widget has focus
    // afterwards.
    week->DoubleClick(QPoint(560 + 50, 56 + 2 * 25 + 12));
    week->Type(QStringLiteral("새 일정 입력"));
    week->Hover(QPoint(160 + 92, 40));
    week->Pump();
    testsupport::SaveShot(week->Control(), QStringLiteral("schedulegrid-week"));
    SaveAtRatio2(week->Control(), QStringLiteral("schedulegrid-week@2x"));
    // The week at 777 pixels wide still keeps columns 100 wide.
    EXPECT_EQ(week->Int(week->Get(ColumnWidth)), 100);
}
