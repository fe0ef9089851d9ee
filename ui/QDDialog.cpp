/*
 * Draws and drives a frameless dialog whose caption strip, frame and size grip are painted here,
 * with the caption buttons as child widgets. The first show runs OnInitDialog, which restores the
 * stored geometry and then places the caption buttons from the final width and maximised state.
 * Mouse presses on the strip or the grip start a frameless move or resize. Resizes and state
 * changes re-place the buttons. The command path (WM_COMMAND, Enter, accept, reject) funnels into
 * OnOK and OnCancel. OK writes the placement under PlacementKey, which RestorePlacement reads back
 * on the next first show.
 */
#include "ui/QDDialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/LogWriter.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/FrameUtil.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "ui/DocServices.h"
#include "ui/ImageRgnButton.h"

namespace {

// The 18 x 18 icon at the left of the caption strip.
const QRect kIconCell(58, 219, 18, 18);
constexpr int kIconLeft = 10;
constexpr int kIconTop = (CQDDialog::kCaptionHeight - 18) / 2 - 1; // 2
constexpr int kTitleLeft = kIconLeft + 18 + 5;                     // 33
constexpr int kTitleTop = 6;
constexpr int kTitleHeight = 12;
constexpr int kCaptionButtonSize = 14;
constexpr int kCaptionButtonTop = 4;
constexpr int kCloseRightGap = 19;   // close button at x = width - 19
constexpr int kCaptionButtonGap = 5; // between two caption buttons, and before the title
constexpr int kOkStripWidth = 15;    // a double-click here runs OK

enum { kKindClose = 19, kKindRestore = 20, kKindMaximize = 21 };

// Without a stored placement a dialog opens centred over its parent's window.
// Qt would centre it too, but as a position the window manager may overrule:
// an explicit one is kept, so it opens over its parent, not where the manager
// puts new windows.
void CentreOverParent(QDialog* dialog)
{
    // The parent may be a child widget, so its top-level window gives the rectangle to centre
    // over.
    QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // A position set earlier, by the caller or by a restored placement, is left alone.
    if (!parent || !parent->isVisible() || dialog->testAttribute(Qt::WA_Moved))
        return;
    QRect rect(QPoint(), dialog->size());
    rect.moveCenter(parent->geometry().center());
    // The centred rectangle is passed through FitRectToMonitors before the move; its answer is not
    // used here, unlike in RestorePlacement.
    FitRectToMonitors(rect);
    dialog->move(rect.topLeft());
}

// Answers an empty string when the read fails, so callers test one value for both absent and
// unreadable entries.
QString PlacementValue(IDocServices* doc, const QString& name)
{
    QString value;
    if (!doc->GetRegString(name, value))
        return QString();
    return value;
}

} // namespace

// The frame is painted by this class, so the window manager's frame is switched off.
CQDDialog::CQDDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , CMessageTarget(this)
    , TitleFont(CreateResourceFont(10005, 12, 700))
{
    // Move events arrive without a button held, so mouseMoveEvent can switch to the diagonal
    // cursor over the size grip.
    setMouseTracking(true);
    // paintEvent covers every pixel, the strip drawn over the top 25 rows and the fill below, so
    // Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CQDDialog::~CQDDialog() = default;

void CQDDialog::SetTitleId(UINT stringId)
{
    SetTitle(StringTableText(int(stringId)));
}

void CQDDialog::SetTitle(const QString& title)
{
    Title = title;
    setWindowTitle(title);
    // Only the strip shows the title, so only its 25 rows are repainted.
    update(0, 0, width(), kCaptionHeight);
}

void CQDDialog::SetMinTrackWidth(int width)
{
    MinTrackWidth = width;
    // The raw value is kept for placement logic, where 0 marks a fixed-size dialog, while Qt gets
    // no negative minimum.
    setMinimumWidth(qMax(0, width));
}

void CQDDialog::SetMinTrackHeight(int height)
{
    MinTrackHeight = height;
    setMinimumHeight(qMax(0, height));
}

void CQDDialog::setVisible(bool visible)
{
    // Runs before QDialog::setVisible, so the restored geometry and the buttons are in place
    // before the window first appears, whether it is opened by show() or exec().
    if (visible && !Initialized) {
        Initialized = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

BOOL CQDDialog::OnInitDialog()
{
    ApplyAppFont();
    // Without the skin there is no placement, ColorIndex stays -1 and no caption buttons exist.
    if (!UseSkin)
        return TRUE;
    // Placement comes first because the buttons are positioned from the width and maximised state
    // it may set.
    RestorePlacement();
    ColorIndex = CSkinContext::Current().DialogColorIndex();
    PlaceCaptionButtons();
    return TRUE;
}

void CQDDialog::ApplyAppFont()
{
    setFont(theAppFont());
}

// QDialog's Escape key and close handling call reject(), so both reach OnCancel and its overrides.
void CQDDialog::accept()
{
    OnOK();
}

void CQDDialog::reject()
{
    OnCancel();
}

void CQDDialog::OnOK()
{
    // Placement is written only on OK; a cancelled dialog leaves the stored geometry as it was.
    SavePlacement();
    QDialog::done(IDOK); // IDOK is QDialog::Accepted: accepted() is emitted
}

void CQDDialog::OnCancel()
{
    EndCancelled();
}

void CQDDialog::EndCancelled()
{
    // The result is IDCANCEL (2), not QDialog::Rejected (0), so that exec()
    // answers as the message boxes do; rejected() is still emitted.
    QDialog::done(IDCANCEL);
    // done() emits rejected() only for QDialog::Rejected (0), so with IDCANCEL it has to be
    // emitted here.
    emit rejected();
}

LRESULT CQDDialog::OnCommand(UINT id, UINT)
{
    switch (id) {
    case IDOK:
        OnOK();
        return 1;
    case IDCANCEL:
        OnCancel();
        return 1;
    case IDC_CAPTION_CLOSE:
        EndCancelled();
        // Any nonzero answer means handled; the close button answers 2 instead of 1.
        return IDCANCEL;
    case IDC_CAPTION_MAXIMIZE:
        showMaximized();
        return 1;
    case IDC_CAPTION_RESTORE:
        showNormal();
        return 1;
    }
    // 0 lets an overriding OnCommand tell which ids the base left unhandled.
    return 0;
}

LRESULT CQDDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // WM_COMMAND packs the command id in the low word of wParam and the notification code in
        // the high word.
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case UM_BGCOLOR_CHANGED:
        // The new colour row comes in wParam; re-placing the buttons reloads their images for that
        // row.
        ColorIndex = int(wParam);
        PlaceCaptionButtons();
        update();
        return 1;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

// Caption buttons -------------------------------------------------------------

void CQDDialog::PlaceCaptionButton(QPointer<CImageRgnButton>& button, int id, int kind, const QPoint& pos)
{
    // Buttons are made on first need; QPointer turns null if one is deleted, and the next call
    // makes it again.
    if (!button) {
        button = new CImageRgnButton(this, id);
        // Clicking a caption button leaves the focus on the dialog's own field.
        button->setFocusPolicy(Qt::NoFocus);
    }
    button->move(pos);
    button->SetImage(kind, ColorIndex);
    button->show();
    // Keeps the button above any child laid out under the strip.
    button->raise();
}

void CQDDialog::PlaceCaptionButtons()
{
    // Before initialisation the width is not final yet, and a dialog without the skin has no
    // caption buttons.
    if (!UseSkin || !Initialized)
        return;
    // For a 400-pixel-wide dialog the close button spans x 381 to 394.
    const int closeX = width() - kCloseRightGap;
    PlaceCaptionButton(CloseButton, IDC_CAPTION_CLOSE, kKindClose, QPoint(closeX, kCaptionButtonTop));
    // Placing shows the button, so a hidden close button has to be hidden again on each pass.
    CloseButton->setVisible(!CloseHidden);
    if (!Resizable)
        return;
    // Next to close, 5 pixels apart: x 362 for the 400-pixel example.
    const QPoint next(closeX - kCaptionButtonGap - kCaptionButtonSize, kCaptionButtonTop);
    // Maximise and restore share one spot, and only the one matching the current state is shown.
    if (isMaximized()) {
        PlaceCaptionButton(RestoreButton, IDC_CAPTION_RESTORE, kKindRestore, next);
        if (MaximizeButton)
            MaximizeButton->hide();
    } else {
        PlaceCaptionButton(MaximizeButton, IDC_CAPTION_MAXIMIZE, kKindMaximize, next);
        if (RestoreButton)
            RestoreButton->hide();
    }
}

void CQDDialog::SetCloseButtonVisible(bool visible)
{
    CloseHidden = !visible;
    if (CloseButton)
        CloseButton->setVisible(visible);
    update(0, 0, width(), kCaptionHeight);
}

QRect CQDDialog::TitleRect() const
{
    // The title stops at the leftmost visible button. For a resizable 400-pixel dialog: maximise
    // at 362, right edge 357, width 324. With no buttons yet, the title runs to 376.
    int right = width() - kCloseRightGap; // where the close button starts
    for (const CImageRgnButton* button : {CloseButton.data(), MaximizeButton.data(), RestoreButton.data()})
        if (button && button->isVisibleTo(this))
            right = qMin(right, button->x());
    right -= kCaptionButtonGap;
    // A very narrow dialog gives width 0 rather than a negative one, and DrawSkin then skips the
    // title.
    return QRect(kTitleLeft, kTitleTop, qMax(0, right - kTitleLeft), kTitleHeight);
}

// Painting ----------------------------------------------------------------------

void CQDDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect client = rect();
    if (UseSkin)
        client.setTop(kCaptionHeight);
    // With the skin, the fill starts below the strip, which DrawSkin covers.
    painter.fillRect(client, ColorFromRef(kDialogBackColor));
    if (UseSkin)
        DrawSkin(painter);
    DrawSizeGrip(painter);
}

void CQDDialog::DrawSkin(QPainter& painter)
{
    if (!UseSkin)
        return;
    const QRect r = rect();
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    // Before initialisation ColorIndex is -1, so the skin's current dialog row is used.
    const int index = ColorIndex >= 0 ? ColorIndex : CSkinContext::Current().DialogColorIndex();

    // The strip: the row's one-pixel caption column stretched across.
    atlas.DrawStretched(painter, QRect(0, 0, r.width(), kCaptionHeight),
                        QRect(CSkinContext::CaptionStripX(index), CSkinContext::kCaptionStripY, 1,
                              CSkinContext::kCaptionStripHeight));

    // The frame.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ColorFromRef(kDialogFrameColor), 1));
    // The last pixel row and column are at width - 1 and height - 1, so the frame lines sit inside
    // the widget.
    const int right = r.width() - 1;
    const int bottom = r.height() - 1;
    painter.drawLine(0, 0, 0, bottom);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(right, bottom, 0, bottom);
    painter.restore();

    atlas.DrawCell(painter, QPoint(kIconLeft, kIconTop), kIconCell);

    // The title: one line, cut with "…" before the caption buttons.
    const QRect titleRect = TitleRect();
    // An empty title or no room for text draws nothing.
    if (!Title.isEmpty() && titleRect.width() > 0) {
        painter.save();
        painter.setFont(TitleFont);
        painter.setPen(ColorFromRef(TitleColor));
        const QString shown = QFontMetrics(TitleFont).elidedText(Title, Qt::ElideRight, titleRect.width());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        painter.restore();
    }
}

void CQDDialog::DrawSizeGrip(QPainter& painter)
{
    // The grip is drawn with or without the skin, but only on resizable dialogs.
    if (!Resizable)
        return;
    const int r = width();
    const int b = height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ColorFromRef(kDialogFrameColor), 1));
    // Three diagonals inside the 16 x 15 corner that InSizingCorner tests, from x r - 16 to r - 4
    // and y b - 15 to b - 3.
    painter.drawLine(r - 4, b - 15, r - 16, b - 3);
    painter.drawLine(r - 4, b - 11, r - 12, b - 3);
    painter.drawLine(r - 4, b - 7, r - 8, b - 3);
    painter.restore();
}

// Window behaviour --------------------------------------------------------------

void CQDDialog::resizeEvent(QResizeEvent* event)
{
    // The buttons hang from the right edge and the strip is stretched, so both need redoing on
    // every size change.
    QDialog::resizeEvent(event);
    PlaceCaptionButtons();
    update();
}

void CQDDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Maximising or restoring swaps which of the maximise and restore buttons is shown.
    if (event->type() == QEvent::WindowStateChange) {
        PlaceCaptionButtons();
        update();
    }
}

bool CQDDialog::InSizingCorner(const QPoint& pos) const
{
    return QRect(width() - 16, height() - 15, 16, 15).contains(pos);
}

void CQDDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        if (Resizable && InSizingCorner(pos)) {
            event->accept();
            // The frameless window has no native border, so the resize is handed to
            // BeginFramelessDrag from the global press point.
            BeginFramelessDrag(this, FramelessDrag::ResizeBottomRight, event->globalPosition().toPoint());
            update();
            return;
        }
        // A maximised dialog does not move. Presses on the caption buttons go to those child
        // widgets and never arrive here.
        if (UseSkin && pos.y() >= 0 && pos.y() < kCaptionHeight && !isMaximized()) {
            event->accept();
            BeginFramelessDrag(this, FramelessDrag::Move, event->globalPosition().toPoint());
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void CQDDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (Resizable && InSizingCorner(event->position().toPoint()))
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
    QDialog::mouseMoveEvent(event);
}

void CQDDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Only left double-clicks on the strip of a skinned dialog are handled here.
    if (event->button() != Qt::LeftButton || !UseSkin || pos.y() < 0 || pos.y() >= kCaptionHeight) {
        QDialog::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // Only resizable dialogs ever create these buttons. With them, a double-click from x 15
    // rightwards toggles maximise, and the left 15 pixels fall through to OK.
    if (MaximizeButton || RestoreButton) {
        if (pos.x() >= kOkStripWidth) {
            if (isMaximized())
                showNormal();
            else
                showMaximized();
            return;
        }
    }
    // As with the system menu of a standard window, the strip's left end acts
    // on a double-click: here it confirms the dialog.
    if (pos.x() < kOkStripWidth)
        OnOK();
}

void CQDDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Masking the keypad flag lets keypad Enter count as plain Enter; with Shift, Ctrl or Alt the
    // key goes to QDialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // The focused button must be a visible, enabled image button of this dialog; a button in
        // another window does not count.
        if (auto* button = qobject_cast<CImageRgnButton*>(focusWidget());
            button && button->isVisible() && button->isEnabled() && button->window() == this) {
            button->click();
            return;
        }
        // OK goes through the command path, so a derived OnCommand sees it as it would a click on
        // OK.
        SendCommand(this, IDOK, 0);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Placement ---------------------------------------------------------------------

void CQDDialog::SavePlacement()
{
    IDocServices* doc = IDocServices::Current();
    // Without a key or document services, nothing is stored.
    if (PlacementKey.isEmpty() || !doc)
        return;
    auto write = [&](const char* field, const QString& value) {
        const QString name = PlacementKey + QLatin1String(field);
        // A nonzero answer is logged as a failure, and the remaining fields are still written.
        if (doc->SetRegString(name, value) != 0)
            theLog.LogW("CQDDialog::SavePlacement", __LINE__, 2,
                        QStringLiteral("Failed to store %1").arg(name));
    };
    // Only the flag is written, so RestorePlacement restores the earlier normal rectangle and then
    // maximises it.
    if (isMaximized()) {
        // The last normal rectangle stays as it was stored.
        write("IsZoomed", QStringLiteral("1"));
        return;
    }
    // Frameless: the client rectangle is the window rectangle.
    const QRect r = geometry();
    write("IsZoomed", QStringLiteral("0"));
    write("Top", QString::number(r.top()));
    write("Left", QString::number(r.left()));
    // Bottom and Right are read back only for dialogs with both minimums set. They are stored as
    // exclusive ends: left + width.
    if (MinTrackWidth != 0 && MinTrackHeight != 0) {
        write("Bottom", QString::number(r.top() + r.height()));
        write("Right", QString::number(r.left() + r.width()));
    }
}

void CQDDialog::RestorePlacement()
{
    IDocServices* doc = IDocServices::Current();
    // Without a key, document services, or any parent or main window, the dialog opens centred
    // instead.
    if (PlacementKey.isEmpty() || !doc || !(parentWidget() || GetMainWindow())) {
        CentreOverParent(this);
        return;
    }
    const QString topText = PlacementValue(doc, PlacementKey + QLatin1String("Top"));
    // An empty Top means no placement was ever stored.
    if (topText.isEmpty()) {
        CentreOverParent(this);
        return;
    }
    // Values that are not numbers read as 0.
    const int top = topText.trimmed().toInt();
    const int left = PlacementValue(doc, PlacementKey + QLatin1String("Left")).trimmed().toInt();
    int bottom = 0;
    int right = 0;
    int zoomed = 0;
    // IsZoomed is not read here, so a fixed-size dialog never opens maximised.
    if (MinTrackWidth == 0 || MinTrackHeight == 0) {
        // A fixed-size dialog keeps its own size and only moves.
        bottom = top + height();
        right = left + width();
    } else {
        bottom = PlacementValue(doc, PlacementKey + QLatin1String("Bottom")).trimmed().toInt();
        right = PlacementValue(doc, PlacementKey + QLatin1String("Right")).trimmed().toInt();
        zoomed = PlacementValue(doc, PlacementKey + QLatin1String("IsZoomed")).trimmed().toInt();
    }
    // Top 100, Left 200, Bottom 500, Right 800 give a 600 x 400 rectangle at (200, 100).
    QRect rect(left, top, right - left, bottom - top);
    // A rectangle below either minimum, an empty one, or one that FitRectToMonitors rejects makes
    // the dialog open centred.
    if (rect.width() >= MinTrackWidth && rect.height() >= MinTrackHeight && rect.width() > 0
        && rect.height() > 0 && FitRectToMonitors(rect))
        setGeometry(rect);
    else
        CentreOverParent(this);
    // The normal geometry is set first, so restoring from maximised returns to the stored
    // rectangle.
    if (zoomed != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}
