/*
 * Wraps the kit's tab strip and the page under it in one widget. The strip spans the full width at
 * the top, kStripHeight high, and takes the focus for the whole control, while panes become
 * children placed below it by offset. Its currentChanged signal is the strip's, forwarded:
 * SetCurrentIndex reaches listeners, but AddTab and SetCurrentIndexSilently do not. resizeEvent
 * keeps the strip as wide as the widget, and paintEvent draws the page background and frame.
 */
#include "dialogs/RecordTabCtrl.h"

#include <QPainter>
#include <QSignalBlocker>

#include "platform/gui/ColorUtil.h"
#include "ui/CommonTabCtrl.h"

namespace {

// The kit's strip with tabs as high as the strip itself, so that the
// labels it draws at the bottom of each tab stay inside the 20 pixels.
class CStripTabs : public CCommonTabCtrl
{
public:
    using CCommonTabCtrl::CCommonTabCtrl;

protected:
    // Keeps the kit's width for each tab but forces its height to the strip's, so every tab is as
    // tall as the strip.
    QSize tabSizeHint(int index) const override
    {
        return QSize(CCommonTabCtrl::tabSizeHint(index).width(), kStripHeight);
    }
};

} // namespace

CRecordTabCtrl::CRecordTabCtrl(QWidget* parent, int id)
    : QWidget(parent)
    , m_strip(new CStripTabs(this))
{
    // The control id is carried as the decimal object name, as the dialogs' buttons carry theirs.
    setObjectName(QString::number(id));
    m_strip->setGeometry(0, 0, width(), CCommonTabCtrl::kStripHeight);
    m_strip->setFocusPolicy(Qt::StrongFocus);
    // Focusing the control moves the focus to the strip.
    setFocusProxy(m_strip);
    connect(m_strip, &QTabBar::currentChanged, this, &CRecordTabCtrl::currentChanged);
}

int CRecordTabCtrl::AddTab(const QString& caption)
{
    // Blocked because the first addTab makes tab 0 current, which would otherwise emit
    // currentChanged.
    QSignalBlocker block(m_strip);
    return m_strip->addTab(caption);
}

int CRecordTabCtrl::Count() const
{
    return m_strip->count();
}

int CRecordTabCtrl::CurrentIndex() const
{
    return m_strip->currentIndex();
}

void CRecordTabCtrl::SetCurrentIndexSilently(int index)
{
    QSignalBlocker block(m_strip);
    m_strip->setCurrentIndex(index);
}

void CRecordTabCtrl::SetCurrentIndex(int index)
{
    m_strip->setCurrentIndex(index);
}

void CRecordTabCtrl::AddPane(QWidget* pane, const QPoint& offset, const QSize& size)
{
    // A widget given a new parent with setParent is hidden, so the pane stays invisible until it
    // is shown.
    pane->setParent(this);
    pane->setGeometry(QRect(offset, size));
}

void CRecordTabCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_strip->setGeometry(0, 0, width(), CCommonTabCtrl::kStripHeight);
}

void CRecordTabCtrl::paintEvent(QPaintEvent*)
{
    // A thin frame round the page under the strip.
    QPainter painter(this);
    painter.fillRect(rect().adjusted(0, CCommonTabCtrl::kStripHeight, 0, 0), ColorFromRef(kDialogBackColor));
    painter.setPen(ColorFromRef(MakeColorRef(160, 160, 160)));
    // One less in width and height because a one-pixel drawRect reaches one pixel past the
    // rectangle; on a 440-pixel width the right edge is x = 439.
    painter.drawRect(QRect(0, CCommonTabCtrl::kStripHeight, width() - 1, height() - CCommonTabCtrl::kStripHeight - 1));
}
