/*
 * Converts text between the 26 characters of kChars and their seven-character tokens. ToTokens
 * copies the text up to the first such character and then writes a token for each one it meets.
 * FromTokens jumps from marker to marker with FindMarker, lets TokenIndex accept or reject each
 * one, and copies the text between accepted tokens. Both return the number of replacements and
 * leave the text untouched when that number is 0.
 */
#include "data/SpecialChars.h"

#include <array>

namespace {

// Sorted ascending, which CharIndex's range check depends on; position i is token number i + 1.
constexpr std::array<char16_t, 26> kChars = {
    u'\u30AC', u'\u30AE', u'\u30B0', u'\u30B2', u'\u30B4', u'\u30B6', u'\u30B8', u'\u30BA', u'\u30BC',
    u'\u30BE', u'\u30C0', u'\u30C2', u'\u30C5', u'\u30C7', u'\u30C9', u'\u30D0', u'\u30D1', u'\u30D3',
    u'\u30D4', u'\u30D6', u'\u30D7', u'\u30D9', u'\u30DA', u'\u30DC', u'\u30DD', u'\u30F4',
};

constexpr QStringView kMarker = u"$#4%";
constexpr int kTokenLength = 7; // "$#4%NN#"

// Table position (0-25) of a character, -1 when it has no token.
int CharIndex(char16_t c)
{
    // Quick reject outside U+30AC..U+30F4; a code inside that range but not in the table, such as
    // U+30AD, still gets -1 after the loop.
    if (c < kChars.front() || c > kChars.back())
        return -1;
    for (int i = 0; i < int(kChars.size()); ++i) {
        if (kChars[size_t(i)] == c)
            return i;
    }
    return -1;
}

// Table position of the token at pos, -1 when none stands there.
int TokenIndex(const QString& text, qsizetype pos)
{
    // The marker at pos is already matched, so only the digits and the closing # are checked:
    // "$#4%07#" gives 6, while "$#4%27#" or a token cut off at the end gives -1.
    if (pos + kTokenLength > text.size() || text.at(pos + 6) != u'#')
        return -1;
    const char16_t d1 = text.at(pos + 4).unicode();
    const char16_t d2 = text.at(pos + 5).unicode();
    if (d1 < u'0' || d1 > u'9' || d2 < u'0' || d2 > u'9')
        return -1;
    const int n = (d1 - u'0') * 10 + (d2 - u'0');
    return (n >= 1 && n <= 26) ? n - 1 : -1;
}

// Where the next marker begins at or after from, -1 where none does. Its
// first character is looked for alone: a one-character search runs many
// times faster over a long text than one for the whole marker.
qsizetype FindMarker(const QString& text, qsizetype from)
{
    for (qsizetype pos = text.indexOf(kMarker.front(), from); pos >= 0; pos = text.indexOf(kMarker.front(), pos + 1)) {
        if (QStringView(text).sliced(pos).startsWith(kMarker))
            return pos;
    }
    return -1;
}

int ToTokens(QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && CharIndex(text.at(first).unicode()) < 0)
        ++first;
    if (first == text.size())
        return 0;

    QString out;
    out.reserve(text.size() + 16);
    out.append(QStringView(text).left(first));
    int count = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const int idx = CharIndex(text.at(i).unicode());
        if (idx < 0) {
            out.append(text.at(i));
            continue;
        }
        // Two decimal digits: index 0 becomes "01", and index 25 becomes "26".
        const int n = idx + 1;
        const char16_t token[kTokenLength] = {u'$', u'#', u'4', u'%', char16_t(u'0' + n / 10),
                                              char16_t(u'0' + n % 10), u'#'};
        out.append(QStringView(token, kTokenLength));
        ++count;
    }
    text = std::move(out);
    return count;
}

int FromTokens(QString& text)
{
    qsizetype pos = FindMarker(text, 0);
    if (pos < 0)
        return 0;

    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    int count = 0;
    while (pos >= 0) {
        const int idx = TokenIndex(text, pos);
        if (idx >= 0) {
            out.append(QStringView(text).mid(copied, pos - copied));
            out.append(QChar(kChars[size_t(idx)]));
            copied = pos + kTokenLength;
            ++count;
            pos = FindMarker(text, copied);
        } else {
            // A rejected marker is skipped by one character, so a token that starts inside it is
            // still found. In "$#4%$#4%05#" the marker at 0 fails and the one at 4 is replaced.
            pos = FindMarker(text, pos + 1);
        }
    }
    // No marker held a valid token, so text keeps its data without a copy.
    if (count == 0)
        return 0;
    out.append(QStringView(text).mid(copied));
    text = std::move(out);
    return count;
}

} // namespace

int ConvertSpecialCharsInPlace(QString& text, int direction)
{
    return direction == 1 ? FromTokens(text) : ToTokens(text);
}

QString ConvertSpecialChars(const QString& text, int direction)
{
    QString out = text; // shares the data until a replacement is made
    ConvertSpecialCharsInPlace(out, direction);
    return out;
}

bool HasSpecialChars(const QString& text)
{
    for (const QChar c : text) {
        if (CharIndex(c.unicode()) >= 0)
            return true;
    }
    return false;
}
