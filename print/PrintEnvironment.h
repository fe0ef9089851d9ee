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
    // Asks where a PDF file goes, suggesting a path; "" when the user
    // cancels. Printing without a print queue writes such a file.
    virtual QString AskPdfPath(QWidget* parent, const QString& suggested);

    // The installed environment; the system's one until another is
    // installed. Install(nullptr) puts the system's one back.
    static IPrintEnvironment& Current();
    static void Install(IPrintEnvironment* environment);
    // Reads TRELLANE_PRINT_PDF once (a test switch): when set, the system
    // environment lists one printer and its print dialog answers OK for all
    // pages into that PDF file at 600 dpi.
    static void ReadTestSwitch();

    // Sets printer up for a page when no print queue can tell its paper:
    // the locale's paper size. Nothing when a queue exists.
    static void SetUpPageWithoutQueue(QPrinter& printer);
    // Where a PDF of the report titled title is suggested: the documents
    // folder (the home folder when it does not exist) and the title.
    static QString SuggestedPdfPath(const QString& title);
};

// The system environment: the real printer list, QPrintDialog (which always
// offers a PDF file as a choice) and the library's message box. Without a
// print queue, printing asks for a PDF file name and writes the PDF. With
// the test switch's path, the answering form above.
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

    // Sets printer up for PDF output into path: 600 dpi, the locale's paper
    // and the margins of Qt's PDF page.
    static void SetUpPdfPrinter(QPrinter& printer, const QString& path);

private:
    QString m_pdfPath;
};
