#pragma once
// The preview: a window of the library's own that stands in for the host's
// main window while it is open. It shows the report's pages on a printer set
// up as for printing; its tool bar pages, zooms, prints and closes. The
// host's main window is hidden and disabled while the preview is open and
// comes back on every way out.
#include <QMainWindow>
#include <QPointer>

class CQDPrint;
class QPrinter;
class QPrintPreviewWidget;

// Hides and disables the host's window for its lifetime.
class CHostWindowGuard
{
public:
    explicit CHostWindowGuard(QWidget* host);
    ~CHostWindowGuard();
    // The host is going: nothing to give back.
    void Forget() { m_host = nullptr; }
    CHostWindowGuard(const CHostWindowGuard&) = delete;
    CHostWindowGuard& operator=(const CHostWindowGuard&) = delete;

private:
    QPointer<QWidget> m_host;
};

class CQDPrintPreviewFrame : public QMainWindow
{
    Q_OBJECT
public:
    // Command ids of the framework's preview that the tool bar keeps.
    enum { ID_PREVIEW_PRINT = 58116, ID_PREVIEW_CLOSE = 58112 };

    // host: the host's main window (the preview never outlives it).
    CQDPrintPreviewFrame(QWidget* host, CQDPrint* report);
    ~CQDPrintPreviewFrame() override;

    QPrintPreviewWidget* PreviewWidget() const { return m_preview; }
    QPrinter* Printer() const { return m_printer.get(); }
    // The tool bar's print: prints the laid-out pages (the user picks the
    // range), then closes the preview.
    void OnPreviewPrint();
    // The menu's Print: prints the report as the print command does.
    void OnFilePrint();
    void OnPreviewClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PaintPages(QPrinter* printer);

    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    CQDPrint* m_report;
    std::unique_ptr<CHostWindowGuard> m_guard;
};
