/*
 * Text helpers for string-table lookup, UTF-8 byte forms, SQL quote doubling, one-line rewriting,
 * surrogate repair and the DataType-to-table lookup. Several rewrites hand back the input
 * unchanged, sharing its data, when there is nothing to replace. The table lookup is a linear
 * search of a fixed array.
 */
#include "common/TextUtil.h"

#include <array>

#include "platform/StringTable.h"

namespace {

// One table and up to five DataType codes stored in it; every slot is searched, so the zero
// padding must never be looked up.
struct TableNameEntry {
    const char16_t* table;
    std::array<int, 5> dataTypes; // unused places are 0
};

// The DataType to table map, in its stored order.
constexpr std::array<TableNameEntry, 20> kDataTypeTableNames{{
    {u"Primarytask", {5000}},
    {u"Schedule", {5010}},
    {u"Mission", {5060}},
    {u"Plog", {5020}},
    {u"PlogGroup", {5110}},
    {u"MainTask", {5040}},
    {u"Goal", {5050}},
    {u"GoalMiddleStep", {5055}},
    {u"WeeklyVellicor", {5030}},
    {u"WLLink", {5033}},
    {u"WLRole", {5034}},
    {u"WLGoal", {5035}},
    {u"AddressBook", {5120}},
    {u"AddressGroup", {5080}},
    {u"Mask", {5130, 5131, 5132, 5140, 5150}},
    {u"PlogFile", {5070}},
    {u"GoogleInfo", {5160}},
    {u"GoogleSchedule", {5161}},
    {u"GoogleAlarm", {5162}},
    {u"QDCalender", {5170}},
}};

} // namespace

void LoadResString(int id, QString& text)
{
    text = StringTableText(id);
}

QString GetResString(int id)
{
    return StringTableText(id);
}

QByteArray WideToAnsi(const QString& text)
{
    // A null input stays null here, unlike CStringToAnsi, so callers can tell no text from an
    // empty one.
    if (text.isNull())
        return QByteArray();
    return CStringToAnsi(text);
}

QByteArray CStringToAnsi(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // toUtf8 of a null string is null; replacing it gives an empty array that still carries its
    // terminating zero.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

QString EscapeSqlQuotes(const QString& text)
{
    QString out = text;
    return out.replace(u'\'', QStringLiteral("''"));
}

QString ReplaceLineBreaks(const QString& text)
{
    // Each CR LF is found by its CR alone: over a long text a one-character
    // search runs many times faster than one for the pair. A text without
    // one is given back as it is, shared.
    QString out;
    qsizetype copied = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', cr + 1)) {
        // Only a CR followed by an LF counts: "a\r\nb\rc" gives "a b\rc", the lone CR being copied
        // with the rest.
        if (cr + 1 < text.size() && text.at(cr + 1) == u'\n') {
            if (out.isNull())
                out.reserve(text.size());
            out.append(QStringView(text).sliced(copied, cr - copied));
            out.append(u' ');
            copied = cr + 2;
            // Stepping onto the LF makes the next search start past it.
            ++cr;
        }
    }
    if (out.isNull())
        return text;
    out.append(QStringView(text).sliced(copied));
    return out;
}

QString ExpandTabs(const QString& text)
{
    // A text without a tab is returned as it is, shared.
    if (!text.contains(u'\t'))
        return text;
    QString out = text;
    return out.replace(u'\t', QStringLiteral("    "));
}

qsizetype ReplaceBrokenSurrogates(QString& text)
{
    // Valid text returns 0 at once, without detaching the string.
    if (QStringView(text).isValidUtf16())
        return 0;
    qsizetype replaced = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a proper pair, and both are skipped. Any other
        // surrogate, such as a low one first or a high one at the end, is replaced.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
            ++replaced;
        }
    }
    return replaced;
}

QString GetTableName(int dataType)
{
    // Zero is turned away first because unused slots hold 0 and would otherwise match the first
    // padded entry.
    if (dataType == 0)
        return QString();
    for (const TableNameEntry& entry : kDataTypeTableNames) {
        for (int code : entry.dataTypes) {
            if (code == dataType)
                return QString::fromUtf16(entry.table);
        }
    }
    return QString();
}
