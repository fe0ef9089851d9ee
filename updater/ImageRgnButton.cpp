/*
 * Paints one cell of a shared bitmap strip chosen by State(), tracks hover through enter and leave
 * events, and sets its click shape once from the normal cell.
 */
#include "updater/ImageRgnButton.h"

#include <QKeyEvent>
#include <QPainter>

#include "updater/KitBitmaps.h"
#include "updater/UplevantStrings.h"

namespace uplevant {

CImageRgnButton::CImageRgnButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void CImageRgnButton::SetImage(int kind, const QRect& normalCell)
{
    // Kind 1 selects 143 and any other kind selects 142. The mask is cut from the normal cell
    // alone, so all states share one shape.
    m_bitmap = LoadKitBitmap(kind == 1 ? 143 : 142);
    m_cell = normalCell;
    resize(normalCell.size());
    setMask(MakeRegionFromBitmap(m_bitmap.copy(normalCell), QColor(255, 0, 0)));
    update();
}

void CImageRgnButton::SetToolTipId(int stringId)
{
    setToolTip(LangString(stringId));
}

void InitButtonToolTip(CImageRgnButton* button, int stringId)
{
    button->SetToolTipId(stringId);
}

int CImageRgnButton::State() const
{
    if (!isEnabled())
        return 3;
    if (isDown())
        return 2;
    return m_hover ? 1 : 0;
}

QSize CImageRgnButton::sizeHint() const
{
    // Before SetImage the cell is invalid, and 50 by 20 is reported.
    return m_cell.isValid() ? m_cell.size() : QSize(50, 20);
}

void CImageRgnButton::paintEvent(QPaintEvent*)
{
    if (m_bitmap.isNull())
        return;
    QPainter p(this);
    // Cells lie side by side at the normal cell's width: for normal cell (0, 21, 50, 20), the
    // pressed state reads from x 100.
    const QRect source = m_cell.translated(State() * m_cell.width(), 0);
    p.drawImage(rect(), m_bitmap, source);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void CImageRgnButton::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter click at once on press; other keys keep QAbstractButton's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CImageRgnButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CImageRgnButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace uplevant
