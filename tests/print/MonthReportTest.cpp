// The month report: pages per month, entries in every visible cell of their
// days, order within a cell, repetition with exception rows, and the month
// title glyph strip.
#include <QFile>

#include <gtest/gtest.h>

#include "PrintTestKit.h"
#include "data/Mask.h"
#include "common/DateUtil.h"
#include "data/Schedule.h"
#include "print/QDPrintManager.h"
#include "print/QDPrintMonthSchedule.h"
#include "support/FakeClockScope.h"

using namespace printtest;

namespace {

// Creates a schedule and appends it to the shared host's list, which ByTypeCallback hands out for
// type 5010. The key defaults to "key-" plus the content, so pass a key explicitly when a mask
// must find a record by key, as the moved occurrence below does.
CSchedule* AddSchedule(const QString& content, COleDateTime start, COleDateTime end, const QString& key = QString())
{
    auto* s = new CSchedule;
    s->Content = content;
    s->StartTime = start;
    s->EndTime = end;
    s->SetGUIDKey(key.isEmpty() ? QStringLiteral("key-") + content : key);
    Host().schedules.AddTail(s);
    return s;
}

COleDateTime Day(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return COleDateTime(y, m, d, h, min, s);
}

class MonthReport : public CPrintTest
{
protected:

    // Sets the period on the manager and asks for the month report. GetReport's result is cast to
    // the month report type, so this only holds after RequestMonthSchedules with PRINT_MONTH.
    CQDPrintMonthSchedule* Build(COleDateTime from, COleDateTime to)
    {
        manager.m_periodStart = from;
        manager.m_periodEnd = to;
        manager.RequestMonthSchedules(PRINT_MONTH);
        return static_cast<CQDPrintMonthSchedule*>(manager.GetReport());
    }

    // The texts of the entries of day's cell after filling page.
    static QStringList Entries(CQDPrintMonthSchedule* report, int page, COleDateTime day)
    {
        // The grid holds one page at a time, so FillMonth runs on every query; pages count from 1.
        // A day outside that page's grid gives the marker text instead of an empty list, so "not
        // shown" and "no entries" differ.
        report->FillMonth(page);
        QStringList texts;
        CWVCellData* cell = report->Grid().CellOfDay(day);
        if (!cell)
            return {QStringLiteral("<not in grid>")};
        for (int i = 0; i < cell->GetItemCount(); ++i)
            texts << cell->GetItem(i)->GetLineText();
        return texts;
    }

    // The grid column (0 = Sunday) of day on page.
    static int Column(CQDPrintMonthSchedule* report, int page, COleDateTime day)
    {
        report->FillMonth(page);
        CWVCellData* cell = report->Grid().CellOfDay(day);
        // Cell indices count from 1 across the rows. For example, January 2025's grid starts
        // Sunday 2024-12-29, so 2025-01-29 is index 32 and (32-1)%7 = 3, a Wednesday. -1 means the
        // day is not on the page.
        return cell ? (cell->GetIndex() - 1) % 7 : -1;
    }

};

TEST_F(MonthReport, OnePagePerMonthOfThePeriod)
{
    AddSchedule(QStringLiteral("회의"), Day(2024, 12, 24, 10), Day(2024, 12, 24, 11));
    // The period touches November through February, so the report has four month pages whatever
    // the days of from and to.
    CQDPrintMonthSchedule* report = Build(Day(2024, 11, 3), Day(2025, 2, 10));
    ASSERT_NE(report, nullptr);
    // The host was asked for the grids' whole range, exception rows too.
    ASSERT_EQ(Host().calls.size(), 2u);
    EXPECT_EQ(Host().calls[0].type, 5010);
    // Each grid shows six whole weeks from the Sunday on or before the 1st. November's starts on
    // 2024-10-27; February's starts on Sunday 2025-01-26 and ends 42 days later, on Saturday
    // 2025-03-08. ByTypeCallback stores whole OLE day numbers, so the expected values are
    // converted the same way.
    EXPECT_EQ(Host().calls[0].startDay, long(double(Day(2024, 10, 27))));
    EXPECT_EQ(Host().calls[0].endDay, long(double(Day(2025, 3, 8))));
    // The exception rows are asked for second, under the type the callback answers with the mask
    // list.
    EXPECT_EQ(Host().calls[1].type, 5130);

    env.pdfPath = TempPdf(QStringLiteral("month.pdf"));
    report->ParentWnd = &host;
    report->Orientation = 2;
    // DoPrint goes through the scripted print dialog, which writes to env.pdfPath because it is
    // set.
    report->DoPrint();
    EXPECT_EQ(PdfPages(env.pdfPath), 4);
    const QString text = PdfText(env.pdfPath);
    // PdfText has already removed the blanks, so expected texts go through Collapse too. The
    // footer counts all four pages.
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("- Page 4/4 -"))));
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("10:00 회의")))) << qPrintable(text);
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("12월 01일"))));
    // Page 2 is December, the month holding the schedule.
    ShotPdf(env.pdfPath, 2, QStringLiteral("print-month-december"));
}

// The month title, drawn from glyph pictures, and the entries read back
// from the PDF as printed, blanks included.
TEST_F(MonthReport, PdfTextHoldsTheMonthTitleAndEntries)
{
    AddSchedule(QStringLiteral("주간 회의"), Day(2025, 3, 12, 10), Day(2025, 3, 12, 11));
    CQDPrintMonthSchedule* report = Build(Day(2025, 3, 1), Day(2025, 3, 31));
    ASSERT_NE(report, nullptr);
    env.pdfPath = TempPdf(QStringLiteral("month-text.pdf"));
    report->ParentWnd = &host;
    report->DoPrint();
    // Plain text keeps the blanks, so the title and entries are compared as written. A U+0001
    // would be a blank glyph read back wrongly, which Collapse would otherwise hide.
    const QString text = PdfPlainText(env.pdfPath);
    EXPECT_FALSE(text.contains(QChar(1))) << qPrintable(text);
    for (const char* shown : {"2025년 3월", "10:00 주간 회의", "03월 01일", "일요일", "- Page 1/1 -"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << ": " << qPrintable(text);
}

TEST_F(MonthReport, ASpanShowsInEveryVisibleCellOfItsDays)
{
    AddSchedule(QStringLiteral("출장"), Day(2024, 11, 30, 9), Day(2024, 12, 2, 18));
    CQDPrintMonthSchedule* report = Build(Day(2024, 11, 1), Day(2024, 12, 1));
    // Page 1 is November, whose grid runs to 2024-12-07, so all three days of the trip are visible
    // there. The first day's piece shows its start time; the middle day shows no time.
    EXPECT_EQ(Entries(report, 1, Day(2024, 11, 30)), QStringList{QStringLiteral("09:00  출장")});
    EXPECT_EQ(Entries(report, 1, Day(2024, 12, 1)), QStringList{QStringLiteral("출장")});
    // The last day's piece runs from midnight, so it shows its time.
    EXPECT_EQ(Entries(report, 1, Day(2024, 12, 2)), QStringList{QStringLiteral("00:00  출장")});
    EXPECT_TRUE(Entries(report, 1, Day(2024, 12, 3)).isEmpty());
    // December's grid starts on Sunday the 1st.
    EXPECT_EQ(Entries(report, 2, Day(2024, 11, 30)), QStringList{QStringLiteral("<not in grid>")});
    EXPECT_EQ(Entries(report, 2, Day(2024, 12, 1)), QStringList{QStringLiteral("출장")});
    EXPECT_EQ(Entries(report, 2, Day(2024, 12, 2)), QStringList{QStringLiteral("00:00  출장")});
}

TEST_F(MonthReport, EntriesAreOrderedByTimeThenTextAndPrintedOnOneLine)
{
    AddSchedule(QStringLiteral("나"), Day(2025, 3, 10, 9), Day(2025, 3, 10, 10));
    AddSchedule(QStringLiteral("가"), Day(2025, 3, 10, 9), Day(2025, 3, 10, 10));
    AddSchedule(QStringLiteral("a\r\nb"), Day(2025, 3, 10, 8), Day(2025, 3, 10, 8, 30));
    // With from equal to to there is still one page: March.
    CQDPrintMonthSchedule* report = Build(Day(2025, 3, 1), Day(2025, 3, 1));
    // The 08:00 entry sorts first though it was added last. The two 09:00 entries tie on time and
    // sort by text, 가 before 나, which reverses their insertion order. The CR LF inside the content
    // becomes a single blank.
    EXPECT_EQ(Entries(report, 1, Day(2025, 3, 10)),
              (QStringList{QStringLiteral("08:00  a b"), QStringLiteral("09:00  가"), QStringLiteral("09:00  나")}));
}

TEST_F(MonthReport, ExceptionRowsHideDeletedAndMovedOccurrences)
{
    // Weekly on Mondays from 2025-03-03, 10:00-11:00.
    CSchedule* weekly = AddSchedule(QStringLiteral("주간"), Day(2025, 3, 3, 10), Day(2025, 3, 3, 11));
    weekly->Repeat = 3;
    weekly->RepeatTime = 1;
    weekly->RepeatDayOfWeek = WeekdayMaskMonday;
    weekly->RepeatStartDate = Day(2025, 3, 3);
    // Each exception row points at the weekly record by its key and covers one occurrence's time.
    // A covered occurrence is not printed whether or not ChildFK is set; the moved copy prints as
    // an ordinary record of its own.
    auto mask = [&](COleDateTime start, COleDateTime end, const QString& child) {
        auto* m = new CMask(5130);
        m->RecordType = 2;
        m->RepeatFK = weekly->GetGUIDKey();
        m->ChildFK = child;
        m->StartDay = start;
        m->EndDay = end;
        Host().masks.AddTail(m);
    };
    // The 10th deleted; the 17th moved to the 19th.
    mask(Day(2025, 3, 10, 10), Day(2025, 3, 10, 11), QString());
    mask(Day(2025, 3, 17, 10), Day(2025, 3, 17, 11), QStringLiteral("moved"));
    AddSchedule(QStringLiteral("주간"), Day(2025, 3, 19, 14), Day(2025, 3, 19, 15), QStringLiteral("moved"));

    CQDPrintMonthSchedule* report = Build(Day(2025, 3, 1), Day(2025, 3, 1));
    // The Mondays of March 2025 are 3, 10, 17, 24 and 31. The three without an exception row print
    // at the weekly time.
    for (int d : {3, 24, 31})
        EXPECT_EQ(Entries(report, 1, Day(2025, 3, d)), QStringList{QStringLiteral("10:00  주간")}) << d;
    EXPECT_TRUE(Entries(report, 1, Day(2025, 3, 10)).isEmpty());
    EXPECT_TRUE(Entries(report, 1, Day(2025, 3, 17)).isEmpty());
    EXPECT_EQ(Entries(report, 1, Day(2025, 3, 19)), QStringList{QStringLiteral("14:00  주간")});

    // Without exception rows from the host every occurrence prints.
    Host().answerMasks = false;
    // Rebuilding asks the host again, and this time it answers -1 for the exception rows.
    report = Build(Day(2025, 3, 1), Day(2025, 3, 1));
    EXPECT_EQ(Entries(report, 1, Day(2025, 3, 10)), QStringList{QStringLiteral("10:00  주간")});
}

TEST_F(MonthReport, YearlyHolidaysLandOnTheirDays)
{
    // Both are all-day yearly records with an end time at the last second of the day. 설날 has
    // CalendarType set and is expected on a different date each year (2025-01-29, 2024-02-10),
    // while 삼일절 stays on 1 March.
    CSchedule* seollal = AddSchedule(QStringLiteral("설날"), Day(2023, 1, 22), Day(2023, 1, 22, 23, 59, 59));
    seollal->Allday = 1;
    seollal->Repeat = 6;
    seollal->CalendarType = 1;
    seollal->RepeatStartDate = Day(2023, 1, 22);
    CSchedule* samil = AddSchedule(QStringLiteral("삼일절"), Day(2020, 3, 1), Day(2020, 3, 1, 23, 59, 59));
    samil->Allday = 1;
    samil->Repeat = 6;
    samil->RepeatStartDate = Day(2020, 3, 1);

    CQDPrintMonthSchedule* report = Build(Day(2025, 1, 1), Day(2025, 3, 1));
    EXPECT_EQ(Entries(report, 1, Day(2025, 1, 29)), QStringList{QStringLiteral("설날")});
    // Counting Sunday as 0, 2025-01-29 is a Wednesday (3) and 2025-03-01 is a Saturday (6).
    EXPECT_EQ(Column(report, 1, Day(2025, 1, 29)), 3);
    // Page 3 is March, the third month from January.
    EXPECT_EQ(Entries(report, 3, Day(2025, 3, 1)), QStringList{QStringLiteral("삼일절")});
    EXPECT_EQ(Column(report, 3, Day(2025, 3, 1)), 6);
    // All-day entries carry the all-day colour.
    report->FillMonth(3);
    EXPECT_EQ(report->Grid().CellOfDay(Day(2025, 3, 1))->GetItem(0)->GetColor(), MakeColorRef(237, 217, 196));

    // A second report, for February 2024, checks another year's date of the same record.
    report = Build(Day(2024, 2, 1), Day(2024, 2, 1));
    EXPECT_EQ(Entries(report, 1, Day(2024, 2, 10)), QStringList{QStringLiteral("설날")});
}

TEST_F(MonthReport, BrokenRecordsAreSkippedAndOtherKindsIgnored)
{
    AddSchedule(QStringLiteral("정상"), Day(2025, 3, 5, 9), Day(2025, 3, 5, 10));
    // Four records are expected to be dropped: one ending before it starts, one with an invalid
    // end, one whose Repeat value the report does not handle, and a mask object placed in the
    // schedule list. ScheduleCount counts only what remains.
    AddSchedule(QStringLiteral("거꾸로"), Day(2025, 3, 5, 10), Day(2025, 3, 5, 9));
    CSchedule* bad = AddSchedule(QStringLiteral("무효"), Day(2025, 3, 5, 9), Day(2025, 3, 5, 10));
    bad->EndTime.SetStatus(COleDateTime::invalid);
    CSchedule* kind = AddSchedule(QStringLiteral("반복 오류"), Day(2025, 3, 5, 9), Day(2025, 3, 5, 10));
    kind->Repeat = 9;
    Host().schedules.AddTail(new CMask(5130));  // not a schedule
    CQDPrintMonthSchedule* report = Build(Day(2025, 3, 1), Day(2025, 3, 1));
    EXPECT_EQ(report->ScheduleCount(), 1u);
    EXPECT_EQ(Entries(report, 1, Day(2025, 3, 5)), QStringList{QStringLiteral("09:00  정상")});
}

TEST_F(MonthReport, WithoutTheByTypeCallbackNothingIsPrinted)
{
    // With no by-type callback the month report has no data source. RunPrint returns 0, and the
    // empty offeredRanges and messages show that neither the print dialog nor a message was
    // reached.
    manager.m_pfnPrintDataByType = nullptr;
    env.pdfPath = TempPdf(QStringLiteral("none.pdf"));
    // The old file is removed so that its absence afterwards proves nothing was written.
    QFile::remove(env.pdfPath);
    // Kind 4 picks the month report, and false presses the print button rather than preview.
    env.setupScript = [](CQDSelectPrintDataWnd& dialog) { return ChooseAndRun(dialog, 4, false); };
    EXPECT_EQ(manager.RunPrint(&host), 0);
    EXPECT_FALSE(QFile::exists(env.pdfPath));
    EXPECT_TRUE(env.messages.empty());
    EXPECT_TRUE(env.offeredRanges.empty());
}

TEST_F(MonthReport, MonthTitleStripWidths)
{
    // The strip's width depends on the year and month given, a three-digit year included; the
    // expected pixel values are fixed by the test.
    EXPECT_EQ(CQDPrintMonthSchedule::MonthTitleStripWidth(999, 7), 306);
    EXPECT_EQ(CQDPrintMonthSchedule::MonthTitleStripWidth(2025, 11), 380);
    EXPECT_EQ(CQDPrintMonthSchedule::MakeMonthTitleStrip(999, 7).width(), 306);
    const QImage strip = CQDPrintMonthSchedule::MakeMonthTitleStrip(2025, 11);
    // The strip is 69 pixels high, with one grey byte per pixel.
    EXPECT_EQ(strip.size(), QSize(380, 69));
    EXPECT_EQ(strip.format(), QImage::Format_Grayscale8);
}

} // namespace
