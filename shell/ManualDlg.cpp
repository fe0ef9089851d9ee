/*
 * Shows a local HTML file in a modeless window that deletes itself on close, with a QTextBrowser
 * filling the area inside the skinned border. Load checks that the file opens before handing its
 * URL to the browser, and also reports failure when the parsed document is empty. OnInitDialog
 * fits the window to the nearest work area and centres it, and every resize re-runs LayoutBrowser.
 */
#include "shell/ManualDlg.h"

#include <QFile>
#include <QResizeEvent>
#include <QTextBrowser>
#include <QUrl>

#include "platform/StringTable.h"
#include "platform/gui/ScreenList.h"

CManualDlg::CManualDlg(QWidget* owner)
    : CQDDialog(owner)
{
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    SetTitleId(IDS_10640);
    SetResizable(TRUE);
    SetMinTrackWidth(320);
    SetMinTrackHeight(240);
    resize(kWidth, kHeight);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("manual"));
    // Links stay inside the page: nothing else is opened from here.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    LayoutBrowser();
}

bool CManualDlg::Load(const QString& path)
{
    QFile file(path);
    // Opening is only a readability check; the browser reads the file itself through setSource.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    m_path = path;
    m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    return !m_browser->document()->isEmpty();
}

BOOL CManualDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // Centred on the work area nearest the owner, and never larger than it.
    const QWidget* anchor = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect work = WorkAreaNearest(anchor ? anchor->frameGeometry().center() : QPoint(0, 0));
    // Example: on a 1366 x 768 work area the window stays 760 x 600 and sits 303 pixels in from
    // the left and 84 from the top.
    const QSize size(qMin(kWidth, work.width()), qMin(kHeight, work.height()));
    resize(size);
    move(work.x() + (work.width() - size.width()) / 2, work.y() + (work.height() - size.height()) / 2);
    LayoutBrowser();
    return TRUE;
}

void CManualDlg::resizeEvent(QResizeEvent* event)
{
    CQDDialog::resizeEvent(event);
    LayoutBrowser();
}

// qMax keeps the size at zero when the window is smaller than the 20 x 45 pixel margins.
void CManualDlg::LayoutBrowser()
{
    // Below the caption band, inside the skinned border.
    m_browser->setGeometry(10, 35, qMax(0, width() - 20), qMax(0, height() - 45));
}
