#pragma once
// What a print run asks of the system, behind one replaceable interface so
// that tests answer for the printer list, the print dialog and the message
// box: the planner's CI has no printer.
#include <QString>


class CQDSelectPrintDataWnd;
class QPrinter;
class QWidget;

class IPrintEnvironment
{
public:
    virtual ~IPrintEnvironment();

    // At least one printer is installed.
    virtual bool IsPrinterInstalled() = 0;
    // Shows the print dialog for printer (page range on, selection off):
    // pages minPage..maxPage, fromPage..toPage chosen at first. False when
    // the user cancels; else fromPage and toPage hold the chosen range and
    // the printer is set up for the output.
    virtual bool ExecPrintDialog(QPrinter& printer, QWidget* parent, int minPage, int maxPage, int& fromPage,
                                 int& toPage) = 0;
    // Runs the setup dialog modally; its result (1, 1015 or 2).
    virtual int ExecSetupDialog(CQDSelectPrintDataWnd& dialog);
    // Whether the preview window can be made (false only in tests that
    // check the way back from a failed preview).
    virtual bool CanCreatePreview() { return true; }
    // The library's message box with string id's text (nothing for an id
    // the table does not hold).
    virtual void ShowStringMessage(QWidget* parent, int id) = 0;

    // The installed environment; the system's one until another is
    // installed. Install(nullptr) puts the system's one back.
    static IPrintEnvironment& Current();
    static void Install(IPrintEnvironment* environment);
    // Reads TRELLANE_PRINT_PDF once: when set, the system environment lists
    // one printer and its print dialog answers OK for all pages into that
    // PDF file at 600 dpi.
    static void ReadTestSwitch();
};

// The system environment: the real printer list, QPrintDialog and the
// library's message box; with a PDF path, the answering form above.
class CSystemPrintEnvironment : public IPrintEnvironment
{
public:
    explicit CSystemPrintEnvironment(const QString& pdfPath = QString()) : m_pdfPath(pdfPath) {}
    void SetPdfPath(const QString& path) { m_pdfPath = path; }
    const QString& PdfPath() const { return m_pdfPath; }

    bool IsPrinterInstalled() override;
    bool ExecPrintDialog(QPrinter& printer, QWidget* parent, int minPage, int maxPage, int& fromPage,
                         int& toPage) override;
    void ShowStringMessage(QWidget* parent, int id) override;

    // Sets printer up as the PDF answer does: PDF output into path, 600 dpi,
    // A4, no margins.
    static void SetUpPdfPrinter(QPrinter& printer, const QString& path);

private:
    QString m_pdfPath;
};
