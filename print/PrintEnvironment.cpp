/*
 * Decides where print output goes: to an environment installed for tests or to one system
 * environment built on first use. The system environment uses the real printer list and
 * QPrintDialog, or writes a PDF file when a test path is set or no print queue is listed.
 * Current() returns the installed pointer while it is non-null and the system instance otherwise.
 * Install only stores the pointer, so the caller keeps ownership and must put nullptr back before
 * the object goes away.
 */
#include "print/PrintEnvironment.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/gui/PaperUtil.h"
#include "print/QDSelectPrintDataWnd.h"
#include "ui/MessageDlg.h"

namespace {

// The function-local static is built on the first call, so ReadTestSwitch and Current both reach
// the same instance.
CSystemPrintEnvironment& SystemEnvironment()
{
    static CSystemPrintEnvironment environment;
    return environment;
}

// Not owned here: Install overwrites it and nothing deletes it.
IPrintEnvironment* g_installed = nullptr;

} // namespace

IPrintEnvironment::~IPrintEnvironment() = default;

int IPrintEnvironment::ExecSetupDialog(CQDSelectPrintDataWnd& dialog)
{
    return dialog.exec();
}

IPrintEnvironment& IPrintEnvironment::Current()
{
    return g_installed ? *g_installed : SystemEnvironment();
}

void IPrintEnvironment::Install(IPrintEnvironment* environment)
{
    g_installed = environment;
}

void IPrintEnvironment::ReadTestSwitch()
{
    // An unset variable yields an empty string, which clears the PDF path and leaves normal
    // printing in effect.
    SystemEnvironment().SetPdfPath(qEnvironmentVariable("TRELLANE_PRINT_PDF"));
}

bool CSystemPrintEnvironment::IsPrinterInstalled()
{
    // A set test path counts as an installed printer, even on a machine with no queues.
    if (!m_pdfPath.isEmpty())
        return true;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString IPrintEnvironment::AskPdfPath(QWidget* parent, const QString& suggested)
{
    // A name typed without an extension gets ".pdf"; a name with any other suffix, such as
    // "report.txt", is kept as typed.
    QString path = QFileDialog::getSaveFileName(parent, StringTableText(2024), suggested, StringTableText(2025));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    return path;
}

void IPrintEnvironment::SetUpPageWithoutQueue(QPrinter& printer)
{
    // Only a native-format printer on a machine with a queue keeps the paper the queue reports;
    // PDF output and queueless machines get the locale's size.
    if (Current().IsPrinterInstalled() && printer.outputFormat() == QPrinter::NativeFormat)
        return;
    printer.setPageSize(LocalePageSize());
}

QString IPrintEnvironment::SuggestedPdfPath(const QString& title)
{
    const QString folder = GetDocumentsFolder();
    // Example: the title " A/B " becomes "A_B.pdf" in the documents folder, and a blank title
    // falls back to the fixed name below.
    QString name = title.trimmed();
    // The title is the program's own text; a slash would still make a path.
    name.replace(u'/', u'_');
    if (name.isEmpty())
        name = QStringLiteral("Trellane");
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

void CSystemPrintEnvironment::SetUpPdfPrinter(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // 600 dpi is the reference resolution that PrintScale and the month grid's geometry assume.
    printer.setResolution(600);
    printer.setPageSize(LocalePageSize());
}

bool CSystemPrintEnvironment::ExecPrintDialog(QPrinter& printer, QWidget* parent, int minPage, int maxPage,
                                              int& fromPage, int& toPage)
{
    // The test path answers without any UI and always selects the whole range.
    if (!m_pdfPath.isEmpty()) {
        SetUpPdfPrinter(printer, m_pdfPath);
        fromPage = minPage;
        toPage = maxPage;
        return true;
    }
    if (!IsPrinterInstalled()) {
        // No print queue: the pages go into a PDF file the user names.
        const QString path = AskPdfPath(parent, SuggestedPdfPath(printer.docName()));
        if (path.isEmpty())
            return false;
        SetUpPdfPrinter(printer, path);
        fromPage = minPage;
        toPage = maxPage;
        return true;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setMinMax(minPage, maxPage);
    // The printer's range is seeded from the caller's fromPage..toPage before the dialog opens.
    printer.setFromTo(fromPage, toPage);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A fromPage of 0 means no range was picked, and a toPage of 0 stands for maxPage. Both ends
    // are clamped, so with pages 1..5 a choice of 3..9 gives 3..5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        fromPage = qMax(minPage, printer.fromPage());
        toPage = qMin(maxPage, printer.toPage() > 0 ? printer.toPage() : maxPage);
    } else {
        fromPage = minPage;
        toPage = maxPage;
    }
    return true;
}

void CSystemPrintEnvironment::ShowStringMessage(QWidget* parent, int id)
{
    const QString text = StringTableText(id);
    // An id with no text in the table shows nothing rather than an empty box.
    if (text.isEmpty())
        return;
    CMessageDlg box(parent);
    box.SetTitle(StringTableText(2008));
    box.SetMessageText(text, CMessageDlg::LayoutOk);
    box.exec();
}
