/*
 * Prints one month grid per page, from the month of PeriodStart to that of PeriodEnd. The manager
 * hands in copies of the schedules and exception rows. For each page, PrintTitle sets m_grid to
 * the page's month and draws the weekday band and cells. PrintBody refills the grid with the
 * schedules that overlap its range, handing repeating ones to ExpandRepeat with the masks, and
 * then draws the contents. PrintHeaderImage adds the common strip and a year-and-month title built
 * from digit glyphs; that title is cached per page until EndPrinting.
 */
#include "print/QDPrintMonthSchedule.h"
#include "print/QDPrintData.h"

#include <QPainter>

#include <algorithm>

#include "data/RepeatExpand.h"
#include "platform/StringTable.h"
#include "print/PrintImages.h"

namespace {

// Glyphs are cut from the print image: digit d is the kDigitWidth-wide cell at x = 37 × d on row
// kDigitY, and the two marks are fixed cells of the same height.
constexpr int kGlyphHeight = 69;
constexpr int kDigitWidth = 37;
constexpr int kDigitY = 356;
constexpr int kMarkWidth = 54;
constexpr QPoint kYearMark(424, 356);
constexpr QPoint kMonthMark(370, 356);

COleDateTime DayStart(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

COleDateTime DayEnd(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59);
}

int DaysInMonth(int year, int month)
{
    const COleDateTime first(year, month, 1, 0, 0, 0);
    const COleDateTime next = month == 12 ? COleDateTime(year + 1, 1, 1, 0, 0, 0) : COleDateTime(year, month + 1, 1, 0, 0, 0);
    // COleDateTime converts to days, so two month starts differ by the month's length. The 0.5
    // rounds off floating error; February 2024 gives 29.
    return int(double(next) - double(first) + 0.5);
}

} // namespace

void CMemoryMaskSource::LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const
{
    const int recordType = MaskRecordTypeOf(record);
    // A record with no mask type or no key gets no spans. Spans are appended, so out keeps
    // whatever it already held.
    if (recordType == 0 || record.GetGUIDKey().isEmpty())
        return;
    for (const CMask& mask : m_masks) {
        if (mask.IsDelete == 0 && mask.RecordType == recordType && mask.RepeatFK == record.GetGUIDKey())
            out.push_back({mask.StartDay, mask.EndDay});
    }
}

bool IsPrintableSchedule(const CSchedule& s)
{
    if (s.StartTime.GetStatus() != COleDateTime::valid || s.EndTime.GetStatus() != COleDateTime::valid)
        return false;
    if (s.EndTime < s.StartTime)
        return false;
    // Besides valid times with the end not before the start, only Repeat values up to 7 are
    // accepted.
    return s.Repeat <= 7;
}

CQDPrintMonthSchedule::CQDPrintMonthSchedule()
{
    Title = StringTableText(2016);
}

CQDPrintMonthSchedule::~CQDPrintMonthSchedule() = default;

void CQDPrintMonthSchedule::AddSchedule(const CSchedule& schedule)
{
    auto copy = std::make_unique<CSchedule>(schedule);
    // Only CRLF pairs become spaces; a lone line feed stays.
    copy->Content.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    m_schedules.push_back(std::move(copy));
}

void CQDPrintMonthSchedule::RemoveAllItems()
{
    m_schedules.clear();
    m_masks.Clear();
    m_grid.RemoveAllEntries();
    CQDPrint::RemoveAllItems();
}

void CQDPrintMonthSchedule::CalcPageCount(CPrintInfo& info)
{
    // At 48 characters per line or fewer nothing is set, so PageCount and info.MaxPage keep their
    // earlier values.
    if (CharsPerLine <= 48)
        return;
    // Example: November 2023 to February 2024 gives 2 − 11 + 12 = 3, hence 4 pages. An end month
    // before the start month in the same year gives one page.
    int months = PeriodEnd.GetMonth() - PeriodStart.GetMonth();
    if (PeriodEnd.GetYear() > PeriodStart.GetYear())
        months += 12 * (PeriodEnd.GetYear() - PeriodStart.GetYear());
    const int pages = months < 0 ? 1 : months + 1;
    Items.SetFirstPage(1);
    Items.SetLastPage(pages);
    info.MaxPage = pages;
    PageCount = pages;
}

COleDateTime CQDPrintMonthSchedule::PageMonth(int page) const
{
    int year = PeriodStart.GetYear();
    // Pages count from 1. With PeriodStart in November, page 3 gives month 13, which becomes
    // January of the next year.
    int month = PeriodStart.GetMonth() + (page - 1);
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    return COleDateTime(year, month, 1, 0, 0, 0);
}

int CQDPrintMonthSchedule::MonthTitleStripWidth(int year, int month)
{
    // The width is a month part (one or two digits) plus a year part (three or four digits); March
    // 2024 gives 91 + 252 = 343.
    return (month >= 10 ? 128 : 91) + (year < 1000 ? 215 : 252);
}

QImage CQDPrintMonthSchedule::MakeMonthTitleStrip(int year, int month)
{
    const QImage& source = qdprint::PrintImage();
    if (source.isNull())
        return QImage();
    const int width = MonthTitleStripWidth(year, month);
    QImage strip(width, kGlyphHeight, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    auto digit = [&](int d, int x) {
        p.drawImage(QPoint(x, 0), source, QRect(kDigitWidth * d, kDigitY, kDigitWidth, kGlyphHeight));
    };
    // Years of 1000 and over get a thousands digit that shifts the rest one digit right. Smaller
    // years still draw three digits, so 987 shows 9, 8 and 7.
    const int x0 = year >= 1000 ? kDigitWidth : 0;
    if (year >= 1000)
        digit(year / 1000 % 10, 0);
    digit(year / 100 % 10, x0);
    digit(year / 10 % 10, x0 + 37);
    digit(year % 10, x0 + 74);
    p.drawImage(QPoint(x0 + 111, 0), source, QRect(kYearMark, QSize(kMarkWidth, kGlyphHeight)));
    int x = x0 + 185;
    if (month >= 10) {
        digit(month / 10, x);
        x += kDigitWidth;
    }
    digit(month % 10, x);
    x += kDigitWidth;
    p.drawImage(QPoint(x, 0), source, QRect(kMonthMark, QSize(kMarkWidth, kGlyphHeight)));
    p.end();
    // Unpainted gaps stay white, and the strip is handed back in grayscale.
    return strip.convertToFormat(QImage::Format_Grayscale8);
}

void CQDPrintMonthSchedule::PrintHeaderImage(QPainter& painter, CPrintInfo& info)
{
    DrawHeaderImage(painter, info, kHeaderStripWidth, 308, 0, QStringLiteral("Month"));
    const COleDateTime month = PageMonth(info.CurPage);
    // The title strip is rebuilt only when the page changes; m_titleStripPage 0 forces a rebuild.
    if (m_titleStripPage != info.CurPage) {
        m_titleStrip = MakeMonthTitleStrip(month.GetYear(), month.GetMonth());
        m_titleStripPage = info.CurPage;
    }
    if (m_titleStrip.isNull())
        return;
    const QSize header = StripPageSize(QSize(kHeaderStripWidth, kGlyphHeight));
    const QSize size = StripPageSize(m_titleStrip.size());
    // The title sits 300 units to the right of where the header strip ends on the page.
    const int x = int(TextLeft + header.width() / Scale + 300);
    int y = info.DrawRect.top();
    // Only in portrait does the title drop by the top margin.
    if (Orientation != 2)
        y += int(MarginY / Scale);
    const QRect placed(QPoint(x, y), size);
    painter.drawImage(placed, m_titleStrip);
    // The year and month also go into the text layer over the picture.
    qdprint::DrawTextLayer(painter, placed, QString::asprintf("%d년 %d월", month.GetYear(), month.GetMonth()),
                           NormalFont);
}

QRect CQDPrintMonthSchedule::GridRect(const CPrintInfo& info) const
{
    const QSize header = StripPageSize(QSize(kHeaderStripWidth, kGlyphHeight));
    // The grid starts below the top margin and the header strip and runs down to the text bottom.
    // QRect corner points are inclusive, hence the − 1.
    const int top = int(info.DrawRect.top() + MarginY / Scale + header.height() / Scale);
    return QRect(QPoint(TextLeft, top), QPoint(TextRight - 1, TextBottom - 1));
}

void CQDPrintMonthSchedule::PrintTitle(QPainter& painter, CPrintInfo& info)
{
    // The grid font is 8.5 points at weight 400, sized for the horizontal resolution.
    m_gridFont = PrintFont(85, DpiX, 400);
    m_grid.SetFont(m_gridFont);
    // The grid is set to the page's month before it is drawn.
    m_grid.SetDate(PageMonth(info.CurPage));
    const QRect area = GridRect(info);
    m_grid.DrawWeekdayBand(painter, area);
    m_grid.DrawCells(painter, area);
}

void CQDPrintMonthSchedule::PrintBody(QPainter& painter, CPrintInfo& info)
{
    PrintCalendarBody(painter, info);
}

BOOL CQDPrintMonthSchedule::IsRecordInRange(const CBaseData* record) const
{
    const auto* s = static_cast<const CSchedule*>(record);
    COleDateTime first, last;
    GetGridRange(first, last);
    // The span widens by the repeat dates whether or not the schedule repeats; any overlap with
    // the grid range counts.
    const COleDateTime spanStart = std::min(s->StartTime, COleDateTime(s->RepeatStartDate));
    const COleDateTime spanEnd = std::max(s->EndTime, s->GetRepeatEndTime());
    return spanStart <= last && spanEnd >= first;
}

COleDateTime CQDPrintMonthSchedule::GetVisibleStart() const
{
    COleDateTime first, last;
    GetGridRange(first, last);
    return first;
}

COleDateTime CQDPrintMonthSchedule::GetVisibleEnd() const
{
    COleDateTime first, last;
    GetGridRange(first, last);
    return last;
}

void CQDPrintMonthSchedule::GetGridRange(COleDateTime& first, COleDateTime& last) const
{
    m_grid.GetRange(first, last);
}

void CQDPrintMonthSchedule::AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd,
                                          const COleDateTime&, const COleDateTime&, CBaseData* record)
{
    Q_UNUSED(occEnd);
    // The stepper's span runs to the next step of the series; an occurrence
    // itself keeps the schedule's time of day and length.
    const auto& schedule = *static_cast<CSchedule*>(record);
    const COleDateTime& st = schedule.StartTime;
    const COleDateTime start(occStart.GetYear(), occStart.GetMonth(), occStart.GetDay(), st.GetHour(), st.GetMinute(),
                             st.GetSecond());
    // Example: a schedule from 09:30 to 11:00, stepped onto the 14th, becomes the 14th from 09:30
    // to 11:00.
    Place(start, start + (schedule.EndTime - schedule.StartTime), schedule);
}

void CQDPrintMonthSchedule::Place(const COleDateTime& start, const COleDateTime& end, const CSchedule& schedule)
{
    COleDateTime first, last;
    m_grid.GetRange(first, last);
    // A span wholly outside the grid range is dropped; the rest is clipped to it.
    if (end < first || start > last)
        return;
    const COleDateTime s = std::max(start, first);
    const COleDateTime e = std::min(end, last);
    const long firstDay = long(double(DayStart(s)));
    const long lastDay = long(double(DayStart(e)));
    // One entry goes in per day. For example, 22:00 on the 3rd to 02:00 on the 5th gives
    // 22:00–23:59:59, the whole 4th, and 00:00–02:00, each marked all-day when the schedule is.
    for (long d = firstDay; d <= lastDay; ++d) {
        const COleDateTime day(static_cast<double>(d));
        COleDateTime pieceStart = DayStart(day), pieceEnd = DayEnd(day);
        if (d == firstDay)
            pieceStart = s;
        if (d == lastDay)
            pieceEnd = e;
        const int number = m_grid.AddEntry(day, pieceStart, pieceEnd, schedule.Content);
        if (schedule.Allday)
            m_grid.SetAllDay(number);
    }
}

void CQDPrintMonthSchedule::FillMonth(int page)
{
    const COleDateTime month = PageMonth(page);
    m_grid.SetDate(month);
    // m_monthFirst and m_monthLast bound the calendar month, up to 23:59:59 of its last day; first
    // and last below are the grid's range.
    m_monthFirst = month;
    m_monthLast = COleDateTime(month.GetYear(), month.GetMonth(), DaysInMonth(month.GetYear(), month.GetMonth()), 23,
                               59, 59);
    COleDateTime first, last;
    m_grid.GetRange(first, last);

    std::vector<CSchedule*> candidates;
    for (const auto& s : m_schedules) {
        COleDateTime spanStart = s->StartTime, spanEnd = s->EndTime;
        // Only repeating schedules widen their span by the repeat dates.
        if (s->Repeat != 0) {
            spanStart = std::min(spanStart, COleDateTime(s->RepeatStartDate));
            spanEnd = std::max(spanEnd, s->GetRepeatEndTime());
        }
        if (spanStart <= last && spanEnd >= first)
            candidates.push_back(s.get());
    }
    // By time of day, then by text; equal keys keep the host's order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const CSchedule* a, const CSchedule* b) {
        // The key is hour × 100 + minute, so 9:05 sorts as 905, ahead of 10:00 at 1000.
        const int ta = a->StartTime.GetHour() * 100 + a->StartTime.GetMinute();
        const int tb = b->StartTime.GetHour() * 100 + b->StartTime.GetMinute();
        if (ta != tb)
            return ta < tb;
        return a->Content < b->Content;
    });
    // Single schedules are placed directly; a repeating one goes to ExpandRepeat with the grid
    // range, this report and the masks.
    for (CSchedule* s : candidates) {
        if (s->Repeat == 0)
            Place(s->StartTime, s->EndTime, *s);
        else
            ExpandRepeat(first, last, s, this, m_masks);
    }
}

void CQDPrintMonthSchedule::PrintCalendarBody(QPainter& painter, CPrintInfo& info)
{
    FillMonth(info.CurPage);
    // The grid is filled for the page's month just before its contents are drawn.
    m_grid.DrawContents(painter, GridRect(info), COleDateTime::GetCurrentTime());
}

void CQDPrintMonthSchedule::EndPrinting()
{
    CQDPrint::EndPrinting();
    // The cached title strip is dropped, and the page reset to 0 makes the next run rebuild it.
    m_titleStrip = QImage();
    m_titleStripPage = 0;
}
