/*
 * Drives one printed report. DoPrint sets up a QPrinter at 600 dpi and runs the environment's
 * print dialog. If the report was not laid out beforehand, it then runs PreparePrinting and
 * BeginPrinting, which measures the page through CalcMetrics and paginates through CalcPageCount.
 * Finally it prints each page of the range through PrintPage: header image, title, body, footer.
 * CalcMetrics sets the fonts, character width, line height and the text rectangle that the title,
 * pagination, row and footer code all use, so it must run before them. The header strip is cut
 * once per run and dropped again by EndPrinting.
 */
#include "print/QDPrint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

#include "common/LogWriter.h"
#include "platform/StringTable.h"
#include "platform/gui/FontUtil.h"
#include "print/PrintEnvironment.h"
#include "print/PrintImages.h"

namespace {

// The wait cursor for the length of a scope, put back on every way out.
class CWaitCursorScope
{
public:
    CWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursorScope() { QApplication::restoreOverrideCursor(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;
};

// The height in pixels of every strip cut from image 2005.
constexpr int kStripHeight = 69;

QString FormatDay(const COleDateTime& day)
{
    return QString::asprintf("%04d년 %02d월 %02d일", day.GetYear(), day.GetMonth(), day.GetDay());
}

} // namespace

CPrintPageDevice CPrintPageDevice::FromPrinter(QPrinter& printer)
{
    CPrintPageDevice device;
    device.DpiX = printer.resolution();
    device.DpiY = printer.resolution();
    // pageRect is the printable area and paperRect the whole sheet; CalcMetrics takes their
    // difference as the hardware margins.
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    device.HorzRes = page.width();
    device.VertRes = page.height();
    device.PhysWidth = paper.width();
    device.PhysHeight = paper.height();
    device.Metrics = &printer;
    return device;
}

QFont PrintFont(int tenthsOfPoint, int dpi, int weight)
{
    // Multiply, then divide, rounded (83 pixels for 10 points at 600 dpi).
    const int pixels = int((qint64(tenthsOfPoint) * dpi + 360) / 720);
    QFont font = CreateResourceFont(2009, std::max(pixels, 1), weight);
    return font;
}

int PrintScale(int dpi)
{
    // Above the reference the quotient would be 0; such printers are asked
    // for 600 dots per inch, and the scale never drops below 1.
    return dpi > 0 ? std::max(600 / dpi, 1) : 1;
}

CQDPrint::CQDPrint()
{
    FaceName = StringTableText(2009);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    PeriodStart = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    PeriodEnd = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59);
}

CQDPrint::~CQDPrint()
{
    // Rows added through AddItem are owned by the report and deleted here.
    delete Preview.data();
    RemoveAllItems();
}

BOOL CQDPrint::PreparePrinting(CPrintInfo& info)
{
    // The default is a single page; the real count comes only from BeginPrinting.
    info.MaxPage = 1;
    info.MinPage = 1;
    Items.SetFirstPage(1);
    Items.SetLastPage(1);
    PageCount = 1;
    return TRUE;
}

void CQDPrint::BeginPrinting(const CPrintPageDevice& device, CPrintInfo& info)
{
    CalcMetrics(device);
    CalcPageCount(info);
}

void CQDPrint::PrintBody(QPainter& painter, CPrintInfo& info)
{
    PrintItems(painter, info);
}

void CQDPrint::EndPrinting()
{
    // Clearing both lets the next print run cut the strip again.
    HeaderStrip = QImage();
    m_stripTried = false;
}

void CQDPrint::PrintCalendarBody(QPainter&, CPrintInfo&) {}

void CQDPrint::PrintPage(QPainter& painter, CPrintInfo& info)
{
    PrintHeaderImage(painter, info);
    PrintTitle(painter, info);
    PrintBody(painter, info);
    PrintFooter(painter, info);
}

void CQDPrint::AddItem(CQDPrintData* row)
{
    Items.Add(row);
}

void CQDPrint::RemoveAllItems()
{
    // Each row is deleted before the list is cleared, so the list never holds freed rows.
    for (CQDPrintData* row : Items.Rows())
        delete row;
    Items.Clear();
}

void CQDPrint::CalcMetrics(const CPrintPageDevice& device)
{
    DpiX = device.DpiX;
    DpiY = device.DpiY;
    ScaleX = float(PrintScale(DpiX));
    ScaleY = float(PrintScale(DpiY));
    // Scale is the product of both axes' scales, so it is 1 at 600 by 600 dpi.
    Scale = ScaleX * ScaleY;

    BoldFont = PrintFont(PointSize * 10, DpiX, 700);
    NormalFont = PrintFont(PointSize * 10, DpiX, 400);
    const QFontMetrics metrics = device.Metrics ? QFontMetrics(NormalFont, device.Metrics) : QFontMetrics(NormalFont);
    // The columns are sized in average characters of this font. The Korean
    // faces installed here average narrower than their digits, so a column
    // of 14 would wrap a 10-character date: the average is taken no
    // narrower than the widest digit, as with the half-width Latin of the
    // face the columns were drawn for.
    int widestDigit = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QChar(digit)));
    // The floor of 1 also keeps the divisions and remainders below from dividing by zero.
    CharWidth = std::max({metrics.averageCharWidth(), widestDigit, 1});
    // Lines are spaced at 1.4 times the font height plus its leading, at least 1 pixel.
    LineHeight = std::max(int(metrics.height() * 1.4 + metrics.leading()), 1);

    HorzRes = device.HorzRes;
    VertRes = device.VertRes;
    PhysWidth = device.PhysWidth;
    PhysHeight = device.PhysHeight;
    // A printer reporting less than 200 pixels of margin, a third of an inch at 600 dpi, is given
    // 200.
    MarginX = std::max(PhysWidth - HorzRes, 200);
    MarginY = std::max(PhysHeight - VertRes, 200);

    int left = LeftMarginChars * CharWidth + MarginX;
    int right = HorzRes - RightMarginChars * CharWidth - MarginX;
    const int t = int((TopMarginLines * LineHeight - 167) / Scale);
    int top = int(MarginY / Scale + MarginY / 2 + t);
    int bottom = VertRes - int(BottomMarginLines * LineHeight / Scale) - MarginY;

    // The part of the width that is not a whole number of characters is split between the two
    // sides. At least 6 pixels are always trimmed, by taking one more character when the leftover
    // is small. Example: a width of 4820 with CharWidth 50 leaves 20, so 10 comes off each side
    // and 4800, exactly 96 characters, remains. Rows of lines work the same way.
    int rx = (right - left) % CharWidth;
    if (rx < 6)
        rx += CharWidth;
    int ry = (bottom - top) % LineHeight;
    if (ry < 6)
        ry += LineHeight;
    left += rx / 2;
    right -= rx / 2;
    top += ry / 2;
    bottom -= ry / 2;

    TextWidth = right - left;
    TextHeight = bottom - top;
    CharsPerLine = TextWidth / CharWidth;
    // One line is held back because TextTop sits one line below the computed top.
    LinesPerPage = TextHeight / LineHeight - 1;
    TextLeft = left;
    TextRight = right;
    TextBottom = bottom;
    TextTop = top + LineHeight;
    FirstLineY = TextTop;
    // The footer runs from the text bottom to the page end, plus half the vertical trim.
    FooterHeight = VertRes - TextBottom + ry / 2;
}

QString CQDPrint::PeriodText(const QString& singleDateForm) const
{
    QString text = StringTableText(2015);
    // RangeChoice 2 replaces the dates with the fixed string 2017.
    if (RangeChoice == 2)
        return text + StringTableText(2017);
    const QString start = FormatDay(PeriodStart);
    const QString end = FormatDay(PeriodEnd);
    // Example: a period of one day uses the single-date form; a period of several days reads
    // "start ~ end".
    if (start != end)
        return text + start + QStringLiteral(" ~ ") + end;
    // The form holds one "%s"; the date is put in without a second pass.
    QString form = singleDateForm;
    return text + form.replace(QStringLiteral("%s"), start);
}

void CQDPrint::PrintListTitle(QPainter& painter, const std::vector<Column>& fixed, int lastCaptionId,
                              const QString& singleDateForm)
{
    painter.save();
    painter.setFont(BoldFont);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(Qt::black);
    qdprint::DrawTextFormat(painter, QRect(QPoint(TextLeft, TextTop), QPoint(TextRight - 1, TextTop + LineHeight - 1)),
                            PeriodText(singleDateForm), qdprint::FormatLeft);

    // The tinted caption band sits one line below the period line, and the frame drawn next
    // encloses everything from the band down to TextBottom.
    const int bandTop = TextTop + LineHeight;
    painter.fillRect(QRect(QPoint(TextLeft, bandTop), QPoint(TextRight - 1, bandTop + LineHeight - 1)),
                     QColor(225, 217, 209));
    painter.drawLine(TextLeft, bandTop, TextRight, bandTop);
    painter.drawLine(TextRight, bandTop, TextRight, TextBottom);
    painter.drawLine(TextRight, TextBottom, TextLeft, TextBottom);
    painter.drawLine(TextLeft, TextBottom, TextLeft, bandTop + 2);

    const int captionTop = bandTop + 4;
    std::vector<int> boundaries;
    int x = TextLeft;
    // Fixed columns go left to right, chars * CharWidth each, and the last caption takes what
    // remains. Each right edge is kept for the vertical separators.
    for (const Column& column : fixed) {
        const int w = column.chars * CharWidth;
        qdprint::DrawTextFormat(painter, QRect(QPoint(x, captionTop), QPoint(x + w - 1, captionTop + LineHeight - 1)),
                                StringTableText(column.captionId), qdprint::FormatCenter);
        x += w;
        boundaries.push_back(x);
    }
    qdprint::DrawTextFormat(painter, QRect(QPoint(x, captionTop), QPoint(TextRight - 1, captionTop + LineHeight - 1)),
                            StringTableText(lastCaptionId), qdprint::FormatCenter);
    painter.restore();

    // PrintItems draws rows from RowsTop, so it depends on this title having been printed first.
    RowsTop = captionTop + LineHeight;
    RowsLeft = TextLeft;
    // These lines are drawn after restore(), so they use the pen the caller left on the painter.
    painter.drawLine(TextLeft, RowsTop, TextRight, RowsTop);
    for (int bx : boundaries)
        painter.drawLine(bx, captionTop, bx, TextBottom);
}

void CQDPrint::PaginateRows(CPrintInfo& info, const std::vector<Column>& fixed, int minChars)
{
    // A page too narrow for minChars lays nothing out, and the previous page range stays.
    if (CharsPerLine < minChars)
        return;
    int fixedChars = 0;
    for (const Column& c : fixed)
        fixedChars += c.chars;
    // Two lines of every page are kept out of the row area.
    const int usable = LinesPerPage - 2;
    std::vector<int> counts;
    counts.reserve(Items.Rows().size());
    for (CQDPrintData* row : Items.Rows()) {
        for (auto& [index, cell] : const_cast<std::map<int, CQDPrintData::CQDPrintInfo>&>(row->Cells())) {
            if (index < int(fixed.size())) {
                cell.Width = fixed[size_t(index)].chars * CharWidth;
            } else {
                // Example: with CharsPerLine 96 and fixed columns of 14 and 10 characters, the
                // last column gets 72 characters.
                cell.Width = (CharsPerLine - fixedChars) * CharWidth;
                cell.Format = qdprint::FormatLeft;
            }
        }
        row->UsableLines = usable;
        row->LineHeight = LineHeight;
        counts.push_back(row->CalcLines(NormalFont, CharWidth));
    }
    std::vector<qdprint::RowPlace> places;
    // PlaceRows fills one place per row with its first and last page and its start line, and
    // returns the page count.
    const int pages = qdprint::PlaceRows(counts, usable, places);
    for (size_t i = 0; i < places.size(); ++i) {
        CQDPrintData* row = Items.Rows()[i];
        row->FirstPage = places[i].firstPage;
        row->StartLine = places[i].startLine;
        row->LastPage = places[i].lastPage;
        row->LineCount = counts[i];
    }
    Items.SetFirstPage(1);
    // A report with no rows still has one page.
    Items.SetLastPage(std::max(pages, 1));
    info.MaxPage = std::max(pages, 1);
    PageCount = info.MaxPage;
}

void CQDPrint::PrintItems(QPainter& painter, CPrintInfo& info)
{
    painter.save();
    painter.setFont(NormalFont);
    painter.setPen(Qt::black);
    for (CQDPrintData* row : Items.Rows()) {
        row->LineHeight = LineHeight;
        row->UsableLines = LinesPerPage - 2;
        const int offset = (row->StartLine - 1) * LineHeight;
        const int top = RowsTop + offset;
        row->Draw(painter, TextLeft, top, TextRight, top + LineHeight, info.CurPage, offset);
    }
    painter.restore();
}

void CQDPrint::PrintFooter(QPainter& painter, CPrintInfo& info)
{
    painter.save();
    painter.setFont(NormalFont);
    painter.setPen(Qt::black);
    const QRect band(QPoint(TextLeft, TextBottom), QPoint(TextRight - 1, TextBottom + FooterHeight - 1));
    // The page number is centred and the print time right-aligned in the same footer band.
    qdprint::DrawTextFormat(painter, band, QString::asprintf("- Page %d/%d -", info.CurPage, info.MaxPage),
                            qdprint::FormatCenter);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // An invalid current time prints every field as -1 instead of reading from it.
    const bool ok = now.GetStatus() == COleDateTime::valid;
    const QString time = QString::asprintf("%04d년 %02d월 %02d일 %02d:%02d", ok ? now.GetYear() : -1,
                                           ok ? now.GetMonth() : -1, ok ? now.GetDay() : -1, ok ? now.GetHour() : -1,
                                           ok ? now.GetMinute() : -1);
    qdprint::DrawTextFormat(painter, band, time, qdprint::FormatRight);
    painter.restore();
}

QImage CQDPrint::MakeStrip(int width, int sourceX, int sourceY)
{
    const QImage& source = qdprint::PrintImage();
    if (source.isNull())
        return QImage();
    // The white fill means any part of the source rectangle that lies outside the image stays
    // white; the result is turned to grayscale.
    QImage strip(width, kStripHeight, QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        p.drawImage(QPoint(0, 0), source, QRect(sourceX, sourceY, width, kStripHeight));
    }
    return strip.convertToFormat(QImage::Format_Grayscale8);
}

QSize CQDPrint::StripPageSize(const QSize& pixels) const
{
    // Example: a strip 1200 pixels wide at 600 dpi with Scale 1 gives 1200 * 2540 / 600 = 5080.
    const int w = int(qint64(pixels.width()) * 2540 / std::max(DpiX, 1) / Scale);
    const int h = int(qint64(pixels.height()) * 2540 / std::max(DpiY, 1) / Scale);
    return QSize(w, h);
}

QRect CQDPrint::DrawHeaderImage(QPainter& painter, const CPrintInfo& info, int stripWidth, int sourceX, int sourceY,
                                const QString& lettering)
{
    // Only one attempt is made per run, so an unreadable image is not retried on each page.
    if (!m_stripTried) {
        HeaderStrip = MakeStrip(stripWidth, sourceX, sourceY);
        m_stripTried = true;
    }
    if (HeaderStrip.isNull())
        return QRect();
    const QSize size = StripPageSize(HeaderStrip.size());
    int y = info.DrawRect.top();
    // Orientation 2, landscape in DoPrint, puts the strip at the top of the drawing area; other
    // orientations move it down by MarginY / Scale.
    if (Orientation != 2)
        y += int(MarginY / Scale);
    const QRect placed(QPoint(TextLeft, y), size);
    painter.drawImage(placed, HeaderStrip);
    qdprint::DrawTextLayer(painter, placed, lettering, NormalFont);
    return placed;
}

void CQDPrint::DoPrint()
{
    // Nothing is printed without a parent window or while the last page is negative.
    if (!ParentWnd || Items.GetLastPage() < 0)
        return;
    // The scope object restores the cursor on every return below.
    CWaitCursorScope wait;
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(600);
    printer.setFullPage(false);
    IPrintEnvironment::SetUpPageWithoutQueue(printer);
    printer.setPageOrientation(Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(Title);

    int minPage = 1, maxPage = 1;
    // A report laid out beforehand offers its own page range; otherwise the dialog sees only page
    // 1.
    if (LaidOut) {
        minPage = Items.GetFirstPage();
        maxPage = Items.GetLastPage();
    }
    int fromPage = minPage, toPage = maxPage;
    if (!IPrintEnvironment::Current().ExecPrintDialog(printer, ParentWnd, minPage, maxPage, fromPage, toPage))
        return;
    // The dialog may have chosen another resolution; the reference is kept.
    printer.setResolution(600);
    printer.setPageOrientation(Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    ParentWnd->repaint();

    CPrintInfo info;
    if (!LaidOut)
        PreparePrinting(info);
    QPainter painter;
    if (!painter.begin(&printer)) {
        theLog.Log("CQDPrint::DoPrint", __LINE__, 3, "Cannot start the document [%s]", qPrintable(Title));
        return;
    }
    const CPrintPageDevice device = CPrintPageDevice::FromPrinter(printer);
    // DrawRect is the printable area in device pixels, starting at the origin.
    info.DrawRect = QRect(0, 0, device.HorzRes, device.VertRes);
    if (!LaidOut) {
        BeginPrinting(device, info);
        // A report paginated here always prints all its pages, whatever range the dialog returned.
        fromPage = Items.GetFirstPage();
        toPage = Items.GetLastPage();
    }
    bool aborted = false;
    for (int page = fromPage; page <= toPage; ++page) {
        // The first page needs no newPage(); a refused newPage ends the run as aborted.
        if (page != fromPage && !printer.newPage()) {
            aborted = true;
            theLog.Log("CQDPrint::DoPrint", __LINE__, 3, "The printer refused page %d of [%s]", page,
                       qPrintable(Title));
            break;
        }
        // The total is the report's page count, whatever range is printed.
        info.MaxPage = PageCount;
        info.CurPage = page;
        PrintPage(painter, info);
    }
    EndPrinting();
    if (aborted) {
        // The job is aborted before the painter ends, so a refused page does not finish the
        // document normally.
        printer.abort();
        painter.end();
    } else {
        painter.end();
    }
}
