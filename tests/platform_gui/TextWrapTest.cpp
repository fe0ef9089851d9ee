// Character wrap, tip truncation, fitted text and gradients.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"

namespace {

QFont TestFont()
{
    return CreateResourceFont(10005, 12, 400);
}

// The wrap as the look describes it: add a character, measure the whole line
// again, move the character on when the line got too wide (a line keeps at
// least one character). Lines are returned without the trailing blank.
QStringList ReferenceWrap(const QString& piece, const QFont& font, int maxWidth)
{
    QFont f(font);
    // The caller's font is left untouched because kerning is turned off only on this copy, so each
    // prefix is measured with no pair adjustments.
    f.setKerning(false);
    const QFontMetrics m(f);
    QStringList lines;
    QString line;
    for (const QChar c : piece) {
        const QString longer = line + c;
        // The emptiness test keeps at least one character on every line, so with a width of 0
        // every character ends up on a line of its own instead of never being placed.
        if (!line.isEmpty() && m.horizontalAdvance(longer) > maxWidth) {
            lines.append(line);
            line = QString(c);
        } else {
            line = longer;
        }
    }
    // An empty piece gives an empty list, since only a line that holds something is added.
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// The lines of one piece without the blank that ends every broken line.
QStringList Trimmed(const QStringList& lines)
{
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(i + 1 < lines.size() ? lines.at(i).chopped(1) : lines.at(i));
    return out;
}

QString RandomText(QRandomGenerator& g, int length)
{
    QString s;
    for (int i = 0; i < length; ++i) {
        // Out of ten draws, five pick a Hangul syllable from the 11172 that follow U+AC00, three a
        // lowercase letter, one an uppercase letter and one a blank.
        const int k = g.bounded(10);
        if (k < 5)
            s += QChar(0xAC00 + g.bounded(11172));
        else if (k < 8)
            s += QChar(u'a' + g.bounded(26));
        else if (k < 9)
            s += QChar(u'A' + g.bounded(26));
        else
            s += u' ';
    }
    return s;
}

// WrapText into a list, on a copy of the text.
int WrapInto(const QFont& font, int maxWidth, QString text, QStringList* lines, int* widest = nullptr,
             int* lineHeight = nullptr)
{
    // The text is taken by value because WrapText rewrites the string it gets, as the tests below
    // show, and the caller's piece must stay as it was.
    return WrapText(font, maxWidth, text, lines, widest, lineHeight);
}

} // namespace

TEST(WrapText, LineFeedsAndTabs)
{
    const QFont font = TestFont();
    QStringList lines;
    // The empty line between the two line feeds is dropped, so only two lines are counted.
    EXPECT_EQ(WrapInto(font, 500, QStringLiteral("alpha\n\nbeta"), &lines), 2);
    EXPECT_EQ(lines, QStringList({QStringLiteral("alpha"), QStringLiteral("beta")}));

    QString text = QStringLiteral("a\tb\r\nc");
    EXPECT_EQ(WrapText(font, 500, text), 2);
    // The tab is replaced by four blanks in the text itself, while the existing CR LF is kept.
    EXPECT_EQ(text, QStringLiteral("a    b\r\nc"));

    QString empty = QStringLiteral("\n\n");
    EXPECT_EQ(WrapText(font, 500, empty), 0);
    // A text of nothing but line feeds gives no lines and is emptied.
    EXPECT_EQ(empty, QString());
}

TEST(WrapText, OverflowingCharacterStartsTheNextLine)
{
    const QFont font = TestFont();
    const QFontMetrics m(font);
    const QString word = QStringLiteral("가나다라마바사아자차카타파하");
    // The sixth syllable is the first to overflow, so the 14 syllables fall into lines of 5, 5 and
    // 4, three in all.
    const int maxWidth = m.horizontalAdvance(word.left(5));  // exactly five fit
    QStringList lines;
    int widest = -1, lineHeight = -1;
    EXPECT_EQ(WrapInto(font, maxWidth, word, &lines, &widest, &lineHeight), 3);
    // A broken line ends with a blank in place of the character that moved on.
    EXPECT_EQ(lines, QStringList({QStringLiteral("가나다라마 "), QStringLiteral("바사아자차 "), QStringLiteral("카타파하")}));
    EXPECT_EQ(widest, maxWidth);  // the overflowing extent, cut to the width
    EXPECT_EQ(lineHeight, m.height());

    QString text = word;
    WrapText(font, maxWidth, text);
    // Without a list, the text itself is rewritten with CR LF between the lines and no trailing
    // blank.
    EXPECT_EQ(text, QStringLiteral("가나다라마\r\n바사아자차\r\n카타파하"));
}

TEST(WrapText, CharactersWiderThanTheWidthStandAlone)
{
    const QFont font = TestFont();
    // Each width is narrower than any glyph, so every one of the four characters stands alone; the
    // widest value is the width clamped at 0, so -5 reports 0.
    for (int maxWidth : {-5, 0, 3}) {
        QStringList lines;
        int widest = -1;
        EXPECT_EQ(WrapInto(font, maxWidth, QStringLiteral("한글ab"), &lines, &widest), 4) << maxWidth;
        EXPECT_EQ(Trimmed(lines), QStringList({QStringLiteral("한"), QStringLiteral("글"), QStringLiteral("a"),
                                               QStringLiteral("b")}));
        EXPECT_EQ(widest, qMax(0, maxWidth));
    }
    // A surrogate pair is one character.
    QStringList lines;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    // With a width of 1 the two lines, joined, must give back the exact text, so no break falls
    // inside a pair.
    EXPECT_EQ(WrapInto(font, 1, emoji, &lines), 2);
    EXPECT_EQ(Trimmed(lines).join(QString()), emoji);
}

TEST(WrapText, EqualsMeasuringEveryPrefix)
{
    const QFont font = TestFont();
    // The fixed seed makes the same 200 cases every run, with pieces of 1 to 160 characters and
    // widths of 20 to 319.
    QRandomGenerator g(20240611);
    for (int i = 0; i < 200; ++i) {
        const QString piece = RandomText(g, 1 + g.bounded(160));
        const int maxWidth = 20 + g.bounded(300);
        QStringList lines;
        WrapInto(font, maxWidth, piece, &lines);
        ASSERT_EQ(Trimmed(lines).join(u'|'), ReferenceWrap(piece, font, maxWidth).join(u'|'))
            << piece.toStdString() << " at " << maxWidth;
    }
}

TEST(WrapAndTruncateText, CutsToTheLimitWithDots)
{
    const QFont font = TestFont();
    QString text(600, u'가');
    WrapAndTruncateText(text, font, 512);
    // The 600 syllables are cut to exactly 512 characters, and since index 508 is not a dot, the
    // ending is exactly three dots at 509 to 511.
    EXPECT_EQ(text.size(), 512);
    EXPECT_TRUE(text.endsWith(QStringLiteral("...")));
    EXPECT_NE(text.at(508), u'.');
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n")));  // wrapped at 600 pixels first

    QString shortText = QStringLiteral("짧은 글");
    WrapAndTruncateText(shortText, font, 512);
    EXPECT_EQ(shortText, QStringLiteral("짧은 글"));
}

TEST(ShownText, KeepsWhatCanShowAndBreaksLinesAtTheSeparators)
{
    const QString pair = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString text;
        QString shown;
    } rows[] = {
        {"a text that fits stays as it is", QStringLiteral("가\tb\r\nc\rd"), QStringLiteral("가\tb\r\nc\rd")},
        {"line and paragraph separators break lines", QStringLiteral("앞\u2028뒤\u2029끝"),
         QStringLiteral("앞\n뒤\n끝")},
        {"a long line is cut and the next one kept", QStringLiteral("abcdef\r\nxy"), QStringLiteral("abcd…\nxy")},
        {"a surrogate pair is never split", QStringLiteral("abc") + pair + QStringLiteral("z"),
         QStringLiteral("abc…")},
        {"lines past the last are left out", QStringLiteral("1\n2\n3\n4"), QStringLiteral("1\n2\n3…")},
        {"the whole is bounded", QStringLiteral("1234\n5678\n90ab"), QStringLiteral("1234\n5678\n90…")},
        // The rest of a cut line is passed over in blocks: a break is found
        // wherever it stands, and only a break counts.
        {"a break far along a cut line", QString(130, u'x') + QStringLiteral("\u2029y"), QStringLiteral("xxxx…\ny")},
        {"a break that ends a block", QString(63, u'x') + QStringLiteral("\ny"), QStringLiteral("xxxx…\ny")},
        {"characters beside the separators are no breaks",
         QString(100, u'x') + QStringLiteral("\u2027\u202A\u0A0A\u2028z"), QStringLiteral("xxxx…\nz")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The arguments bound the result to 3 lines and 4 characters per line; the bound of 12
        // keeps "1234\n5678\n90", line feeds included, before the ellipsis, and a pair that would
        // be the fourth and fifth units is dropped whole.
        EXPECT_EQ(ShownText(row.text, 3, 4, 12), row.shown);
    }
}

TEST(DrawTextFitted, FitsWholeOrEndsInDotsInsideTheRectangle)
{
    const QFont font = TestFont();
    const QFontMetrics m(font);
    const QString shortText = QStringLiteral("오늘 할 일");
    // A width equal to the text's own advance gives back the text unchanged, with no dots.
    EXPECT_EQ(FitTextToWidth(shortText, font, m.horizontalAdvance(shortText)), shortText);

    const QString longText = QStringLiteral("아주 긴 일정 제목이 칸보다 넓어서 잘려야 합니다");
    for (int width : {30, 60, 100, 150}) {
        const QString fitted = FitTextToWidth(longText, font, width);
        EXPECT_TRUE(fitted.endsWith(QStringLiteral("..."))) << width;
        EXPECT_LE(m.horizontalAdvance(fitted), width) << width;
        // The text before the dots must be a leading part of the original, so fitting only cuts
        // and never rewrites.
        EXPECT_TRUE(longText.startsWith(fitted.chopped(3))) << width;
    }

    // A break fits as the blank a line shows for it, whatever its kind, and
    // the text keeps it.
    const QString line = QStringLiteral("칸보다 훨씬 긴 둘째 줄 ").repeated(300);
    // The "a " baseline fixes how much fits after a blank; each break kind below must cut at the
    // same length and keep the break in place.
    const QString blank = FitTextToWidth(QStringLiteral("a ") + line, font, 100);
    ASSERT_TRUE(blank.endsWith(QStringLiteral("...")));
    for (const QString& br : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\u2028"),
                              QStringLiteral("\u2029")}) {
        const QString text = QStringLiteral("a") + br + line;
        EXPECT_EQ(FitTextToWidth(text, font, 100), text.left(blank.size() - 3) + QStringLiteral("..."))
            << int(br.at(0).unicode());
    }

    // Drawn: nothing leaves the rectangle; an empty or collapsed one draws nothing.
    QImage image(200, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    const QRect rect(10, 5, 100, 20);
    DrawTextFitted(p, longText, rect);
    // A rectangle of zero width and an empty text must both draw nothing, so any ink outside the
    // rectangle would show up in the scan below.
    DrawTextFitted(p, longText, QRect(150, 5, 0, 20));
    DrawTextFitted(p, QString(), QRect(150, 5, 40, 20));
    p.end();
    bool inked = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ASSERT_TRUE(rect.contains(x, y)) << x << "," << y;
                inked = true;
            }
        }
    }
    // The scan only proves that nothing leaked, so this check makes sure something was drawn
    // inside the rectangle.
    EXPECT_TRUE(inked);
}

TEST(FillGradient, RowsRunFromTheFirstColourToTheSecond)
{
    QImage image(50, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    const COLORREF colours[] = {kTabGradientTop, kTabGradientBottom};
    FillGradient(&p, QRect(0, 0, 50, 20), colours, 2, GRADIENT_FILL_RECT_V, FALSE);
    // A count of 0 must leave the gradient already painted untouched.
    FillGradient(&p, QRect(0, 0, 50, 20), colours, 0, GRADIENT_FILL_RECT_V, FALSE);  // nothing
    p.end();
    EXPECT_EQ(QColor(image.pixel(25, 0)), QColor(255, 255, 255));
    const QColor last(image.pixel(25, 19));
    // The last row may be off by one from 240 and 242 because the rows are interpolated.
    EXPECT_LE(std::abs(last.red() - 240), 1);
    EXPECT_LE(std::abs(last.blue() - 242), 1);
    EXPECT_EQ(image.pixel(0, 10), image.pixel(49, 10));  // one colour per row

    image.fill(Qt::black);
    QPainter q(&image);
    FillGradient(&q, QRect(0, 0, 50, 20), colours, 2, GRADIENT_FILL_RECT_V, TRUE);
    q.end();
    // With TRUE the fill starts a fifth of the way in: 50 / 5 = 10, so x 9 stays black and x 10 is
    // painted.
    EXPECT_EQ(QColor(image.pixel(9, 5)), QColor(Qt::black));  // starts a fifth in
    EXPECT_NE(QColor(image.pixel(10, 5)), QColor(Qt::black));
}

// Notes wrap at blanks only: a Korean word stays whole on its line.
TEST(WrapAtBlanks, BreaksBetweenWordsOnly)
{
    const QFont font = TestFont();
    const QFontMetrics m(font);
    const QString word = QString::fromUtf8("프로그램이");
    // wordWidth + 2 fits the word alone but not the word before it beside it, and two syllables
    // plus one pixel forces the word into pieces of 2, 2 and 1.
    const int wordWidth = m.horizontalAdvance(word);
    const struct {
        const char* name;
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {"fits", QString::fromUtf8("파일이 느려질 수"), 1000, {QString::fromUtf8("파일이 느려질 수")}},
        {"word moves on whole", QString::fromUtf8("느려질 프로그램이"), wordWidth + 2,
         {QString::fromUtf8("느려질"), word}},
        {"blanks collapse", QString::fromUtf8("  파일이   수 "), 1000, {QString::fromUtf8("파일이 수")}},
        {"line feed", QString::fromUtf8("파일이\n수"), 1000, {QString::fromUtf8("파일이"), QString::fromUtf8("수")}},
        {"word wider than the line", word, m.horizontalAdvance(word.left(2)) + 1,
         {word.left(2), word.mid(2, 2), word.mid(4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = WrapAtBlanks(font, c.width, c.text);
        EXPECT_EQ(lines, c.lines);
        // Whatever the break, no line may be wider than the given width.
        for (const QString& line : lines)
            EXPECT_LE(m.horizontalAdvance(line), c.width) << line.toStdString();
    }
}
