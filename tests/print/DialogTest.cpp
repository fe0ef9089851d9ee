// The setup dialog driven with real clicks and keys.
#include <QCalendarWidget>
#include <QComboBox>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QDateEdit>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include "PrintTestKit.h"
#include "print/QDPrintManager.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/WeekendColors.h"
#include "print/QDSelectPrintDataWnd.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"

using namespace printtest;

namespace {

class PrintDialog : public ::testing::Test
{
protected:
    std::unique_ptr<CQDSelectPrintDataWnd> Open(BOOL printMode, const QStringList& groups = {})
    {
        auto dialog = std::make_unique<CQDSelectPrintDataWnd>(nullptr, printMode, groups, nullptr);
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }
    static bool Checked(CQDSelectPrintDataWnd& d, int id)
    {
        return qobject_cast<QAbstractButton*>(d.Control(id))->isChecked();
    }
    static void Click(CQDSelectPrintDataWnd& d, int id)
    {
        ClickRadio(d.Control(id));
    }

    testsupport::CFakeClockScope clock{COleDateTime(2025, 3, 7, 14, 5, 0)};
    CScriptedEnvironment env;
};

TEST_F(PrintDialog, MonthKindSwitchesRangeAndOrientation)
{
    auto d = Open(TRUE);
    EXPECT_EQ(d->GetTitle(), QStringLiteral("인쇄 설정"));
    Click(*d, 1004);
    EXPECT_TRUE(Checked(*d, 1010));
    EXPECT_TRUE(Checked(*d, 2003));
    EXPECT_TRUE(d->Control(2011)->isVisible());
    EXPECT_FALSE(d->Control(1011)->isVisible());
    testsupport::SaveShot(d.get(), QStringLiteral("print-setup-month"));
    Click(*d, 1003);
    EXPECT_TRUE(Checked(*d, 1007));
    EXPECT_TRUE(Checked(*d, 2001));
    EXPECT_FALSE(d->Control(2011)->isVisible());
    EXPECT_TRUE(d->Control(1011)->isVisible());
}

TEST_F(PrintDialog, GroupsListOtherLast)
{
    auto d = Open(TRUE, {QStringLiteral("가"), QStringLiteral("기타"), QStringLiteral("나")});
    auto* combo = qobject_cast<QComboBox*>(d->Control(2022));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("전체"), QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("기타")}));
    EXPECT_EQ(combo->currentIndex(), 0);
    Click(*d, 1002);
    EXPECT_TRUE(combo->isVisible());
}

TEST_F(PrintDialog, StartAfterEndIsRefusedAndTheDialogStays)
{
    auto d = Open(TRUE);
    Click(*d, 1008);
    auto* start = qobject_cast<QDateEdit*>(d->Control(1011));
    auto* end = qobject_cast<QDateEdit*>(d->Control(1012));
    // Moving the start past the end moves the end along ...
    start->setDate(QDate(2025, 4, 1));
    EXPECT_EQ(end->date(), QDate(2025, 4, 1));
    // ... and the end before the start moves the start.
    end->setDate(QDate(2025, 3, 2));
    EXPECT_EQ(start->date(), QDate(2025, 3, 2));
    // A month period that ends before it starts is refused.
    Click(*d, 1004);
    qobject_cast<QComboBox*>(d->Control(2013))->setCurrentIndex(5);
    qobject_cast<QComboBox*>(d->Control(2016))->setCurrentIndex(0);
    QTest::mouseClick(d->Control(1), Qt::LeftButton, {}, QPoint(25, 10));
    EXPECT_EQ(env.messages, std::vector<int>{2004});
    EXPECT_TRUE(d->isVisible());
}

TEST_F(PrintDialog, YearsOutsideTheRangeAreRefused)
{
    auto d = Open(TRUE);
    Click(*d, 1004);
    auto* year = qobject_cast<QSpinBox*>(d->Control(2011));
    year->setFocus();
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2441"));
    EXPECT_LE(year->value(), 2440);
    EXPECT_EQ(year->minimum(), 1900);
    // The start year's step up raises the end year with it.
    year->setValue(2030);
    EXPECT_EQ(qobject_cast<QSpinBox*>(d->Control(2014))->value(), 2030);
}

TEST_F(PrintDialog, PreviewRunHasNoPrintButtonAndEnterPreviews)
{
    auto d = Open(FALSE);
    EXPECT_EQ(d->GetTitle(), QStringLiteral("인쇄 미리보기 설정"));
    EXPECT_FALSE(d->Control(1)->isVisible());
    EXPECT_EQ(d->Control(1015)->pos(), QPoint(CQDSelectPrintDataWnd::kWidth - 120, CQDSelectPrintDataWnd::kHeight - 30));
    d->Control(1015)->setFocus();
    QTest::keyClick(d->Control(1015), Qt::Key_Return);
    EXPECT_EQ(d->result(), 1015);
}

TEST_F(PrintDialog, TabAndShiftTabFollowTheirTable)
{
    auto d = Open(TRUE);
    Click(*d, 1008);  // the period is chosen
    const struct {
        int from;
        bool back;
        int to;
    } cases[] = {
        {2001, false, 1015}, {2003, false, 1015}, {1008, false, 1011}, {1011, false, 1012}, {1012, false, 2001},
        {2001, true, 1012},  {2, true, 1},        {1, true, 1015},     {1015, true, 2001},  {1011, true, 1008},
    };
    for (const auto& c : cases) {
        QWidget* from = d->Control(c.from);
        from->setFocus();
        QTest::keyClick(from, c.back ? Qt::Key_Backtab : Qt::Key_Tab, c.back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), d->Control(c.to)) << c.from << (c.back ? " back" : "");
    }
    // In the month range the year edits join the list.
    Click(*d, 1004);
    EXPECT_EQ(d->NextTabStop(1010, false), 2011);
    EXPECT_EQ(d->NextTabStop(2011, true), 1010);
    EXPECT_EQ(d->NextTabStop(2003, true), 2016);
    EXPECT_EQ(d->NextTabStop(2016, false), 2003);
}

// The date's drop-down calendar speaks the program's language, as the
// program sets it up at its start: Korean month and day names, the week
// from Sunday, whatever the desktop's language.
TEST_F(PrintDialog, TheDropDownCalendarIsKoreanWithTheWeekFromSunday)
{
    const QLocale before;
    UseLocaleForQtWidgets(QLocale(QLocale::Korean, QLocale::SouthKorea));
    auto d = Open(TRUE);
    Click(*d, 1008);
    auto* start = qobject_cast<QDateEdit*>(d->Control(1011));
    start->setDate(QDate(2026, 12, 15));
    // A click on the drop-down arrow.
    QTest::mousePress(start, Qt::LeftButton, {}, QPoint(start->width() - 6, start->height() / 2));
    QCalendarWidget* calendar = start->calendarWidget();
    ASSERT_TRUE(calendar && calendar->isVisible());

    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Sunday);
    auto* days = calendar->findChild<QTableView*>();
    ASSERT_TRUE(days);
    QStringList header;
    for (int column = 0; column < 7; ++column)
        header << days->model()->index(0, column).data().toString();
    EXPECT_EQ(header.join(u' ').toStdString(), "일 월 화 수 목 금 토");
    // The month reads year first, as the planner's calendars read it, also
    // after a turn to the next month and back.
    const auto monthBar = [calendar] {
        QList<QToolButton*> buttons;
        for (QToolButton* button : calendar->findChildren<QToolButton*>())
            if (button->isVisible() && !button->text().isEmpty())
                buttons << button;
        std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
        QStringList texts;
        for (QToolButton* button : buttons)
            texts << button->text();
        return texts.join(u' ').toStdString();
    };
    EXPECT_EQ(monthBar(), "2026년 12월");
    calendar->showNextMonth();
    EXPECT_EQ(monthBar(), "2027년 1월");
    calendar->showPreviousMonth();
    EXPECT_EQ(monthBar(), "2026년 12월");
    // Sundays red and Saturdays blue, the day names and the days alike.
    const auto colourAt = [days](int row, int column) {
        return days->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    };
    for (int row : {0, 2}) {
        EXPECT_EQ(colourAt(row, 0), ColorFromRef(kSundayTextColor)) << row;
        EXPECT_EQ(colourAt(row, 6), ColorFromRef(kSaturdayTextColor)) << row;
        EXPECT_NE(colourAt(row, 3), ColorFromRef(kSundayTextColor)) << row;
    }
    // The dialog with the calendar dropped down over it.
    QWidget* popup = calendar->window();
    QImage shot(d->size().expandedTo(QSize(popup->geometry().right() - d->geometry().left() + 1,
                                            popup->geometry().bottom() - d->geometry().top() + 1)),
                QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    painter.drawImage(0, 0, d->grab().toImage());
    painter.drawImage(popup->geometry().topLeft() - d->geometry().topLeft(), popup->grab().toImage());
    painter.end();
    testsupport::SaveShot(shot, QStringLiteral("print-date-calendar"));
    popup->hide();
    QLocale::setDefault(before);
}

// No print queue is no reason to refuse: both runs open the dialog (the
// preview lays out on the locale's paper, printing writes a PDF file).
TEST_F(PrintDialog, NoPrinterStillOpensTheDialog)
{
    env.printers = false;
    int opened = 0;
    env.setupScript = [&](CQDSelectPrintDataWnd&) {
        ++opened;
        return 2;
    };
    CQDPrintManager manager;
    QWidget host;
    EXPECT_EQ(manager.RunPreview(&host), 0);
    EXPECT_EQ(manager.RunPrint(&host), 0);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(env.messages.empty());
}

} // namespace
