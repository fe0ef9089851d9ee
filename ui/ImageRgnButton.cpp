#include "ui/ImageRgnButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariant>

#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"

namespace {

struct KindRow
{
    int x, y, w, h;
    UINT tipId;
    bool focusFrame;
};

// The normal cells of the button kinds; the pressed and hot cells follow to
// the right. Kinds 10 and 11 are unused (an empty cell). The caption buttons
// 19-21 give their first-block rows; SetImage moves them to the second block.
constexpr KindRow kKinds[CImageRgnButton::kKindCount] = {
    {0, 348, 20, 20, 10128, false},   // 0 add
    {0, 370, 20, 20, 10129, false},   // 1 edit
    {0, 392, 20, 20, 10130, false},   // 2 delete
    {0, 414, 20, 20, 10131, false},   // 3 delete all
    {0, 568, 50, 20, 10132, true},    // 4 save
    {0, 458, 50, 20, 10133, true},    // 5 OK
    {0, 480, 50, 20, 10134, true},    // 6 cancel
    {0, 326, 50, 20, 10135, true},    // 7 search
    {81, 718, 42, 20, 10136, false},  // 8 today
    {0, 502, 42, 20, 10137, false},   // 9 delete middle step
    {0, 0, 0, 0, 0, false},           // 10 unused
    {0, 0, 0, 0, 0, false},           // 11 unused
    {518, 204, 125, 21, 0, false},    // 12 first account button
    {518, 225, 125, 21, 0, false},    // 13 second account button
    {0, 524, 20, 20, 10139, false},   // 14 switch list
    {0, 524, 20, 20, 10140, false},   // 15 list
    {0, 590, 20, 20, 10138, false},   // 16 previous
    {0, 546, 20, 20, 10141, false},   // 17 copy
    {82, 524, 20, 20, 10142, false},  // 18 take into this week
    {0, 148, 14, 14, 0, false},       // 19 close (208 from colour 12)
    {0, 163, 14, 14, 0, false},       // 20 restore (223)
    {0, 133, 14, 14, 0, false},       // 21 maximise (193)
    {82, 546, 20, 20, 10143, false},  // 22 export to a workbook
    {572, 419, 49, 20, 10144, true},  // 23 reset data
    {572, 398, 49, 20, 10145, true},  // 24 send key
    {572, 377, 49, 20, 10146, true},  // 25 find password
    {572, 335, 49, 20, 10147, false}, // 26 set password
    {572, 356, 49, 20, 10148, false}, // 27 clear password
    {202, 322, 153, 12, 0, false},    // 28 link bar (no focus highlight)
    {0, 436, 50, 20, 10149, true},    // 29 run
    {0, 634, 50, 20, 10150, false},   // 30 apply
    {0, 694, 20, 20, 10151, false},   // 31 import file
    {0, 673, 20, 20, 10152, false},   // 32 export file
    {0, 715, 20, 20, 10153, false},   // 33 delete file
    {66, 306, 16, 16, 0, false},      // 34
    {0, 306, 16, 16, 0, false},       // 35
    {572, 440, 22, 20, 10154, false}, // 36 roles
    {484, 704, 22, 20, 10155, false}, // 37 show tasks
    {506, 704, 22, 20, 10156, false}, // 38 hide tasks
    {573, 704, 22, 20, 10157, false}, // 39 show schedules
    {595, 704, 22, 20, 10158, false}, // 40 hide schedules
    {662, 704, 22, 20, 10159, false}, // 41 show records
    {684, 704, 22, 20, 10160, false}, // 42 hide records
};

// The labels the text kinds carry in the skin (primary ones in bold).
struct KindLabel
{
    int kind;
    const char* text;
    bool primary;
};

constexpr KindLabel kKindLabels[] = {
    {4, "저장", true},      {5, "확인", true},       {6, "취소", false},      {7, "검색", false},
    {8, "오늘", false},     {9, "단계삭제", false},  {12, "회원가입", false}, {13, "아이디/비밀번호 찾기", false},
    {23, "초기화", false},  {24, "키 발송", false},  {25, "암호 찾기", false}, {26, "암호 설정", false},
    {27, "암호 해제", false}, {29, "실행", true},    {30, "적용", false},
};

const KindLabel* LabelOf(int kind)
{
    for (const KindLabel& label : kKindLabels)
        if (label.kind == kind)
            return &label;
    return nullptr;
}

// A widened face keeps this many columns of the cell at each end (the skin
// keeps its labels clear of them) and stretches the last left one between.
constexpr int kFaceEdge = 3;
// The skin's label colours.
constexpr QRgb kLabelInk = qRgb(34, 40, 48);
constexpr QRgb kPrimaryLabelInk = qRgb(255, 255, 255);

constexpr int kCaptionSecondBlockShift = 60; // rows 133/148/163 -> 193/208/223
constexpr int kTipMaxWidth = 200;

bool KnownKind(int kind)
{
    return kind >= 0 && kind < CImageRgnButton::kKindCount && kKinds[kind].w > 0;
}

// The text property of a buddy (line edits, labels and buttons all have one).
QString BuddyText(const QWidget* buddy)
{
    return buddy->property("text").toString();
}

} // namespace

CImageRgnButton::CImageRgnButton(QWidget* parent, int id)
    : QAbstractButton(parent)
    , m_id(id)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    // Keyboard clicks (Space) come through QAbstractButton; mouse clicks are
    // emitted by the press logic below. Both end here, once each.
    connect(this, &QAbstractButton::clicked, this, [this] { NotifyCommand(); });
}

CImageRgnButton::~CImageRgnButton() = default;

QRect CImageRgnButton::KindCell(int kind, int colorIndex)
{
    if (!KnownKind(kind))
        return QRect();
    const KindRow& row = kKinds[kind];
    int y = row.y;
    if (kind >= 19 && kind <= 21 && colorIndex >= 12)
        y += kCaptionSecondBlockShift;
    return QRect(row.x, y, row.w, row.h);
}

UINT CImageRgnButton::KindTipId(int kind)
{
    return KnownKind(kind) ? kKinds[kind].tipId : 0;
}

bool CImageRgnButton::KindHasFocusFrame(int kind)
{
    return KnownKind(kind) && kKinds[kind].focusFrame;
}

QString CImageRgnButton::KindLabelText(int kind)
{
    const KindLabel* label = LabelOf(kind);
    return label ? QString::fromUtf8(label->text) : QString();
}

QFont CImageRgnButton::LabelFont(int kind)
{
    const KindLabel* label = LabelOf(kind);
    return CreateResourceFont(10005, kLabelPixels, label && label->primary ? 700 : 400);
}

int CImageRgnButton::LabelWidth() const
{
    return text().isEmpty() ? 0 : QFontMetrics(LabelFont(m_kind)).horizontalAdvance(text()) + 2 * kLabelMargin;
}

bool CImageRgnButton::IsWidened() const
{
    return !m_cell.isEmpty() && LabelWidth() > m_cell.width();
}

void CImageRgnButton::SetImage(int kind, int colorIndex)
{
    // The label the cell shows; a button whose cell is too narrow for it
    // grows and draws the label itself.
    const QString label = KindLabelText(kind);
    const bool relabelled = label != text() || LabelFont(kind) != LabelFont(m_kind);
    m_kind = kind;
    setText(label);
    if (const UINT tip = KindTipId(kind))
        SetToolTipId(tip);
    if (KindHasFocusFrame(kind))
        m_focusFrame = TRUE;
    if (kind == 28)
        m_focusHighlight = FALSE;

    const QRect cell = KindCell(kind, colorIndex);
    const bool changed = cell != m_cell || relabelled;
    m_cell = cell;
    // Any other cell or label needs its own size and mask; the same cell
    // only repaints.
    if (changed)
        ApplySkin();
    update();
}

void CImageRgnButton::SetToolTipId(UINT id)
{
    setToolTip(StringTableText(int(id)));
}

const CSkinAtlas& CImageRgnButton::Atlas() const
{
    return m_atlas ? *m_atlas : CSkinContext::Current().Atlas();
}

void CImageRgnButton::SetImageCell(const QRect& cell, const CSkinAtlas* atlas)
{
    m_atlas = atlas;
    m_kind = -1;
    m_cell = cell;
    ApplySkin();
    update();
}

void CImageRgnButton::ApplySkin()
{
    const CSkinAtlas& atlas = Atlas();
    // Without the atlas the button keeps its rectangle and has no mask.
    if (atlas.IsEmpty() || m_cell.isEmpty())
        return;
    const QSize size = sizeHint();
    // A label wider than the cell keeps the button at least that wide,
    // whatever geometry its owner gives it.
    setMinimumWidth(IsWidened() ? size.width() : 0);
    resize(size);
    if (IsWidened()) {
        setMask(WidenedMask());
    } else {
        setMask(atlas.CellMask(m_cell));
    }
    updateGeometry();
}

void CImageRgnButton::PlaceRowFromRight(const QList<CImageRgnButton*>& buttons, int right, int top, int width,
                                         int height, int gap)
{
    for (CImageRgnButton* button : buttons) {
        if (!button || button->isHidden())
            continue;
        const int w = qMax(width, button->IsWidened() ? button->sizeHint().width() : 0);
        button->setGeometry(right - w, top, w, height);
        right -= w + gap;
    }
}

QSize CImageRgnButton::sizeHint() const
{
    if (m_cell.isEmpty())
        return QSize(0, 0);
    return QSize(qMax(m_cell.width(), LabelWidth()), m_cell.height());
}

void CImageRgnButton::DrawWidenedFace(QPainter& painter, const QRect& source, int width) const
{
    const QPixmap face = Atlas().Cell(source, kSkinKeyColor, painter.device()->devicePixelRatio());
    const qreal dpr = face.devicePixelRatio();
    const int h = source.height();
    const int cw = source.width();
    auto from = [dpr](int x, int w, int height) { return QRectF(x * dpr, 0, w * dpr, height * dpr); };
    painter.drawPixmap(QRectF(0, 0, kFaceEdge, h), face, from(0, kFaceEdge, h));
    painter.drawPixmap(QRectF(kFaceEdge, 0, width - 2 * kFaceEdge, h), face, from(kFaceEdge - 1, 1, h));
    painter.drawPixmap(QRectF(width - kFaceEdge, 0, kFaceEdge, h), face, from(cw - kFaceEdge, kFaceEdge, h));
}

QRegion CImageRgnButton::WidenedMask() const
{
    const int w = width();
    const QRegion cellMask = Atlas().CellMask(m_cell);
    // The ends of the cell's own mask, with its middle column stretched.
    QRegion mask;
    const QRegion left = cellMask.intersected(QRect(0, 0, kFaceEdge, m_cell.height()));
    const QRegion right = cellMask.intersected(QRect(m_cell.width() - kFaceEdge, 0, kFaceEdge, m_cell.height()));
    mask += left;
    mask += right.translated(w - m_cell.width(), 0);
    for (const QRect& r : cellMask.intersected(QRect(kFaceEdge - 1, 0, 1, m_cell.height())))
        mask += QRect(kFaceEdge, r.top(), w - 2 * kFaceEdge, r.height());
    return mask;
}

bool CImageRgnButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        QString tip = toolTip();
        if (tip.isEmpty()) {
            event->ignore();
            return true;
        }
        // Broken character by character at most 200 pixels wide.
        QStringList lines;
        WrapText(QToolTip::font(), kTipMaxWidth, tip, &lines);
        for (QString& line : lines)
            line = line.trimmed();
        auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), lines.join(u'\n'), this, rect());
        return true;
    }
    return QAbstractButton::event(event);
}

void CImageRgnButton::paintEvent(QPaintEvent*)
{
    if (m_cell.isEmpty())
        return;
    QPainter painter(this);
    const int state = isDown() ? StatePressed : m_state;
    const QRect source = m_cell.translated((state - 1) * m_cell.width(), 0);
    if (IsWidened()) {
        DrawWidenedFace(painter, source, width());
        const KindLabel* label = LabelOf(m_kind);
        painter.setFont(LabelFont(m_kind));
        painter.setPen(QColor(label && label->primary ? kPrimaryLabelInk : kLabelInk));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    } else {
        Atlas().DrawCell(painter, QPoint(0, 0), source);
    }
    if (m_focusFrame && hasFocus()) {
        QPen pen(ColorFromRef(kFocusFrameColor));
        pen.setWidth(1);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A 5 x 5 corner ellipse: radius 2.5 round a rectangle whose right
        // and bottom lines lie on the last pixel column and row.
        painter.drawRoundedRect(QRectF(0, 0, width() - 1, m_cell.height() - 1), 2.5, 2.5);
    }
}

void CImageRgnButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // A widened face follows the width its owner gives it.
    if (IsWidened() && !Atlas().IsEmpty())
        setMask(WidenedMask());
}

void CImageRgnButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    SyncBuddyText(TRUE);
    m_pressed = TRUE;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    m_state = StatePressed;
    update();
    event->accept();
}

void CImageRgnButton::mouseMoveEvent(QMouseEvent* event)
{
    SyncBuddyText(FALSE);
    const bool inside = rect().contains(event->position().toPoint());
    if (!inside) {
        // Leaving ends hover and cancels a press; coming back does not
        // revive it.
        if (m_tracking || m_pressed || m_state != StateNormal)
            CancelPress();
    } else if (!m_tracking) {
        m_tracking = TRUE;
        m_state = m_pressed ? StatePressed : StateHot;
        update();
    }
    event->accept();
}

void CImageRgnButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (!m_pressed)
        return;
    m_pressed = FALSE;
    m_tracking = FALSE;
    if (hasFocus()) {
        m_state = StateNormal;
        update();
    } else {
        setFocus(Qt::MouseFocusReason);
    }
    if (rect().contains(event->position().toPoint()))
        emit clicked(false);
}

void CImageRgnButton::enterEvent(QEnterEvent* event)
{
    if (!m_tracking && !m_pressed) {
        m_tracking = TRUE;
        m_state = StateHot;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CImageRgnButton::leaveEvent(QEvent* event)
{
    if (m_tracking || m_state != StateNormal)
        CancelPress();
    QAbstractButton::leaveEvent(event);
}

void CImageRgnButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    if (m_focusHighlight) {
        m_state = m_pressed ? StatePressed : StateHot;
        update();
    }
}

void CImageRgnButton::focusOutEvent(QFocusEvent* event)
{
    m_state = StateNormal;
    m_tracking = FALSE;
    update();
    QAbstractButton::focusOutEvent(event);
}

void CImageRgnButton::CancelPress()
{
    m_tracking = FALSE;
    m_pressed = FALSE;
    m_state = StateNormal;
    update();
}

void CImageRgnButton::SyncBuddyText(BOOL pressing)
{
    if (!m_buddy)
        return;
    if (pressing) {
        m_savedText = BuddyText(m_buddy);
    } else if (m_pressed && BuddyText(m_buddy) != m_savedText) {
        m_buddy->setProperty("text", m_savedText);
    }
}

void CImageRgnButton::NotifyCommand()
{
    // The parent hears of the click once, whether the button notifies it
    // itself (NotifyParent) or reports the click as a standard button does.
    if (QWidget* parent = parentWidget())
        SendCommand(parent, UINT(m_id), 0);
}
