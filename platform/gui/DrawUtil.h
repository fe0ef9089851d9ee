#pragma once
// Text fitting and small drawing helpers shared by the kit.
//
// Korean text has few blanks, so wrapping is done character by character
// (Qt's word wrap breaks elsewhere): a line takes characters while the line
// measured so far is at most maxWidth pixels wide; the character that makes
// it wider starts the next line. A line always takes at least one character,
// so a character wider than maxWidth (or maxWidth <= 0) stands alone on its
// line and wrapping goes on. "Character" is a grapheme (a surrogate pair or a
// base with its combining marks is never split).
//
// Widths are measured once per piece with QTextLayout (prefix positions);
// the result equals measuring every prefix with QFontMetrics.
#include <QList>
#include <QRect>
#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>

#include "platform/WinTypes.h"

class QFont;
class QPainter;

// One piece of text (no line feeds) split into lines.
struct WrapResult
{
    QList<qsizetype> starts;  // offset in the piece of each line's first character
    int widestMeasured = 0;   // widest extent measured, including an overflowing one
};

// What a view can show of a record's text, cut before it is measured, laid
// out or drawn, so that a view's cost follows what it shows and not the
// length of the text (a memo of megabytes, a line of 100,000 characters).
// Lines break at LF, U+2028 and U+2029; the two separators are given back
// as LF, since every view breaks its lines at LF only and a text layout would
// otherwise break inside a line it was told is one. CRs are kept. At most
// maxLines lines and maxLength code units are kept, each line cut to
// maxLineLength (never inside a surrogate pair). A cut line ends in "…", and
// so does the text when lines are left out. The defaults pass what any cell, pane or tip can show: 2,048 of the
// narrowest glyphs of the views' fonts are wider than a 6,000-pixel screen.
inline constexpr qsizetype kShownLines = 256;
inline constexpr qsizetype kShownLineLength = 2048;
inline constexpr qsizetype kShownLength = 16384;
QString ShownText(const QString& text, qsizetype maxLines = kShownLines, qsizetype maxLineLength = kShownLineLength,
                  qsizetype maxLength = kShownLength);

// Splits one piece at maxWidth. An empty piece gives no lines.
WrapResult WrapPiece(const QString& piece, const QFont& font, int maxWidth);

// Splits one piece at maxWidth between words: a line ends at the last blank
// that fits and the word after it starts the next line (the blanks between
// are skipped); a word wider than a line on its own is broken as WrapPiece
// breaks. Hangul is broken like any other word. An empty piece gives no
// lines.
WrapResult WrapPieceAtWords(const QString& piece, const QFont& font, int maxWidth);

// The lines of a wrapped piece; a line broken after blanks is given without
// them.
QStringList WrappedLines(const QString& piece, const WrapResult& wrapped);

// The classic wrap of the kit:
//  1. tabs become four blanks, CRs are removed;
//  2. the text is split at LF, empty pieces are skipped;
//  3. each piece is wrapped as above.
// With lines: every line is appended; a line that was broken ends with one
//  blank in place of the character that moved on (the last line of a piece
//  is added as it is). text is left unchanged.
// Without lines: text is replaced by the wrapped text, every line ending in
//  CR LF except the very last one.
// *widest (when given) = the widest measured extent, cut to maxWidth (never
// below 0); *lineHeight = the font's line height. Returns the number of lines.
// With atWords each piece is wrapped as WrapPieceAtWords says and its lines
// are given as WrappedLines gives them.
int WrapText(const QFont& font, int maxWidth, QString& text, QStringList* lines = nullptr,
             int* widest = nullptr, int* lineHeight = nullptr, bool atWords = false);

// Lines of text no wider than maxWidth in font, broken only at blanks (the
// blank is dropped), as readers of Korean expect; a single word wider than
// the line is broken by character. Line feeds start a new line.
QStringList WrapAtBlanks(const QFont& font, int maxWidth, const QString& text);

// A tip text: wrapped at 600 pixels into CR LF breaks with font, then, when it
// is longer than maxChars code units, cut to maxChars with its last three
// replaced by "...". (Callers pass 512.)
void WrapAndTruncateText(QString& text, const QFont& font, int maxChars);

// The text as DrawTextFitted draws it in a rectangle of the given width: the
// whole text when it fits; else the shortest prefix whose extent reaches
// width - 22.5 (truncated), followed by "...", shortened further if that
// would still be wider than the rectangle.
QString FitTextToWidth(const QString& text, const QFont& font, int width);

// Draws text in rect with the painter's font: nothing for an empty text or a
// rectangle less than one pixel wide or high; a text wider than the rectangle
// is cut as FitTextToWidth says. flags are Qt alignment flags (callers pass
// Qt::AlignLeft | Qt::AlignVCenter); the text is drawn on one line, '&' is
// not a mnemonic.
void DrawTextFitted(QPainter& painter, const QString& text, const QRect& rect,
                    int flags = Qt::AlignLeft | Qt::AlignVCenter);

// One line of text in a rectangle, placed as QPainter::drawText(rect, flags,
// text) places it. Into a PDF the blanks are not drawn: the words are set
// one by one at the places they have in the whole line. Qt's PDF writer maps
// each glyph back to the lowest code point the font gives it, and fonts such
// as NanumGothic give their blank glyph to the control codes too, so a drawn
// blank would be read back (searched, copied) as U+0001; left out, a reader
// sees the gap and reads a blank.
void DrawTextLine(QPainter& painter, const QRect& rect, int flags, const QString& text);

// Gradient modes of FillGradient.
constexpr int GRADIENT_FILL_RECT_H = 0;  // colours run from left to right
constexpr int GRADIENT_FILL_RECT_V = 1;  // colours run from top to bottom

// Fills rect with a two-colour gradient from colours[0] to colours[1] (with
// one colour: flat). With shift the fill starts one fifth of the width in
// from the left. Nothing without a painter, with an empty rectangle or no
// colours. Each row (vertical) or column (horizontal) gets one colour, the
// channels interpolated in integers, so the result is the same on every
// device.
void FillGradient(QPainter* painter, const QRect& rect, const COLORREF* colours, int count, int mode,
                  BOOL shift = FALSE);
