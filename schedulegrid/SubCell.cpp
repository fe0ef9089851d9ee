/*
 * Wraps and paints one appointment item. Setting the subject stores its shown text and re-wraps it
 * at the last width used. Draw lays out the frame, the stripe and the body, calls Wrap for the
 * current text width, and then either draws one elided line or the wrapped lines centred
 * vertically. All items share one font and one cached line height.
 */
#include "schedulegrid/SubCell.h"

#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "schedulegrid/ScheduleMath.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr COLORREF kStripeColor = 0xFF0000;   // blue
constexpr COLORREF kBodyColor = 0xF5F5F5;
constexpr COLORREF kSelectedBand = 0xFAD7B4;
// Starts at 1 and is only incremented, so a constructed item's serial is never 0; it is a plain
// global with no locking.
quint64 g_nextSerial = 1;

} // namespace

CSubCell::CSubCell()
    : serial(g_nextSerial++)
{
}

QFont CSubCell::ItemFont()
{
    // "굴림" 9 pt; the host maps the face name to an installed Korean font.
    QFont font(QStringLiteral("굴림"));
    // 12 pixels is 9 points at 96 dpi; a pixel size keeps the item text the same height whatever
    // the screen's dpi.
    font.setPixelSize(12);
    return font;
}

int CSubCell::LineHeight() const
{
    // Measured once, on the first call, and shared by every item for the rest of the run.
    static const int height = QFontMetrics(ItemFont()).height();
    return height;
}

void CSubCell::SetSubject(const QString& text)
{
    if (text == m_subject)
        return;
    m_subject = text;
    m_shown = ShownText(text);
    // Until a width is known m_wrapWidth is 0, Rewrap returns at once, and the first Draw does the
    // wrapping.
    Rewrap(m_wrapWidth);
}

void CSubCell::Wrap(int width)
{
    if (width < 12 || width == m_wrapWidth)
        return;
    Rewrap(width);
}

// Each line-fed piece starts a line; a piece is broken between words, inside
// a word only when it alone is wider than the line. Wrapping stops once the
// lines fill 1056 pixels, so a huge subject costs no more than a tall item.
void CSubCell::Rewrap(int width)
{
    if (width < 12)
        return;
    m_wrapWidth = width;
    m_lines.clear();
    const QFont font = ItemFont();
    const int lineHeight = LineHeight();
    const QStringList pieces = m_shown.split(u'\n');
    // With a 16-pixel line height, the checks below stop wrapping at 66 lines (66 × 16 = 1056),
    // and blank lines count toward the limit as well.
    for (QString piece : pieces) {
        // Pieces split from CRLF text keep a trailing carriage return, which is dropped so it is
        // not measured or drawn.
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        if (piece.isEmpty()) {
            m_lines.append(QString());
        } else {
            for (const QString& line : WrappedLines(piece, WrapPieceAtWords(piece, font, width))) {
                m_lines.append(line);
                if (m_lines.size() * lineHeight >= schedulegrid::kWrapLimit)
                    return;
            }
        }
        if (m_lines.size() * lineHeight >= schedulegrid::kWrapLimit)
            return;
    }
}

void CSubCell::Draw(QPainter& painter, const QRect& rect, const QColor& frame)
{
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.left() + rect.width();
    // Three pixels are left free under each item, so stacked items stay apart; empty or inverted
    // rectangles draw nothing.
    const int b = rect.top() + rect.height() - 3;
    if (b <= t || r <= l)
        return;
    painter.save();
    painter.setPen(frame);
    painter.drawLine(l, t, l, b);
    painter.drawLine(l + 3, t, l + 3, b);
    painter.drawLine(r, t, r, b);
    // The bottom line runs to r + 1 so it also covers the corner pixel under the right edge.
    painter.drawLine(l, b, r + 1, b);
    // The stripe fills the three columns between the outer left line and the inner one at l + 3.
    painter.fillRect(QRect(l + 1, t, 3, b - t), ColorFromRef(kStripeColor));
    const QRect body(l + 4, t, r - l - 4, b - t);
    painter.fillRect(body, ColorFromRef(kBodyColor));
    if (selected)
        painter.fillRect(QRect(l + 4, t, r - l - 4, std::min(3, b - t)), ColorFromRef(kSelectedBand));

    QRect area = body.adjusted(4, 0, -4, 0);
    // Called on every paint; Wrap returns at once when the width has not changed.
    Wrap(area.width());
    if (!m_lines.isEmpty() && area.width() > 0) {
        painter.setClipRect(body, Qt::IntersectClip);
        painter.setFont(ItemFont());
        painter.setPen(Qt::black);
        const int lh = LineHeight();
        const QFontMetrics metrics(painter.font());
        // Below 23 pixels there is room for only one line, so the raw first line of the shown text
        // is elided instead of the wrapped lines being used.
        if (area.height() < 23 || m_lines.size() == 1) {
            // One line: the subject's first line, cut with an ellipsis.
            const QString first = m_shown.section(u'\n', 0, 0).remove(u'\r');
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(first, Qt::ElideRight, area.width()));
        } else {
            area.adjust(0, 5, 0, -5);
            const int pitch = lh + 5;
            int y = area.top();
            const int block = int(m_lines.size()) * pitch;
            // Example: a 60-pixel area with two 15-pixel lines gives a pitch of 20 and a block of
            // 40, so y moves down 10 + 2 = 12.
            if (block <= area.height())
                y += (area.height() - block) / 2 + 2;
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                // Stops when 4 pixels or fewer are left below y.
                if (area.bottom() + 1 - y <= 4)
                    break;
                // The last line that fits ends in an ellipsis when more follow.
                const bool cut = i + 1 < m_lines.size() && area.bottom() + 1 - (y + pitch) <= 4;
                const QString line = cut ? metrics.elidedText(m_lines.at(i) + QStringLiteral(" …"), Qt::ElideRight,
                                                              area.width())
                                         : m_lines.at(i);
                painter.drawText(QRect(area.left(), y, area.width(), lh), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                 line);
                y += pitch;
            }
        }
    }
    painter.restore();
}
