/*
 * Shows a report's pages in a top-level preview window and keeps the host's window hidden and
 * disabled while that window is open. CHostWindowGuard does the hiding and gives the window back
 * when the guard is destroyed. CQDPrintPreviewFrame owns the printer and the guard, and PaintPages
 * runs the report's print sequence each time the preview widget asks for pages.
 * CQDPrint::DoPreview deletes any earlier preview and then opens a new one. The frame clears the
 * report's Preview pointer when it is destroyed, so the report never keeps a pointer to a deleted
 * frame.
 */
#include "print/QDPrintPreviewFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include "common/LogWriter.h"
#include "print/PrintEnvironment.h"
#include "print/PrintImages.h"
#include "print/QDPrint.h"

// A null host makes the guard do nothing. m_host is a QPointer, so it becomes null if the widget
// is destroyed first, and the destructor then skips it.
CHostWindowGuard::CHostWindowGuard(QWidget* host) : m_host(host)
{
    if (m_host) {
        m_host->setEnabled(false);
        m_host->hide();
    }
}

// Runs when closeEvent resets the guard or when the frame is destroyed, whichever comes first;
// after the reset the frame's destructor finds no guard.
CHostWindowGuard::~CHostWindowGuard()
{
    if (m_host) {
        m_host->setEnabled(true);
        m_host->show();
    }
}

// The frame has no parent and deletes itself on close. The report pointer must stay valid for the
// frame's whole lifetime, because every paint and print goes through it.
CQDPrintPreviewFrame::CQDPrintPreviewFrame(QWidget* host, CQDPrint* report)
    : QMainWindow(nullptr, Qt::Window), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_report(report)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("CQDPrintPreviewFrame"));
    setWindowTitle(report->Title);
    setWindowIcon(qdprint::PrintIcon());

    m_printer->setResolution(600);
    m_printer->setFullPage(false);
    // The preview needs no printer: without a queue the pages are laid out
    // on the locale's paper, as a PDF of them would be.
    IPrintEnvironment::SetUpPageWithoutQueue(*m_printer);
    // An Orientation of 2 gives landscape; any other value gives portrait.
    m_printer->setPageOrientation(report->Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer->setDocName(report->Title);

    // Menu 2000, in the program's language.
    QMenu* file = menuBar()->addMenu(QStringLiteral("파일(&F)"));
    QAction* print = file->addAction(QStringLiteral("인쇄(&P)...\tCtrl+P"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(print, &QAction::triggered, this, &CQDPrintPreviewFrame::OnFilePrint);
    QAction* exit = file->addAction(QStringLiteral("닫기(&X)"));
    connect(exit, &QAction::triggered, this, &CQDPrintPreviewFrame::OnPreviewClose);
    menuBar()->addMenu(QStringLiteral("편집(&E)"));
    menuBar()->addMenu(QStringLiteral("도움말(&H)"));

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    setCentralWidget(m_preview);
    // paintRequested fires whenever the widget needs its pages (on opening, zooming and view
    // changes), and PaintPages redraws the whole report each time.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &CQDPrintPreviewFrame::PaintPages);

    QToolBar* bar = addToolBar(QStringLiteral("미리 보기"));
    bar->setObjectName(QStringLiteral("previewBar"));
    bar->setMovable(false);
    // Each action's object name carries its command id as text, so "58116" and "58112" match
    // ID_PREVIEW_PRINT and ID_PREVIEW_CLOSE.
    auto add = [&](const QString& text, const QString& name, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("인쇄"), QStringLiteral("58116"), [this] { OnPreviewPrint(); });
    add(QStringLiteral("다음 페이지"), QStringLiteral("next"), [this] {
        m_preview->setCurrentPage(m_preview->currentPage() + 1);
    });
    add(QStringLiteral("이전 페이지"), QStringLiteral("previous"), [this] {
        m_preview->setCurrentPage(m_preview->currentPage() - 1);
    });
    add(QStringLiteral("한 페이지"), QStringLiteral("onePage"), [this] { m_preview->setSinglePageViewMode(); });
    add(QStringLiteral("두 페이지"), QStringLiteral("twoPages"), [this] { m_preview->setFacingPagesViewMode(); });
    add(QStringLiteral("확대"), QStringLiteral("zoomIn"), [this] { m_preview->zoomIn(); });
    add(QStringLiteral("축소"), QStringLiteral("zoomOut"), [this] { m_preview->zoomOut(); });
    add(QStringLiteral("닫기"), QStringLiteral("58112"), [this] { OnPreviewClose(); });

    // A window of its own, not a child of the host's (a disabled host would
    // disable it too); it goes when the host's window goes.
    if (host)
        connect(host, &QObject::destroyed, this, [this] {
            // Forget comes first, so the guard's destructor does not try to show a host that is
            // being destroyed. Deleting the frame also clears the report's Preview pointer.
            m_guard->Forget();
            delete this;
        });
    // The guard is built last, so the host is hidden only after the frame is fully set up.
    m_guard = std::make_unique<CHostWindowGuard>(host);
}

CQDPrintPreviewFrame::~CQDPrintPreviewFrame()
{
    // The pointer is cleared only while the report still points at this frame, so a newer preview
    // stays registered.
    if (m_report && m_report->Preview == this)
        m_report->Preview = nullptr;
}

void CQDPrintPreviewFrame::PaintPages(QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    CPrintInfo info;
    m_report->PreparePrinting(info);
    const CPrintPageDevice device = CPrintPageDevice::FromPrinter(*printer);
    // The drawing area is the whole printable area in device pixels, taken after PreparePrinting
    // and before BeginPrinting.
    info.DrawRect = QRect(0, 0, device.HorzRes, device.VertRes);
    m_report->BeginPrinting(device, info);
    const int first = m_report->Items.GetFirstPage();
    const int last = m_report->Items.GetLastPage();
    // The painter's begin already opened the first page, so newPage comes before every later page.
    // If last is before first, no page is drawn, but EndPrinting still runs.
    for (int page = first; page <= last; ++page) {
        if (page != first)
            printer->newPage();
        info.CurPage = page;
        // MaxPage is read from PageCount on each page, after BeginPrinting has had the chance to
        // set it.
        info.MaxPage = m_report->PageCount;
        m_report->PrintPage(painter, info);
    }
    m_report->EndPrinting();
    painter.end();
}

void CQDPrintPreviewFrame::OnPreviewPrint()
{
    // The report is marked as laid out before DoPrint runs, and the preview closes once DoPrint
    // returns.
    m_report->LaidOut = TRUE;
    m_report->DoPrint();
    close();
}

void CQDPrintPreviewFrame::OnFilePrint()
{
    m_report->DoPrint();
}

void CQDPrintPreviewFrame::OnPreviewClose()
{
    close();
}

void CQDPrintPreviewFrame::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Resetting the guard here gives the host back as soon as the window closes, without waiting
    // for the deferred delete.
    m_guard.reset();
}

// Does nothing without a host window. The Restore object puts the cursor back on every return
// path.
void CQDPrint::DoPreview()
{
    if (!ParentWnd)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    if (Preview) {
        // Deleting the old frame runs its guard first, which shows the host again before the new
        // frame hides it.
        delete Preview;
        Preview = nullptr;
    }
    LaidOut = FALSE;
    if (!IPrintEnvironment::Current().CanCreatePreview()) {
        theLog.Log("CQDPrint::DoPreview", __LINE__, 3, "Cannot create the preview window [%s]", qPrintable(Title));
        // Nothing was hidden yet; the host is left shown and enabled.
        ParentWnd->setEnabled(true);
        ParentWnd->show();
        return;
    }
    auto* frame = new CQDPrintPreviewFrame(ParentWnd, this);
    Preview = frame;
    frame->showMaximized();
}
