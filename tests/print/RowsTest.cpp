// Rows of the table reports: where rows go on pages, which of their lines a
// page shows, how cells wrap, and how a page of a given resolution is
// measured.
#include <QFontMetrics>
#include <QImage>

#include <array>

#include <gtest/gtest.h>

#include "print/QDPrintData.h"
#include "print/QDPrintManager.h"
#include "print/QDPrintReports.h"
#include "support/LogTail.h"

namespace {

struct PlaceCase {
    std::vector<int> lines;
    int pages;
    // Per row: first page, start line, last page.
    std::vector<std::array<int, 3>> places;
};

TEST(PrintRows, RowsArePlacedOnPagesOfTenLines)
{
    const PlaceCase cases[] = {
        // The third row fits on a page but not in the three lines left: it
        // moves whole to page 2 instead of leaving a fragment on page 1.
        {{3, 4, 5}, 2, {{1, 1, 1}, {1, 4, 1}, {2, 1, 2}}},
        {{6, 4}, 1, {{1, 1, 1}, {1, 7, 1}}},
        {{6, 5, 10, 1}, 4, {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 4}}},
        // Taller than a page: it runs on from where the page stands.
        {{6, 12}, 2, {{1, 1, 1}, {1, 7, 2}}},
        // The second row ends on page 2's last line; the third starts at
        // the top of page 3.
        {{8, 12, 1}, 3, {{1, 1, 1}, {1, 9, 2}, {3, 1, 3}}},
        {{25}, 3, {{1, 1, 3}}},
        {{10, 10}, 2, {{1, 1, 1}, {2, 1, 2}}},
        {{}, 1, {}},
    };
    for (const PlaceCase& c : cases) {
        std::vector<qdprint::RowPlace> places;
        EXPECT_EQ(qdprint::PlaceRows(c.lines, 10, places), c.pages);
        ASSERT_EQ(places.size(), c.places.size());
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].firstPage, c.places[i][0]) << "row " << i;
            EXPECT_EQ(places[i].startLine, c.places[i][1]) << "row " << i;
            EXPECT_EQ(places[i].lastPage, c.places[i][2]) << "row " << i;
        }
    }
}

std::vector<int> Range(int from, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

TEST(PrintRows, EachLineOfARowIsShownOnExactlyOnePage)
{
    // Row 2 of 8, 12, 1: two lines on page 1, ten on page 2.
    CQDPrintData row;
    row.FirstPage = 1;
    row.StartLine = 9;
    row.LastPage = 2;
    row.UsableLines = 10;
    EXPECT_EQ(row.LinesOnPage(12, 1), Range(0, 2));
    EXPECT_EQ(row.LinesOnPage(12, 2), Range(2, 10));
    EXPECT_TRUE(row.LinesOnPage(12, 3).empty());

    // One row of 25: page 2 starts with its eleventh line.
    CQDPrintData tall;
    tall.LastPage = 3;
    tall.UsableLines = 10;
    EXPECT_EQ(tall.LinesOnPage(25, 1), Range(0, 10));
    EXPECT_EQ(tall.LinesOnPage(25, 2), Range(10, 10));
    EXPECT_EQ(tall.LinesOnPage(25, 3), Range(20, 5));
}

TEST(PrintRows, CellsWrapNarrowerThanTheirColumn)
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(83);
    const QFontMetrics metrics(font);
    const int cw = metrics.averageCharWidth();
    const QString text = QString(300, u'가');
    // 39 characters: two character widths of pad; 60: four.
    for (const auto& [chars, pad] : {std::pair{39, 2}, std::pair{60, 4}}) {
        CQDPrintData row;
        row.SetCell(0, text);
        row.GetCell(0)->Width = chars * cw;
        row.CalcLines(font, cw);
        const int wrap = chars * cw - pad * cw;
        const QStringList& lines = row.GetCell(0)->Lines;
        ASSERT_GT(lines.size(), 1);
        const QString first = lines.first().trimmed();
        EXPECT_LE(metrics.horizontalAdvance(first), wrap) << chars;
        EXPECT_GT(metrics.horizontalAdvance(first + u'가'), wrap) << chars;
    }

    CQDPrintData row;
    row.SetCell(0, QStringLiteral("a\tb\r\n\r\nc"));
    row.GetCell(0)->Width = 40 * cw;
    EXPECT_EQ(row.CalcLines(font, cw), 2);
    EXPECT_EQ(row.GetCell(0)->Lines, (QStringList{QStringLiteral("a    b"), QStringLiteral("c")}));

    // "%1" and other markers are text.
    row.SetCell(0, QStringLiteral("%1 %2 &x"));
    row.GetCell(0)->Width = 40 * cw;
    row.CalcLines(font, cw);
    EXPECT_EQ(row.GetCell(0)->Lines, QStringList{QStringLiteral("%1 %2 &x")});
}

// A printed cell breaks between words (a weekday, a Latin word), inside one
// only when it alone is wider than the cell.
TEST(PrintRows, CellsBreakBetweenWords)
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(83);
    const QFontMetrics metrics(font);
    const int cw = metrics.averageCharWidth();
    const struct {
        const char* text;
        const char* fits; // the wrap width is this text's width
        const char* lines;
    } cases[] = {
        {"매주 화요일", "매주 화요", "매주|화요일"},
        {"매월 둘째 주 화요일", "매월 둘째 주 화", "매월 둘째 주|화요일"},
        {"Weekly shopping", "Weekly sho", "Weekly|shopping"},
        {"Supercalifragilistic", "Supercalifr", ""}, // broken where it overflows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CQDPrintData row;
        row.SetCell(0, QString::fromUtf8(c.text));
        // Cells under 40 characters wrap two character widths inside.
        row.GetCell(0)->Width = metrics.horizontalAdvance(QString::fromUtf8(c.fits)) + 2 * cw;
        row.CalcLines(font, cw);
        const QStringList& lines = row.GetCell(0)->Lines;
        if (*c.lines) {
            EXPECT_EQ(lines.join(u'|'), QString::fromUtf8(c.lines));
        } else {
            EXPECT_GT(lines.size(), 1);
            EXPECT_EQ(lines.join(QString()), QString::fromUtf8(c.text));
        }
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), metrics.horizontalAdvance(QString::fromUtf8(c.fits)))
                << line.toStdString();
    }
}

TEST(PrintRows, FlatCellListsMakeRowsOfTheColumnCount)
{
    CQDPrintManager manager;
    QStringList seven;
    for (int i = 0; i < 7; ++i)
        seven << QString::number(i);
    EXPECT_EQ(manager.BuildScheduleReport(seven, 3), 3);
    const auto& rows = manager.GetReport()->Items.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]->GetCellCount(), 1);
    EXPECT_EQ(rows[2]->GetCell(0)->Text, QStringLiteral("6"));

    testsupport::LogTail log;
    EXPECT_EQ(manager.BuildScheduleReport(seven.mid(0, 5), 0), 0);
    EXPECT_TRUE(manager.GetReport()->Items.Rows().empty());
    EXPECT_EQ(log.Text().count(QStringLiteral("Column count 0")), 1);
}

// A device of the given resolution: A4 at that resolution, printable to the
// edge, measured on an image of the same dots per inch.
struct FakeDevice {
    explicit FakeDevice(int dpi) : image(8, 8, QImage::Format_RGB32)
    {
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        device.DpiX = device.DpiY = dpi;
        device.PhysWidth = device.HorzRes = int(8.27 * dpi);
        device.PhysHeight = device.VertRes = int(11.69 * dpi);
        device.Metrics = &image;
    }
    QImage image;
    CPrintPageDevice device;
};

TEST(PrintRows, PagesAreMeasuredAgainstTheReferenceResolution)
{
    const struct {
        int dpi;
        float scaleX, scale;
        int fontPixels;
    } cases[] = {{600, 1, 1, 83}, {300, 2, 4, 42}, {1200, 1, 1, 167}};
    for (const auto& c : cases) {
        FakeDevice fake(c.dpi);
        CQDPrintSchedule report;
        report.CalcMetrics(fake.device);
        EXPECT_EQ(report.ScaleX, c.scaleX) << c.dpi;
        EXPECT_EQ(report.ScaleY, c.scaleX) << c.dpi;
        EXPECT_EQ(report.Scale, c.scale) << c.dpi;
        EXPECT_EQ(report.NormalFont.pixelSize(), c.fontPixels) << c.dpi;
        // A sane text rectangle inside the sheet, several lines high.
        EXPECT_GT(report.TextLeft, 0);
        EXPECT_LT(report.TextRight, fake.device.HorzRes);
        EXPECT_LT(report.TextTop, report.TextBottom);
        EXPECT_LE(report.TextBottom, fake.device.VertRes);
        EXPECT_GT(report.LinesPerPage, 10) << c.dpi;
        EXPECT_GT(report.CharsPerLine, 49) << c.dpi;
    }
}

TEST(PrintRows, NarrowPagesAreNotLaidOut)
{
    FakeDevice fake(600);
    const struct {
        int kind;  // 1 schedules, 2 records
        int chars;
        bool paginated;
        int contentChars;
    } cases[] = {{1, 48, false, 0}, {1, 49, true, 1}, {2, 14, false, 0}, {2, 15, true, 1}};
    for (const auto& c : cases) {
        CQDPrintManager manager;
        QStringList cells = c.kind == 1 ? QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                      QStringLiteral("내용")}
                                        : QStringList{QStringLiteral("a"), QStringLiteral("내용")};
        if (c.kind == 1)
            manager.BuildScheduleReport(cells, 4);
        else
            manager.BuildHistoryReport(cells, 2);
        CQDPrint& report = *manager.GetReport();
        report.CalcMetrics(fake.device);
        report.CharsPerLine = c.chars;
        CPrintInfo info;
        report.PreparePrinting(info);
        report.CalcPageCount(info);
        EXPECT_EQ(info.MaxPage, 1);
        CQDPrintData* row = report.Items.Rows().front();
        const int last = row->GetCellCount() - 1;
        EXPECT_EQ(row->GetCell(last)->Width, c.paginated ? c.contentChars * report.CharWidth : 0) << c.chars;
    }
}

} // namespace
