// The table reports end to end inside the process: the setup dialog answered
// by real clicks, rows from a recording host, output into a PDF read back
// with poppler.
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "PrintTestKit.h"
#include "print/QDPrint.h"
#include "print/QDPrintManager.h"
#include "print/QDSelectPrintDataWnd.h"
#include "support/FakeClockScope.h"
#include "support/LogTail.h"

using namespace printtest;

namespace {

class PrintReports : public CPrintTest
{
protected:

    // Runs a print of kind with the range; period dates when given.
    QString Print(const QString& name, int kind, int range, QDate start = QDate(), QDate end = QDate(),
                  bool landscape = false)
    {
        // Removing the old file keeps a PDF left from an earlier run from passing the checks
        // below.
        env.pdfPath = TempPdf(name);
        QFile::remove(env.pdfPath);
        // The script runs inside RunPrint below, while this call's arguments are still in scope;
        // it chooses the kind radio 1000 + kind and the range radio 1007 + range, so kind 2 with
        // range 0 clicks controls 1002 and 1007.
        env.setupScript = [&](CQDSelectPrintDataWnd& dialog) {
            ClickRadio(dialog.Control(1000 + kind));
            ClickRadio(dialog.Control(1007 + range));
            // Dates are written only when a start date is given; otherwise the pickers keep
            // whatever the dialog opened with.
            if (start.isValid()) {
                qobject_cast<QDateEdit*>(dialog.Control(1012))->setDate(end);
                qobject_cast<QDateEdit*>(dialog.Control(1011))->setDate(start);
            }
            // Control 2003 switches the sheet to landscape (checked by
            // LandscapeGivesALandscapeSheet).
            if (landscape)
                ClickRadio(dialog.Control(2003));
            // A real mouse press on control 1 ends the dialog; its result is what the environment
            // hands back to the manager.
            QTest::mouseClick(dialog.Control(1), Qt::LeftButton, {}, QPoint(25, 10));
            return dialog.result();
        };
        // RunPrint answers 1 here even when nothing could be written (see
        // AnUnwritableOutputPrintsNothingAndIsLogged).
        EXPECT_EQ(manager.RunPrint(&host), 1);
        return env.pdfPath;
    }

};

TEST_F(PrintReports, TasksListEveryRowWithTheTitleBandAndFooter)
{
    // Forty rows of five cells; the date cycles through the month, so i = 1 gives 2025-03-02 and i
    // = 28 gives 2025-03-01.
    Host().columns = 5;
    for (int i = 1; i <= 40; ++i)
        Host().cells << QStringLiteral("2025-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')) << QStringLiteral("완료")
                     << QStringLiteral("A%1").arg(i) << QStringLiteral("없음")
                     << QStringLiteral("업무 내용 %1 번째 줄").arg(i);
    // Kind 0 with range 1 and an explicit March period.
    const QString pdf = Print(QStringLiteral("tasks.pdf"), 0, 1, QDate(2025, 3, 1), QDate(2025, 3, 31));

    // The host was asked for whole day numbers of the chosen period.
    ASSERT_FALSE(Host().calls.empty());
    const HostCall& call = Host().calls.back();
    EXPECT_EQ(call.type, 5000);
    // A day number is the whole part of the COleDateTime's double value, so midnight of 1 March
    // maps to exactly that day.
    EXPECT_EQ(call.startDay, long(double(COleDateTime(2025, 3, 1, 0, 0, 0))));
    EXPECT_EQ(call.endDay, long(double(COleDateTime(2025, 3, 31, 0, 0, 0))));
    EXPECT_FALSE(call.all);

    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 1);
    // The PDF's page count must match the report's own PageCount, so the footer's total and the
    // real sheets agree.
    EXPECT_EQ(pages, manager.GetReport()->PageCount);
    const QString text = PdfText(pdf);
    // PdfText drops blanks, so every expected string goes through Collapse before it is searched
    // for.
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("● 출력 기간 : 2025년 03월 01일 ~ 2025년 03월 31일")))) << qPrintable(text);
    for (const char* caption : {"날 짜", "상 태", "우선순위", "반 복", "내 용"})
        EXPECT_TRUE(text.contains(Collapse(QString::fromUtf8(caption)))) << caption;
    // Each row's content appears exactly once: no row is dropped or repeated across a page break.
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(text.count(Collapse(QStringLiteral("업무 내용 %1 번째 줄").arg(i))), 1) << i;
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("- Page 1/%1 -").arg(pages))));
    // The footer's time is the fake clock set by CPrintTest.
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("2025년 03월 07일 14:05"))));
    ShotPdf(pdf, 1, QStringLiteral("print-tasks"));
}

TEST_F(PrintReports, PeriodLineForTheWholePeriodAndForOneDay)
{
    // Each case gives a kind and a range with no dates set, and the period line it must print.
    const struct {
        int kind, range;
        const char* expected;
    } cases[] = {
        {1, 2, "● 출력 기간 : 전 체"},
        {2, 0, "● 출력 기간 : : 2025년 03월 07일"},
        {3, 0, "● 출력 기간 : 2025년 03월 07일"},
        {1, 0, "● 출력 기간 : 2025년 03월 07일"},
    };
    for (const auto& c : cases) {
        // ResetHost clears the rows and recorded calls, so every case prints an empty table.
        ResetHost();
        const QString pdf = Print(QStringLiteral("period.pdf"), c.kind, c.range);
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(Collapse(QString::fromUtf8(c.expected)))) << c.expected << "\n" << qPrintable(text);
        // No rows: one page, the empty table and the footer.
        EXPECT_EQ(PdfPages(pdf), 1);
        EXPECT_TRUE(text.contains(Collapse(QStringLiteral("- Page 1/1 -"))));
    }
    // The whole period still sends the dates of the pickers.
    ResetHost();
    // Range 2 with the pickers untouched: the call is flagged all, yet its start day is still the
    // fake clock's day.
    Print(QStringLiteral("all.pdf"), 1, 2);
    ASSERT_FALSE(Host().calls.empty());
    EXPECT_TRUE(Host().calls.back().all);
    EXPECT_EQ(Host().calls.back().startDay, long(double(COleDateTime(2025, 3, 7, 0, 0, 0))));
}

// Searching or copying a saved report gives what is printed: every report's
// title lettering, its period line and its cells read back from the PDF with
// their blanks, and no blank reads back as a control code.
TEST_F(PrintReports, PdfTextIsThePrintedTextWithTheTitle)
{
    const struct {
        int kind, columns;
        const char* title;
        QStringList row;
    } cases[] = {
        {0, 5, "우선업무", {"2025-03-07", "완료", "A1", "없음", "보고서 초안 작성"}},
        {1, 4, "예정일정", {"2025-03-07 09:00", "2025-03-07 10:00", "매주", "주간 회의 안건 확인"}},
        {2, 2, "기록사항", {"2025-03-07", "오늘 배운 것 정리"}},
        {3, 2, "사명서", {"2025-03-07", "가족과 함께 성장하는 삶"}},
    };
    for (const auto& c : cases) {
        ResetHost();
        Host().columns = c.columns;
        Host().cells = c.row;
        // PdfPlainText keeps runs of white space as single blanks, so titles and period lines are
        // matched with their blanks.
        const QString text = PdfPlainText(Print(QStringLiteral("text.pdf"), c.kind, 2));
        // A blank that came back as control code 1 would fail this check.
        EXPECT_FALSE(text.contains(QChar(1))) << c.title << ": " << qPrintable(text);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << c.title << ": " << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("● 출력 기간 : 전 체"))) << c.title << ": " << qPrintable(text);
        EXPECT_TRUE(text.contains(c.row.last())) << c.title << ": " << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("- Page 1/1 -"))) << c.title << ": " << qPrintable(text);
    }
    // env.pdfPath still names the last case's file, the kind 3 report.
    ShotPdf(env.pdfPath, 1, QStringLiteral("print-text-mission"));
}

TEST_F(PrintReports, ALongRecordPrintsEveryLineOnceInOrder)
{
    QString content;
    // Three hundred CRLF-ended lines, "줄001끝" to "줄300끝", all in one cell.
    for (int i = 1; i <= 300; ++i)
        content += QStringLiteral("줄%1끝\r\n").arg(i, 3, 10, QLatin1Char('0'));
    Host().columns = 2;
    Host().cells << QStringLiteral("2025-03-07") << content << QStringLiteral("2025-03-08") << QStringLiteral("다음 기록");
    const QString pdf = Print(QStringLiteral("records.pdf"), 2, 2);
    const int pages = manager.GetReport()->PageCount;
    // One record longer than a page must run on over several pages.
    EXPECT_GT(pages, 3);
    EXPECT_EQ(PdfPages(pdf), pages);
    const QString text = PdfText(pdf);
    // at moves to each line's position, so a line found before the previous one fails EXPECT_GE;
    // the lines hold no blanks, so they match the collapsed text unchanged.
    int at = 0;
    for (int i = 1; i <= 300; ++i) {
        const QString line = QStringLiteral("줄%1끝").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(text.count(Collapse(line)), 1) << qPrintable(line);
        const int found = int(text.indexOf(line, at));
        EXPECT_GE(found, at) << qPrintable(line);
        // A missing line leaves at where it was, so the remaining lines are still checked for
        // order.
        if (found >= 0)
            at = found;
    }
    // The short second record follows the long one once.
    EXPECT_EQ(text.count(Collapse(QStringLiteral("다음 기록"))), 1);
    ShotPdf(pdf, 2, QStringLiteral("print-records"));
}

TEST_F(PrintReports, LandscapeGivesALandscapeSheet)
{
    Host().columns = 2;
    Host().cells << QStringLiteral("2025-03-07") << QStringLiteral("사명 선언");
    const QString pdf = Print(QStringLiteral("mission.pdf"), 3, 0, QDate(), QDate(), true);
    const QSizeF size = PdfPageSize(pdf);
    // A4 landscape in points is about 842 by 595.
    EXPECT_NEAR(size.width(), 842, 1);
    EXPECT_NEAR(size.height(), 595, 1);
    ShotPdf(pdf, 1, QStringLiteral("print-mission"));
}

TEST_F(PrintReports, AnUnwritableOutputPrintsNothingAndIsLogged)
{
    testsupport::LogTail log;
    Host().columns = 2;
    Host().cells << QStringLiteral("2025-03-07") << QStringLiteral("사명");
    env.setupScript = [](CQDSelectPrintDataWnd& dialog) { return ChooseAndRun(dialog, 3, false); };
    // A path under /proc cannot be created, so the print has no file to write into.
    env.pdfPath = QStringLiteral("/proc/no-such-folder/out.pdf");
    EXPECT_EQ(manager.RunPrint(&host), 1);
    EXPECT_FALSE(QFile::exists(env.pdfPath));
    // The failure is logged from CQDPrint::DoPrint.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("CQDPrint::DoPrint"))) << qPrintable(log.Text());
    // No override cursor is left behind after the failed print.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PrintReports, SchedulesReportShowsItsColumns)
{
    Host().columns = 4;
    Host().cells << QStringLiteral("2025-03-07 09:00") << QStringLiteral("2025-03-07 10:00") << QStringLiteral("매주")
                 << QStringLiteral("주간 회의\t안건 %1 확인");
    const QString pdf = Print(QStringLiteral("schedules.pdf"), 1, 0);
    const QString text = PdfText(pdf);
    for (const char* caption : {"시작 일자", "종료 일자", "반 복", "내 용"})
        EXPECT_TRUE(text.contains(Collapse(QString::fromUtf8(caption)))) << caption;
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("주간 회의 안건 %1 확인")))) << qPrintable(text);
    ShotPdf(pdf, 1, QStringLiteral("print-schedules"));
}

} // namespace
