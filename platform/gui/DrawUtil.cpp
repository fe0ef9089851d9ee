#include "platform/gui/DrawUtil.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/gui/ColorUtil.h"

namespace {

// Kerning would make a character's advance depend on the one after it; the
// wrap measures every prefix on its own, so it measures without kerning.
QFont MeasuringFont(const QFont& font)
{
    QFont f(font);
    f.setKerning(false);
    return f;
}

bool HasRightToLeft(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
            d == QChar::DirRLI)
            return true;
    }
    return false;
}

// Prefix widths of one text, laid out once. x(p) is the pen position after
// the first p code units, so the extent of [from, to) is x(to) - x(from).
class CPrefixWidths
{
public:
    CPrefixWidths(const QString& text, const QFont& font) : m_text(text), m_layout(text, font), m_metrics(font)
    {
        // Bidirectional text has no monotone pen positions: it is measured
        // prefix by prefix instead.
        m_direct = HasRightToLeft(text);
        if (m_direct)
            return;
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        m_layout.setTextOption(option);
        // Keeps the shaped glyphs past endLayout: the pen positions are read
        // from them, and without the cache the first one shapes the text again.
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        if (m_line.isValid())
            m_line.setLineWidth(1.0e7);
        m_layout.endLayout();
        m_end = X(m_text.size());
    }

    qsizetype Size() const { return m_text.size(); }
    qsizetype Next(qsizetype p) const
    {
        return m_direct ? NextGrapheme(p) : m_layout.nextCursorPosition(int(p));
    }
    qsizetype Previous(qsizetype p) const
    {
        return m_direct ? PreviousGrapheme(p) : m_layout.previousCursorPosition(int(p));
    }

    // Extent of [from, to) in whole pixels, as QFontMetrics rounds it.
    int Extent(qsizetype from, qsizetype to) const
    {
        if (m_direct)
            return m_metrics.horizontalAdvance(m_text.mid(from, to - from));
        return qRound(X(to) - X(from));
    }

    // The line that starts at from: its end (the largest grapheme boundary e
    // > from with Extent(from, e) <= width, or Next(from) when even one
    // grapheme is wider) and, when the rest of the text does not fit, the
    // extent that overflowed (with the grapheme after the end).
    struct Fit
    {
        qsizetype end;
        int overflow;  // -1 when the rest fits
        int extent;    // of [from, end)
    };
    Fit LineFrom(qsizetype from, int width) const
    {
        const qsizetype size = Size();
        if (m_direct) {
            qsizetype p = Next(from);
            while (p < size) {
                const qsizetype q = Next(p);
                const int e = Extent(from, q);
                if (e > width)
                    return {p, e, Extent(from, p)};
                p = q;
            }
            return {p, -1, Extent(from, p)};
        }
        const qreal x0 = X(from);
        const int whole = qRound(m_end - x0);
        if (whole <= width || Next(from) >= size)
            return {size, -1, whole};
        const qsizetype first = Next(from);
        qsizetype p = m_line.xToCursor(x0 + width, QTextLine::CursorBetweenCharacters);
        if (p < first)
            p = first;
        qreal xp = X(p);
        while (p > first && qRound(xp - x0) > width) {
            p = Previous(p);
            xp = X(p);
        }
        while (true) {
            const qsizetype q = Next(p);
            const qreal xq = q >= size ? m_end : X(q);
            if (qRound(xq - x0) > width)
                return {p, qRound(xq - x0), qRound(xp - x0)};
            p = q;
            xp = xq;
        }
    }

    // The largest grapheme boundary e > from with Extent(from, e) <= width,
    // or Next(from) when even one grapheme is wider.
    qsizetype LastFitting(qsizetype from, int width) const { return LineFrom(from, width).end; }

private:
    // Pen positions are asked for again and again while the lines are found
    // (each line starts where the last one ended), and each costs a walk over
    // the glyphs before it: they are kept once known.
    qreal X(qsizetype p) const
    {
        if (m_x.empty())
            m_x.assign(size_t(m_text.size()) + 1, std::numeric_limits<qreal>::quiet_NaN());
        qreal& x = m_x[size_t(p)];
        if (std::isnan(x))
            x = m_line.cursorToX(int(p));
        return x;
    }

    qsizetype NextGrapheme(qsizetype p) const
    {
        if (p >= m_text.size())
            return m_text.size();
        ++p;
        if (p < m_text.size() && m_text.at(p - 1).isHighSurrogate() && m_text.at(p).isLowSurrogate())
            ++p;
        while (p < m_text.size() && m_text.at(p).category() == QChar::Mark_NonSpacing)
            ++p;
        return p;
    }
    qsizetype PreviousGrapheme(qsizetype p) const
    {
        if (p <= 0)
            return 0;
        --p;
        while (p > 0 && m_text.at(p).category() == QChar::Mark_NonSpacing)
            --p;
        if (p > 0 && m_text.at(p).isLowSurrogate() && m_text.at(p - 1).isHighSurrogate())
            --p;
        return p;
    }

    QString m_text;
    QTextLayout m_layout;
    QTextLine m_line;
    QFontMetrics m_metrics;
    qreal m_end = 0;  // pen position after the whole text
    mutable std::vector<qreal> m_x;
    bool m_direct = false;
};

} // namespace

namespace {

// One piece split into lines; atWords moves a line's end back to the last
// blank that fits.
WrapResult WrapPieceBy(const QString& piece, const QFont& font, int maxWidth, bool atWords)
{
    WrapResult result;
    if (piece.isEmpty())
        return result;
    const CPrefixWidths widths(piece, MeasuringFont(font));
    const qsizetype size = widths.Size();
    qsizetype start = 0;
    while (true) {
        result.starts.append(start);
        const CPrefixWidths::Fit fit = widths.LineFrom(start, maxWidth);
        // The widest extent a character-by-character walk measures: the
        // overflowing one on a broken line, the whole line on the last.
        result.widestMeasured = qMax(result.widestMeasured, fit.overflow >= 0 ? fit.overflow : fit.extent);
        if (fit.overflow < 0 || fit.end >= size)
            break;
        qsizetype next = fit.end;
        if (atWords) {
            // The word after the last blank that fits moves on whole; a word
            // wider than the line on its own is broken where it overflows.
            if (piece.at(fit.end) != u' ') {
                const qsizetype blank = piece.lastIndexOf(u' ', fit.end - 1);
                if (blank > start)
                    next = blank + 1;
            }
            while (next < size && piece.at(next) == u' ')
                ++next;
            if (next >= size)
                break;
        }
        start = next;
    }
    return result;
}

} // namespace

WrapResult WrapPiece(const QString& piece, const QFont& font, int maxWidth)
{
    return WrapPieceBy(piece, font, maxWidth, false);
}

WrapResult WrapPieceAtWords(const QString& piece, const QFont& font, int maxWidth)
{
    return WrapPieceBy(piece, font, maxWidth, true);
}

QStringList WrappedLines(const QString& piece, const WrapResult& wrapped)
{
    QStringList lines;
    for (qsizetype i = 0; i < wrapped.starts.size(); ++i) {
        const qsizetype from = wrapped.starts.at(i);
        qsizetype to = i + 1 < wrapped.starts.size() ? wrapped.starts.at(i + 1) : piece.size();
        // The blanks a line was broken after are not part of it.
        if (i + 1 < wrapped.starts.size())
            while (to > from + 1 && piece.at(to - 1) == u' ')
                --to;
        lines.append(piece.mid(from, to - from));
    }
    return lines;
}

int WrapText(const QFont& font, int maxWidth, QString& text, QStringList* lines, int* widest, int* lineHeight,
             bool atWords)
{
    QString source = text;
    source.replace(u'\t', QStringLiteral("    "));
    source.remove(u'\r');
    const QStringList pieces = source.split(u'\n', Qt::SkipEmptyParts);

    int count = 0;
    int widestMeasured = 0;
    QString wrapped;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        const WrapResult r = atWords ? WrapPieceAtWords(piece, font, maxWidth) : WrapPiece(piece, font, maxWidth);
        widestMeasured = qMax(widestMeasured, r.widestMeasured);
        if (atWords) {
            const QStringList pieceLines = WrappedLines(piece, r);
            if (lines)
                *lines += pieceLines;
            else
                wrapped += pieceLines.join(QStringLiteral("\r\n")) +
                           (i + 1 < pieces.size() ? QStringLiteral("\r\n") : QString());
            count += int(r.starts.size());
            continue;
        }
        for (qsizetype j = 0; j < r.starts.size(); ++j) {
            const qsizetype from = r.starts.at(j);
            const bool lastOfPiece = j + 1 == r.starts.size();
            const qsizetype to = lastOfPiece ? piece.size() : r.starts.at(j + 1);
            const QString segment = piece.mid(from, to - from);
            if (lines) {
                lines->append(lastOfPiece ? segment : segment + u' ');
            } else {
                wrapped += segment;
                if (!lastOfPiece || i + 1 < pieces.size())
                    wrapped += QStringLiteral("\r\n");
            }
        }
        count += int(r.starts.size());
    }
    if (!lines)
        text = wrapped;
    if (widest)
        *widest = qMax(0, qMin(widestMeasured, maxWidth));
    if (lineHeight)
        *lineHeight = QFontMetrics(font).height();
    return count;
}

QStringList WrapAtBlanks(const QFont& font, int maxWidth, const QString& text)
{
    QStringList lines;
    for (const QString& paragraph : QString(text).remove(u'\r').split(u'\n')) {
        const QString words = paragraph.split(u' ', Qt::SkipEmptyParts).join(u' ');
        if (words.isEmpty())
            lines.append(QString());
        else
            lines += WrappedLines(words, WrapPieceAtWords(words, font, maxWidth));
    }
    return lines;
}

namespace {

bool IsShownBreak(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The first line break at or after from, or size. A cut line's remainder
// can run to a million characters: blocks without a break are passed over
// a block at a time, in a loop the compiler turns into vector compares.
qsizetype NextBreak(const QChar* chars, qsizetype from, qsizetype size)
{
    constexpr qsizetype kBlock = 64;
    const auto* units = reinterpret_cast<const char16_t*>(chars);
    qsizetype i = from;
    for (; i + kBlock <= size; i += kBlock) {
        // 16-bit lanes throughout, so no compare is widened.
        char16_t found = 0;
        for (qsizetype k = 0; k < kBlock; ++k) {
            const char16_t c = units[i + k];
            found |= char16_t(-char16_t(c == u'\n')) | char16_t(-char16_t((c & 0xFFFE) == 0x2028));
        }
        if (found)
            break;
    }
    while (i < size && !IsShownBreak(chars[i]))
        ++i;
    return i;
}

} // namespace

QString ShownText(const QString& text, qsizetype maxLines, qsizetype maxLineLength, qsizetype maxLength)
{
    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    // The common case, a text shown whole, is given back as it is.
    bool whole = size <= maxLength;
    for (qsizetype i = 0, lineStart = 0, lines = 1; whole && i <= size; ++i) {
        if (i == size || IsShownBreak(chars[i])) {
            whole = i - lineStart <= maxLineLength && lines <= maxLines && (i == size || chars[i] == u'\n');
            lineStart = i + 1;
            ++lines;
        }
    }
    if (whole)
        return text;

    const QChar ellipsis(0x2026);
    QString shown;
    qsizetype lines = 0;
    for (qsizetype from = 0; from <= size;) {
        if (lines == maxLines || shown.size() >= maxLength) {
            shown += ellipsis;
            break;
        }
        const qsizetype end = NextBreak(chars, from, size);
        if (lines > 0)
            shown += u'\n';
        qsizetype keep = std::min({end - from, maxLineLength, std::max<qsizetype>(0, maxLength - shown.size())});
        if (keep > 0 && keep < end - from && chars[from + keep - 1].isHighSurrogate())
            --keep;
        shown.append(chars + from, keep);
        if (keep < end - from)
            shown += ellipsis;
        ++lines;
        from = end + 1;
    }
    return shown;
}

void WrapAndTruncateText(QString& text, const QFont& font, int maxChars)
{
    text = ShownText(text);
    WrapText(font, 600, text);
    if (maxChars < 0 || text.size() <= maxChars)
        return;
    text.truncate(maxChars);
    for (qsizetype i = qMax<qsizetype>(0, maxChars - 3); i < maxChars; ++i)
        text[i] = u'.';
}

namespace {

// A text as one line shows it: each line or paragraph break a blank, as a
// single-line drawing shows CR and LF. Measured with its breaks, a text
// layout would end its line at U+2028 or U+2029, every longer prefix would
// seem to fit, and cutting it back would measure it once per character.
QString OnOneLine(QString text)
{
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return text;
}

} // namespace

QString FitTextToWidth(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // One line shows a few hundred characters at most: a long text (a memo
    // of megabytes) is measured by growing prefixes, and once one is wider
    // than the line, what shows of it is what shows of the text. Measured
    // whole, such a text is shaped to its end, and its width can pass what
    // the measure holds, so that it seems to fit. The first prefix takes a
    // character a pixel, so that a text cut in a narrow cell costs what the
    // cell shows.
    const qsizetype firstPrefix = std::max(256, width);
    for (qsizetype n = firstPrefix; n < text.size(); n *= 4) {
        qsizetype end = n;
        if (text.at(end - 1).isHighSurrogate())
            --end;
        const QString prefix = text.left(end);
        if (metrics.horizontalAdvance(OnOneLine(prefix)) > width + 2 * metrics.maxWidth())
            return FitTextToWidth(prefix, font, width);
    }
    // Measured as drawn; the same positions in the text itself are cut.
    const QString line = OnOneLine(text);
    if (metrics.horizontalAdvance(line) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    const CPrefixWidths widths(line, font);
    const int limit = int(width - 22.5);  // truncation toward zero, as the look was laid out
    // The shortest prefix whose extent reaches the limit.
    qsizetype end = 0;
    if (limit > 0) {
        end = widths.LastFitting(0, limit - 1);
        if (widths.Extent(0, end) < limit && end < widths.Size())
            end = widths.Next(end);
    }
    // Never wider than the rectangle.
    while (end > 0 && metrics.horizontalAdvance(line.left(end) + dots) > width)
        end = widths.Previous(end);
    return text.left(end) + dots;
}

void DrawTextFitted(QPainter& painter, const QString& text, const QRect& rect, int flags)
{
    if (text.isEmpty() || rect.width() < 1 || rect.height() < 1)
        return;
    // On one line, as it was measured.
    const QString shown = OnOneLine(FitTextToWidth(text, painter.font(), rect.width()));
    DrawTextLine(painter, rect, flags, shown);
}

void DrawTextLine(QPainter& painter, const QRect& rect, int flags, const QString& text)
{
    flags |= Qt::TextSingleLine;
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Pdf || !text.contains(u' ')) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QRectF bounds = painter.boundingRect(QRectF(rect), flags, text);
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.save();
    // drawText clips a line that overflows its rectangle; so does this.
    if (!(flags & Qt::TextDontClip) && !QRectF(rect).contains(bounds))
        painter.setClipRect(rect, Qt::IntersectClip);
    const qreal baseline = bounds.top() + metrics.ascent();
    for (qsizetype from = 0; from < text.size();) {
        if (text.at(from) == u' ') {
            ++from;
            continue;
        }
        qsizetype to = text.indexOf(u' ', from);
        if (to < 0)
            to = text.size();
        painter.drawText(QPointF(bounds.left() + metrics.horizontalAdvance(text.left(from)), baseline),
                         text.mid(from, to - from));
        from = to;
    }
    painter.restore();
}

void FillGradient(QPainter* painter, const QRect& rect, const COLORREF* colours, int count, int mode, BOOL shift)
{
    if (!painter || rect.isEmpty() || !colours || count <= 0)
        return;
    QRect area = rect;
    if (shift)
        area.setLeft(rect.left() + rect.width() / 5);
    if (area.isEmpty())
        return;
    const COLORREF from = colours[0];
    const COLORREF to = count > 1 ? colours[1] : colours[0];
    const bool vertical = mode == GRADIENT_FILL_RECT_V;
    const int steps = vertical ? area.height() : area.width();
    auto channel = [steps](int a, int b, int i) { return a + (b - a) * i / steps; };
    for (int i = 0; i < steps; ++i) {
        const QColor c(channel(RedOf(from), RedOf(to), i), channel(GreenOf(from), GreenOf(to), i),
                       channel(BlueOf(from), BlueOf(to), i));
        if (vertical)
            painter->fillRect(QRect(area.left(), area.top() + i, area.width(), 1), c);
        else
            painter->fillRect(QRect(area.left() + i, area.top(), 1, area.height()), c);
    }
}
