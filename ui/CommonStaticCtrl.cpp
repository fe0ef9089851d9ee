/*
 * A label that paints its own text: WrappedLines breaks the text at the current width, by
 * character or at blanks as SetWrapAtBlanks chose, and paintEvent draws each line one LineStep
 * below the last.
 */
#include "ui/CommonStaticCtrl.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"

CCommonStaticCtrl::CCommonStaticCtrl(QWidget* parent)
    : CCommonStaticCtrl(QString(), parent)
{
}

CCommonStaticCtrl::CCommonStaticCtrl(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_font(CreateResourceFont(10005, 11, 400))
{
    // Set on the widget as well, so QLabel's size hints measure the same font the lines are drawn
    // in.
    setFont(m_font);
}

void CCommonStaticCtrl::SetWrapAtBlanks(bool wrap)
{
    m_wrapAtBlanks = wrap;
    // Repaints so the lines break the new way at once.
    update();
}

int CCommonStaticCtrl::LineStep() const
{
    return m_wrapAtBlanks ? QFontMetrics(m_font).lineSpacing() : kLineStep;
}

QStringList CCommonStaticCtrl::WrappedLines() const
{
    if (m_wrapAtBlanks)
        return WrapAtBlanks(m_font, width(), text());
    QString source = text();
    QStringList lines;
    WrapText(m_font, width(), source, &lines);
    return lines;
}

void CCommonStaticCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(palette().color(QPalette::WindowText));
    QRect line = rect();
    for (const QString& text : WrappedLines()) {
        // Each line starts at the top of its band; text may run past it.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, text);
        // With the default step of 11, the third line's band starts 22 pixels down.
        line.translate(0, LineStep());
    }
}
