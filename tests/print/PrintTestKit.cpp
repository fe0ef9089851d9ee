/*
 * Provides the shared fixture for the print tests: a scripted print environment, a recording host
 * that feeds the print manager's two callbacks, and helpers that read PDFs back through the
 * poppler tools. Constructing CScriptedEnvironment installs it as the current IPrintEnvironment.
 * It records each page range offered, prints to pdfPath when that is set, and drives the setup
 * dialog through setupScript. One static RecordingHost holds the rows, schedules and masks the
 * callbacks return and logs every call. CPrintTest's SetUp resets that host and wires the
 * callbacks; TearDown deletes the report and resets the host again.
 */
#include "PrintTestKit.h"

#include <QAbstractButton>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QTest>

#include "data/Mask.h"
#include "data/Schedule.h"
#include "print/QDSelectPrintDataWnd.h"
#include "support/TestSupport.h"

namespace printtest {

CScriptedEnvironment::CScriptedEnvironment()
{
    // Any print code run while the fixture lives meets this scripted environment. The destructor
    // installs null rather than restoring an earlier environment.
    IPrintEnvironment::Install(this);
}

CScriptedEnvironment::~CScriptedEnvironment()
{
    IPrintEnvironment::Install(nullptr);
}

bool CScriptedEnvironment::ExecPrintDialog(QPrinter& printer, QWidget*, int minPage, int maxPage, int& fromPage,
                                           int& toPage)
{
    // Every call records its page range first, even when it ends up cancelled. An empty pdfPath
    // answers as a cancel. Otherwise the printer writes to that PDF, and an answer of 0 means the
    // range's end: offered 1..4 with answerFrom 2 and answerTo 0 gives pages 2 to 4.
    offeredRanges.emplace_back(minPage, maxPage);
    if (pdfPath.isEmpty())
        return false;
    CSystemPrintEnvironment::SetUpPdfPrinter(printer, pdfPath);
    fromPage = answerFrom > 0 ? answerFrom : minPage;
    toPage = answerTo > 0 ? answerTo : maxPage;
    return true;
}

int CScriptedEnvironment::ExecSetupDialog(CQDSelectPrintDataWnd& dialog)
{
    // With no script the dialog is never shown, and 2 is returned as its result.
    if (!setupScript)
        return 2;
    dialog.show();
    // Events are processed after show so the controls are laid out before the script clicks them.
    QCoreApplication::processEvents();
    const int result = setupScript(dialog);
    dialog.hide();
    return result;
}

void ClickRadio(QWidget* radio)
{
    // The click lands 6 px from the left edge at half height, rather than at the middle of a
    // possibly wide label.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

int ChooseAndRun(CQDSelectPrintDataWnd& dialog, int kind, bool preview, int range)
{
    // Kind k selects control 1000 + k and range r selects control 1007 + r. A negative range
    // leaves the dialog's range choice as it is. The result is read right after the button click.
    ClickRadio(dialog.Control(1000 + kind));
    if (range >= 0)
        ClickRadio(dialog.Control(1007 + range));
    QWidget* button = dialog.Control(preview ? 1015 : 1);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(25, 10));
    return dialog.result();
}

void CPrintTest::SetUp()
{
    // The host is cleared before the callbacks are set, so each test starts with no rows,
    // schedules, masks or calls and may then replace a callback.
    ResetHost();
    manager.m_pfnPrintData = RowsCallback;
    manager.m_pfnPrintDataByType = ByTypeCallback;
}

void CPrintTest::TearDown()
{
    // The report is deleted before the host's lists are cleared.
    manager.DeleteReport();
    ResetHost();
}

RecordingHost& Host()
{
    // There is one host for the whole run, so ResetHost is what keeps the tests apart.
    static RecordingHost host;
    return host;
}

void ResetHost()
{
    RecordingHost& h = Host();
    h.columns = 0;
    h.cells.clear();
    h.groups.clear();
    h.schedules.RemoveAll(TRUE);
    h.masks.RemoveAll(TRUE);
    h.answerMasks = true;
    h.calls.clear();
}

int RowsCallback(int type, long startDay, long endDay, int* columns, QStringList* cells, BOOL all, QString* group)
{
    RecordingHost& h = Host();
    // Every call is recorded before it is answered. Type 5110 appends the group names and returns
    // -1 without setting columns; any other type gets the column count and the cells and returns
    // 1.
    h.calls.push_back({type, startDay, endDay, all != FALSE, group ? *group : QString()});
    if (type == 5110) {
        *cells << h.groups;
        return -1;
    }
    *columns = h.columns;
    *cells << h.cells;
    return 1;
}

int ByTypeCallback(int type, void** list, COleDateTime start, COleDateTime end)
{
    RecordingHost& h = Host();
    // Dates are recorded as whole OLE day numbers, dropping the time. Type 5010 gets the schedule
    // list and 5130 the mask list, both with 0. Type 5130 is refused with -1 when answerMasks is
    // off, as is any other type, and *list is then left unset.
    h.calls.push_back({type, long(double(start)), long(double(end)), false, QString()});
    if (type == 5010) {
        *list = &h.schedules;
        return 0;
    }
    if (type == 5130 && h.answerMasks) {
        *list = &h.masks;
        return 0;
    }
    return -1;
}

namespace {

QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to two minutes and returns only standard output. A program that fails to start
    // yields an empty string, which makes the parsers below return their failure values.
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

int PdfPages(const QString& path)
{
    // Returns -1 when pdfinfo's output has no page count.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF PdfPageSize(const QString& path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"))
                                          .match(Run(QStringLiteral("pdfinfo"), {path}));
    // Returns width and height as pdfinfo prints them, or an empty size when the output does not
    // match.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QString Collapse(const QString& text)
{
    // pdftotext keeps or drops the blanks of Korean text by the glyph
    // spacing, and reads NanumGothic's blank glyph back as U+0001; texts are
    // compared without blanks.
    QString t = text;
    // Removes runs of blanks, tabs and U+0001 but keeps line breaks.
    t.remove(QRegularExpression(QStringLiteral("[ \\t\\x{0001}]+")));
    return t;
}

QString PdfText(const QString& path, int firstPage, int lastPage)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // A page bound of 0 or less leaves that end open.
    if (firstPage > 0)
        args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        args << QStringLiteral("-l") << QString::number(lastPage);
    args << path << QStringLiteral("-");
    // The result is already collapsed, so expected texts must pass through Collapse too.
    return Collapse(Run(QStringLiteral("pdftotext"), args));
}

QString PdfPlainText(const QString& path)
{
    const QString text = Run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                           QStringLiteral("-")});
    // simplified turns every run of whitespace, line breaks included, into one blank. U+0001 is
    // not whitespace, so it stays.
    return text.simplified();
}

QString TempPdf(const QString& name)
{
    return QDir(testsupport::PrivateRoot()).filePath(name);
}

void ShotPdf(const QString& path, int page, const QString& name)
{
    const QString dir = qEnvironmentVariable("TRELLANE_SHOTS");
    // Does nothing unless TRELLANE_SHOTS names a directory; pdftoppm adds .png to the given name.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), path,
                                     QDir(dir).filePath(name)});
}

} // namespace printtest
