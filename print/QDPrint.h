#pragma once
// A report: it measures the printer page in its own units (600 dots per inch
// is the reference), holds the fonts, the header strip, the title and the
// rows, has its pages computed before anything is printed, and draws one
// page at a time. Paper output and the preview window run the same page
// code. The list reports and the month report derive from it.
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "print/QDPrintData.h"

class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// The printer terms the page model is written in, read once from a device:
// resolution, printable area and whole sheet in device pixels (the origin is
// the printable corner), and the device fonts are measured on.
struct CPrintPageDevice {
    int DpiX = 600;
    int DpiY = 600;
    int HorzRes = 0;   // printable width
    int VertRes = 0;   // printable height
    int PhysWidth = 0;  // whole sheet
    int PhysHeight = 0;
    QPaintDevice* Metrics = nullptr;

    static CPrintPageDevice FromPrinter(QPrinter& printer);
};

// What the print loop and the preview tell a page.
struct CPrintInfo {
    int MinPage = 1;
    int MaxPage = 1;
    int CurPage = 1;
    QRect DrawRect;  // the printable area; its top is 0 when printing
};

class CQDPrint
{
public:
    CQDPrint();
    virtual ~CQDPrint();
    CQDPrint(const CQDPrint&) = delete;
    CQDPrint& operator=(const CQDPrint&) = delete;

    virtual BOOL PreparePrinting(CPrintInfo& info);
    virtual void BeginPrinting(const CPrintPageDevice& device, CPrintInfo& info);
    virtual void PrintBody(QPainter& painter, CPrintInfo& info);
    virtual void EndPrinting();
    virtual void PrintItems(QPainter& painter, CPrintInfo& info);
    virtual void PrintCalendarBody(QPainter& painter, CPrintInfo& info);
    virtual void PrintPage(QPainter& painter, CPrintInfo& info);
    virtual void PrintTitle(QPainter& painter, CPrintInfo& info) = 0;
    virtual void PrintHeaderImage(QPainter& painter, CPrintInfo& info) = 0;
    virtual void PrintFooter(QPainter& painter, CPrintInfo& info);
    virtual void AddItem(CQDPrintData* row);
    virtual void CalcPageCount(CPrintInfo& info) = 0;
    virtual void RemoveAllItems();

    // Fills the metrics from the device.
    void CalcMetrics(const CPrintPageDevice& device);

    // The print loop: the print dialog, then the pages of the report (all of
    // them, or when laid out by the preview the range the user picks).
    void DoPrint();
    // Opens the preview window (print/QDPrintPreviewFrame.h).
    void DoPreview();

    // Draws the header strip (strip width x 69 pixels from image 2005 at
    // source) at the text left of the page top.
    // The strip of image 2005 at (sourceX, sourceY); lettering is the text the
    // strip shows, given to the text layer. Returns where the strip went.
    QRect DrawHeaderImage(QPainter& painter, const CPrintInfo& info, int stripWidth, int sourceX, int sourceY,
                          const QString& lettering);
    // A strip of image 2005 in grey; null when the image cannot be read.
    static QImage MakeStrip(int width, int sourceX, int sourceY);
    // The strip size on the page: 0.01 mm units of the device, divided by
    // the scale.
    QSize StripPageSize(const QSize& pixels) const;

    // The period text of the title band: the label, then "전 체" for the
    // whole period, else the dates ("%s ~ %s"), or the start date alone in
    // the report's single-date form when the two are the same day.
    QString PeriodText(const QString& singleDateForm) const;

    // Metrics, in device units of the printer.
    QFont BoldFont;
    QFont NormalFont;
    QString FaceName;
    int PointSize = 10;
    int RangeChoice = 0;
    int CharWidth = 0;
    int LineHeight = 0;
    int TextWidth = 0;
    int TextHeight = 0;
    int MarginX = 0;
    int MarginY = 0;
    int HorzRes = 0;
    int VertRes = 0;
    int DpiX = 600;
    int DpiY = 600;
    int PhysWidth = 0;
    int PhysHeight = 0;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float Scale = 1.0f;
    int LeftMarginChars = 0;
    int TopMarginLines = 2;
    int RightMarginChars = 0;
    int BottomMarginLines = 0;
    int CharsPerLine = 0;
    int LinesPerPage = 0;
    int TextLeft = 0;
    int TextTop = 0;
    int TextRight = 0;
    int TextBottom = 0;
    COleDateTime PeriodStart;
    COleDateTime PeriodEnd;
    CQDPrintDataManager Items;
    BOOL LaidOut = FALSE;
    QPointer<QWidget> ParentWnd;
    QString Title;
    int RowsLeft = 0;
    int RowsTop = 0;
    int FirstLineY = 0;
    int FooterHeight = 0;
    QImage HeaderStrip;
    int Orientation = 1;  // 1 portrait, 2 landscape
    // The number of pages the report computed (the footer's total).
    int PageCount = 1;
    // The open preview window, deleted with the report.
    QPointer<QWidget> Preview;

protected:
    // The common title band of the list reports with its columns: fixed
    // columns (caption id, width in characters), then the caption of the
    // last one, which takes the rest of the line.
    struct Column {
        int captionId;
        int chars;
    };
    void PrintListTitle(QPainter& painter, const std::vector<Column>& fixed, int lastCaptionId,
                        const QString& singleDateForm);
    // Lays out the rows on pages: the fixed column widths, the last column
    // the rest, left-aligned; nothing when the line is narrower than
    // minChars.
    void PaginateRows(CPrintInfo& info, const std::vector<Column>& fixed, int minChars);

    bool m_stripTried = false;
};

// A font of face string 2009 at tenths of a point on a device of dpi dots
// per inch: pixel size = tenths x dpi / 720, rounded.
QFont PrintFont(int tenthsOfPoint, int dpi, int weight);
// The integer scale quotient, at least 1.
int PrintScale(int dpi);
