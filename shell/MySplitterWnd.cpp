/*
 * Turns a Qt splitter into one that draws flat handles and stores its layout. After each resize
 * and each handle drag it writes one size per pane, as text, through the document's settings. The
 * keys are the names given to AddSaveKey, taken in order, so key i holds pane i.
 */
#include "shell/MySplitterWnd.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSplitterHandle>

#include "data/TrellaneDoc.h"

namespace {

// A plain handle: a flat face in the button colour, nothing raised.
class CFlatSplitterHandle : public QSplitterHandle
{
public:
    CFlatSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
    }
};

// A contents width below this makes RecalcLayout write nothing, so a splitter that is still being
// laid out cannot overwrite the stored sizes.
constexpr int kMinWidth = 20;
constexpr int kHandleWidth = 7;

} // namespace

CMySplitterWnd::CMySplitterWnd(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setHandleWidth(kHandleWidth);
    // Panes cannot be dragged down to zero, so a stored size never comes from a collapsed pane.
    setChildrenCollapsible(false);
    // A handle drag stores the new sizes at once; resizeEvent covers the other way the layout
    // changes.
    connect(this, &QSplitter::splitterMoved, this, [this] { RecalcLayout(); });
}

CMySplitterWnd::CMySplitterWnd(QWidget* parent)
    : CMySplitterWnd(Qt::Horizontal, parent)
{
}

CMySplitterWnd::~CMySplitterWnd() = default;

void CMySplitterWnd::AddSaveKey(const QString& name)
{
    m_saveKeys.append(name);
}

void CMySplitterWnd::RecalcLayout()
{
    if (!theDoc || contentsRect().width() < kMinWidth)
        return;
    const int panes = count();
    // Rows when it has more than one row, else columns (a single pane counts
    // as one column).
    const bool byRows = orientation() == Qt::Vertical && panes > 1;
    const bool alongSplit = byRows || orientation() == Qt::Horizontal;
    // Only a vertical splitter with a single pane takes the second branch: lines is then 1 (0 with
    // no panes), and pane 0's width is stored. A horizontal splitter with 3 panes and 2 keys
    // writes two values.
    const int lines = alongSplit ? panes : qMin(panes, 1);
    const QList<int> paneSizes = sizes();
    for (int i = 0; i < m_saveKeys.size() && i < lines; ++i) {
        QWidget* pane = widget(i);
        // A hidden pane ends the loop, so it and every later key keep their earlier values.
        if (!pane || pane->isHidden())
            break;
        const int size = alongSplit ? paneSizes.value(i, -1) : pane->width();
        if (size < 0)
            break;
        theDoc->SetRegString(m_saveKeys.at(i), QString::number(size));
    }
}

QSplitterHandle* CMySplitterWnd::createHandle()
{
    return new CFlatSplitterHandle(orientation(), this);
}

void CMySplitterWnd::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first so the panes already have their new sizes when they are read.
    QSplitter::resizeEvent(event);
    RecalcLayout();
}
