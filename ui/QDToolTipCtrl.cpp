/*
 * Shows a tooltip window for an item under the cursor. The text comes from document services for
 * the stored record, is wrapped to size the window, and the window is placed near the cursor
 * within the work area. While shown, a 10 ms timer re-arms itself and hides the tip once the modal
 * window changes, or the cursor leaves both HotRect and the tip without the tip grabbing the
 * mouse. SetItem must come first, since nothing shows without an item.
 */
#include "ui/QDToolTipCtrl.h"

#include <QApplication>
#include <QPainter>

#include "platform/Ids.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/ScreenList.h"
#include "ui/DocServices.h"

namespace {

constexpr UINT kTrackMs = 10;
constexpr int kTextInset = 5;
constexpr int kPaintLineHeight = 12;
constexpr int kPaintLineStep = 13;

} // namespace

CQDToolTipCtrl::CQDToolTipCtrl(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
    , CMessageTarget(this)
    , BackColor(kToolTipBackColor)
{
    // Showing the tip does not take activation or focus from the window under it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setFont(theAppFont());
}

CQDToolTipCtrl::~CQDToolTipCtrl() = default;

void CQDToolTipCtrl::CreateTip()
{
    Hide();
}

void CQDToolTipCtrl::SetItem(const void* item, CBaseData* record)
{
    Item = item;
    Record = record;
}

QRect CQDToolTipCtrl::PlaceTip(const QPoint& cursor, const QSize& size, const QRect& workArea)
{
    // The tip starts 10 pixels right of and 20 pixels below the cursor.
    QRect r(cursor + QPoint(10, 20), size);
    if (workArea.isEmpty())
        return r;
    // Rectangle ends are exclusive here: x + width, y + height.
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (r.y() + r.height() > workBottom)
        r.moveTop(workBottom - r.height());
    // With a work area from 0 to 1920, cursor x 1900 and width 200, x 1910 overflows and moves to
    // 1720.
    if (r.x() + r.width() > workRight)
        r.moveLeft(workRight - r.width());
    // Clamped last, so a tip wider than the work area keeps its left edge visible.
    if (r.x() < workArea.x())
        r.moveLeft(workArea.x());
    return r;
}

void CQDToolTipCtrl::ShowTip()
{
    if (!Item)
        return;
    QString text;
    if (IDocServices* doc = IDocServices::Current())
        doc->GetDataTooltipText(Record, text);
    ShowTipText(text);
}

void CQDToolTipCtrl::ShowTipText(const QString& text)
{
    if (!Item)
        return;
    const QPoint cursor = CCursorProvider::Current().Pos();
    // Wrapped and drawn line by line: what can show of the text, its line
    // separators breaking lines as they do in every view.
    Text = ShownText(text);
    // Nothing to say: no empty box.
    if (Text.isEmpty()) {
        Hide();
        return;
    }

    int widest = 0;
    int lineHeight = 0;
    const int lines = WrapText(theAppFont(), kWrapWidth, Text, nullptr, &widest, &lineHeight);
    // 5 pixels of inset on each side. Three lines of height 12 give (13 * 3) + 9 = 48 pixels,
    // which matches the 13-pixel paint step.
    const QSize size(widest + 10, (lineHeight + 1) * lines + 9);
    WindowRect = PlaceTip(cursor, size, WorkAreaNearest(cursor));

    // The modal widget at show time is remembered; the timer hides the tip once a different one is
    // active.
    ModalAtShow = QApplication::activeModalWidget();
    setGeometry(WindowRect);
    update();
    if (!isVisible())
        show();
    raise();
    Shown = TRUE;
    StartTrackTimer();
}

void CQDToolTipCtrl::Hide()
{
    KillTimer(TIMER_TOOLTIP_TRACK);
    hide();
    Shown = FALSE;
}

void CQDToolTipCtrl::HideIfItem(const void* item)
{
    if (item && item == Item)
        Hide();
}

void CQDToolTipCtrl::StartTrackTimer()
{
    SetTimer(TIMER_TOOLTIP_TRACK, kTrackMs);
}

void CQDToolTipCtrl::OnTimer(UINT id)
{
    if (id != TIMER_TOOLTIP_TRACK) {
        CMessageTarget::OnTimer(id);
        return;
    }
    // The timer is single-shot in effect: each tick stops it and re-arms only while the tip stays
    // shown.
    KillTimer(TIMER_TOOLTIP_TRACK);
    const CCursorProvider& cursor = CCursorProvider::Current();
    const QPoint pos = cursor.Pos();
    const bool onTip = isVisible() && geometry().contains(pos);
    if (QApplication::activeModalWidget() != ModalAtShow) {
        Hide();
        return;
    }
    // The cursor is still over the item's hot area but not on the tip, so the tip stays.
    if (!onTip && HotRect.contains(pos)) {
        if (Shown)
            StartTrackTimer();
        return;
    }
    if (cursor.MouseGrabber() != this)
        Hide();
    // Hide clears Shown, so a hidden tip stops polling here.
    if (Shown)
        StartTrackTimer();
}

void CQDToolTipCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(ColorFromRef(kBlackColor));
    painter.setBrush(ColorFromRef(BackColor));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setFont(theAppFont());
    QRect line(kTextInset, kTextInset, width() - kTextInset, kPaintLineHeight);
    // Empty lines are skipped when painting.
    for (QString text : Text.split(u'\n', Qt::SkipEmptyParts)) {
        text.remove(u'\r');
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
        line.translate(0, kPaintLineStep);
    }
}
