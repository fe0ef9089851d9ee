/*
 * A plain QDialog subclass that fills itself with white and ends some input events by accepting
 * them, instead of passing them to QDialog or letting them travel on to the parent.
 */
#include "ui/WebBrowserDlg.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/gui/ColorUtil.h"

CWebBrowserDlg::CWebBrowserDlg(QWidget* parent)
    : QDialog(parent)
{
    // Inside a view, not a window of its own.
    if (parent)
        setWindowFlags(Qt::Widget);
}

void CWebBrowserDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(kWhiteColor));
}

void CWebBrowserDlg::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would turn Enter into accept and Escape into reject, and either would
    // close the panel; accepting the key here stops both.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CWebBrowserDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CWebBrowserDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

// An accepted event stops here, so the parent view does not scroll either.
void CWebBrowserDlg::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void CWebBrowserDlg::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}
