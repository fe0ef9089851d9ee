#include "data/WindowsValueForms.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "common/LogWriter.h"
#include "data/Schema.h"

namespace {

const char* const kFormsFunction = "CheckWindowsValueForms";

// Guid: a key or a reference to one. Line: a text the card dialog takes
// from a one-line box. NumberText: a number kept as text (postal codes and
// the birthday), which the dialog and the imports store as typed. Latitude
// and Longitude: numbers in their range.
enum class Form { Guid, Line, NumberText, Latitude, Longitude };

// What a reference that names no row of its targets tells.
enum class Missing {
    // Nothing: its row may be gone from a sound file.
    Unnamed,
    // Damage: every sound file holds the row it names.
    Named,
    // The Windows edition itself leaves it naming a row that is gone, so
    // it is damage only where it differs from a key of its targets in a
    // few characters, as a changed byte in the key or in the reference
    // leaves them (two keys the edition made share about one character in
    // sixteen, place for place).
    NamedNearAKey,
};

// Text columns with a form. A reference names a row of its targets (by
// their keys): a key found there is sound whatever its form (an exception
// of a Google appointment names it by Google's id); one not found must
// have the GUID's form and is told as missing says.
struct TextRule
{
    const char* table;
    const char* column;
    Form form;
    std::array<const char*, 3> targets = {};
    Missing missing = Missing::Unnamed;
};

const TextRule kTextRules[] = {
    {"Plog", "GroupGUID", Form::Guid, {"PlogGroup"}, Missing::Named},
    {"AddressBook", "GroupGUID", Form::Guid, {"AddressGroup"}, Missing::Named},
    {"WLLink", "VellicorGUIDKey", Form::Guid, {"WeeklyVellicor"}, Missing::Named},
    {"WLLink", "RoleGUIDKey", Form::Guid, {"WLRole"}, Missing::Named},
    {"WLGoal", "LinkGUIDKey", Form::Guid, {"WLLink"}, Missing::Named},
    {"GoalMiddleStep", "GoalGUIDKey", Form::Guid, {"Goal"}, Missing::Named},
    {"GoogleSchedule", "GAlarm", Form::Guid, {"GoogleAlarm"}, Missing::Named},
    // The edition's reset of all data empties the Google alarms but keeps
    // the calendars that name them.
    {"QDCalender", "GAlarm", Form::Guid, {"GoogleAlarm"}, Missing::NamedNearAKey},
    // An exception's series of the planner's own is in the file; one of
    // Google's (named by Google's id, without hyphens) may be gone with the
    // last synchronisation. The record that replaces an occurrence may be
    // gone: a backup of a date range drops single appointments outside it
    // and keeps the exceptions of series inside, a cancelled Google event
    // is deleted. A calendar's account entry may be gone from the file.
    {"Mask", "RepeatFK", Form::Guid, {"Primarytask", "Schedule", "GoogleSchedule"}, Missing::Named},
    {"Mask", "ChildFK", Form::Guid, {"Primarytask", "Schedule", "GoogleSchedule"}, Missing::NamedNearAKey},
    {"QDCalender", "ForeignKey", Form::Guid},
    // An attachment's journal entry is in the other file of the pair:
    // looked for where that file was read. The edition's reset of all data
    // empties the journal through the general-data file and leaves the
    // attachments of the file-data file.
    {"PlogFile", "PlogGUID", Form::Guid, {"Plog"}, Missing::NamedNearAKey},
    {"AddressBook", "HomePostalCode", Form::NumberText},
    {"AddressBook", "CompanyPostalCode", Form::NumberText},
    {"AddressBook", "BirthYear", Form::NumberText},
    {"AddressBook", "BirthMonth", Form::NumberText},
    {"AddressBook", "BirthDay", Form::NumberText},
    {"AddressBook", "Name", Form::Line},
    {"AddressBook", "NickName", Form::Line},
    {"AddressBook", "Company", Form::Line},
    {"AddressBook", "Department", Form::Line},
    {"AddressBook", "Position", Form::Line},
    {"AddressBook", "Email", Form::Line},
    {"AddressBook", "HomeAddress", Form::Line},
    {"AddressBook", "CompanyAddress", Form::Line},
    {"AddressBook", "Homepage", Form::Line},
    {"AddressBook", "MobilePhone", Form::Line},
    {"AddressBook", "CompanyPhone", Form::Line},
    {"AddressBook", "HomePhone", Form::Line},
    {"AddressBook", "Fax", Form::Line},
    {"Plog", "Latitude", Form::Latitude},
    {"Plog", "Longitude", Form::Longitude},
};

// Number columns with a range: states, priorities, repetition and the
// calendar kind.
struct RangeRule
{
    const char* table;
    const char* column;
    int low;
    int high;
};

const RangeRule kRangeRules[] = {
    {"Primarytask", "Status", 0, 6},          {"Primarytask", "Priority", 0, 9},
    {"Primarytask", "Repeat", 0, 7},          {"Primarytask", "RepeatDayOfWeek", 0, 127},
    {"Primarytask", "RepeatWeekOrder", 0, 5}, {"Schedule", "Repeat", 0, 7},
    {"Schedule", "RepeatDayOfWeek", 0, 127},  {"Schedule", "RepeatWeekOrder", 0, 5},
    {"Schedule", "CalendarType", 0, 1},       {"GoogleSchedule", "Repeat", 0, 7},
    {"GoogleSchedule", "RepeatDayOfWeek", 0, 127}, {"GoogleSchedule", "RepeatWeekOrder", 0, 5},
};

bool FormsNamed(const QString& name, const char* rule)
{
    return rule && name.compare(QLatin1StringView(rule), Qt::CaseInsensitive) == 0;
}

// Tables keyed by Google's own ids, not by the planner's GUIDs.
bool FormsKeyIsGuid(const QString& table)
{
    return !FormsNamed(table, "GoogleSchedule") && !FormsNamed(table, "QDCalender");
}

// Two single-byte characters read as one: both bytes printable ASCII.
bool FormsAsciiPair(QChar ch)
{
    const int high = ch.unicode() >> 8;
    const int low = ch.unicode() & 0xff;
    return high >= 0x20 && high <= 0x7e && low >= 0x20 && low <= 0x7e;
}

// Single-byte text read two bytes to a character, as a moved offset into
// a compressed text reads it: every character's two bytes printable ASCII
// ("1942" reads "㤱㈴"). One such character alone is sound text as
// often (the jamo "ㄱ" typed for a postal code), and a sound text mixes
// them with others ("미정…"): a text is read so only when it is
// two or more of them and nothing else.
bool FormsReadTwoToACharacter(const QString& value)
{
    return value.size() >= 2 && std::all_of(value.cbegin(), value.cend(), FormsAsciiPair);
}

bool FormsAsciiDigit(int byte)
{
    return byte >= '0' && byte <= '9';
}

// A Hangul letter of the compatibility block, typed alone for an unknown
// number ("ㄱ"): its two bytes are ASCII digits ("11") all the same.
bool FormsHangulLetter(QChar ch)
{
    return ch.unicode() >= 0x3130 && ch.unicode() <= 0x318f;
}

// An ASCII digit with its high bit set: one of the signs U+00B0 to U+00B9.
bool FormsDigitWithHighBit(QChar ch)
{
    return ch.unicode() >= 0xb0 && ch.unicode() <= 0xb9;
}

// What damage makes of a number kept as text, whose characters are ASCII:
// one byte of a compressed text changed sets a digit's high bit ("12´45");
// read two bytes to a character (a column offset moved into a compressed
// text, or its marker changed) its digits become characters whose two
// bytes are ASCII with a digit among them: "1954" read four bytes short is
// "㐵" ("54"), "44994" read a byte late "㓾㤴㐹", "1942" "㤱㈴".
// Half a surrogate pair, U+FFFD and the noncharacters U+FFFE and U+FFFF
// are what bytes read out of step leave. A number is free text in the
// Windows edition's dialog and in the sheets it imports: what people
// abroad type in any script ("東京都千代田区", "Москва", "١٢٣٤٥", "57年",
// "〒１００−０００１", "¿N/A?", an emoji) holds none of it.
bool FormsNumberDamaged(const QString& value)
{
    if (std::any_of(value.cbegin(), value.cend(), FormsDigitWithHighBit)
        && std::all_of(value.cbegin(), value.cend(),
                       [](QChar ch) { return ch.unicode() < 0x7f || FormsDigitWithHighBit(ch); }))
        return true;
    bool allPairs = value.size() >= 2;
    bool digitInPairs = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        const char16_t u = ch.unicode();
        if (u == QChar::ReplacementCharacter || u == 0xfffe || u == 0xffff)
            return true;
        if (ch.isHighSurrogate() && (i + 1 == value.size() || !value.at(i + 1).isLowSurrogate()))
            return true;
        if (ch.isLowSurrogate() && (i == 0 || !value.at(i - 1).isHighSurrogate()))
            return true;
        const bool pair = FormsAsciiPair(ch) && !FormsHangulLetter(ch);
        const int high = u >> 8;
        const int low = u & 0xff;
        if (pair && FormsAsciiDigit(high) && FormsAsciiDigit(low))
            return true;
        allPairs = allPairs && pair;
        digitInPairs = digitInPairs || (pair && (FormsAsciiDigit(high) || FormsAsciiDigit(low)));
    }
    return allPairs && digitInPairs;
}

// Whether value's end took in the first byte (FF) of next's compressed-text
// marker, as a column offset moved by one leaves them: value ends in 'ÿ'
// and next, read without its FF, begins with the marker's FE as the low
// byte of its first character. A value that ends in 'ÿ' beside whole
// values ("Croÿ", "Aÿ") is sound.
bool FormsTookAMarker(const QString& value, const QString& next)
{
    return value.endsWith(QChar(0xFF)) && !next.isEmpty() && (next.front().unicode() & 0xff) == 0xfe;
}

// Whether a key differs from one of keys (upper case) in at most a quarter
// of its characters, place for place.
bool FormsNearAKey(const QString& value, const QSet<QString>& keys)
{
    const QString upper = value.toUpper();
    const qsizetype allowed = upper.size() / 4;
    for (const QString& key : keys) {
        if (key.size() != upper.size())
            continue;
        qsizetype differ = 0;
        for (qsizetype i = 0; i < key.size() && differ <= allowed; ++i)
            differ += key.at(i) != upper.at(i) ? 1 : 0;
        if (differ <= allowed)
            return true;
    }
    return false;
}

// A control character no one-line box takes (tab, CR and LF come with
// pasted and imported addresses): what a damaged byte leaves in a text.
bool FormsControlCharacter(const QString& value)
{
    for (const QChar ch : value) {
        if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\r' && ch != u'\n')
            return true;
    }
    return false;
}

// Words a person typed in the place of a number.
bool FormsTypedWords(const QString& value)
{
    for (const QChar ch : value) {
        if (ch.isSpace() || (ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3) || ch.isLetter())
            return true;
    }
    return false;
}

bool FormsAsciiAlnum(QChar ch)
{
    return ch.unicode() < 0x80 && ch.isLetterOrNumber();
}

// What a moved offset or a changed length leaves of a GUID: it still
// begins or ends as one, or keeps three of its hyphens. A key of another
// form (Google's ids, the short keys of other writers) is neither and is
// left alone.
bool FormsGuidLike(QStringView value)
{
    const auto alnum = [&](qsizetype from, qsizetype count) {
        for (qsizetype i = from; i < from + count; ++i) {
            if (i < 0 || i >= value.size() || !FormsAsciiAlnum(value.at(i)))
                return false;
        }
        return true;
    };
    const qsizetype n = value.size();
    const bool begins = n > 8 && alnum(0, 8) && value.at(8) == u'-';
    const bool ends = n > 12 && alnum(n - 12, 12) && value.at(n - 13) == u'-';
    return begins || ends || value.count(u'-') >= 3;
}

enum class GuidForm { Sound, Off, Broken };

// The 36 characters of a GUID's outline, hyphens after the 8th, 12th, 16th
// and 20th (braces taken off), or an empty view.
QStringView FormsGuidOutline(const QString& text)
{
    QStringView value(text);
    if (value.size() == 38 && value.front() == u'{' && value.back() == u'}')
        value = value.mid(1, 36);
    const bool outline =
        value.size() == 36 && value.at(8) == u'-' && value.at(13) == u'-' && value.at(18) == u'-' && value.at(23) == u'-';
    return outline ? value : QStringView();
}

// A GUID as the planner and the phone write it: 32 hexadecimal digits
// with hyphens after the 8th, 12th, 16th and 20th (any case, braces
// allowed). Writers of test data put a label of capitals and digits in
// the first group ("SKO1500Z-0000-4000-8000-000000000001"), two or more of
// them past F. In a GUID's outline anything else is broken: one character
// off the digits is what a changed byte leaves, and a blank, a control
// character or a Hangul syllable there is no key anyone typed. A value
// without the outline that still looks like part of a GUID is off.
GuidForm FormsGuid(const QString& text)
{
    const QStringView value = FormsGuidOutline(text);
    if (value.isEmpty())
        return FormsGuidLike(text) ? GuidForm::Off : GuidForm::Sound;
    int offDigits = 0;
    bool label = true;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t ch = value.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23 || (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F')
            || (ch >= u'a' && ch <= u'f'))
            continue;
        ++offDigits;
        label = label && i < 8 && ch >= u'G' && ch <= u'Z';
    }
    return offDigits == 0 || (label && offDigits >= 2) ? GuidForm::Sound : GuidForm::Broken;
}

bool FormsNumberIn(const QString& value, double low, double high)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number >= low && number <= high;
}

// Why a text value is off its form, "" when it is not. broken, where
// given, is set for a key or reference in a GUID's outline holding what
// no GUID holds: no link can be made with it.
QString FormsTextOff(Form form, const QString& value, bool* broken = nullptr)
{
    // GAlarm holds "null" for no alarm.
    if (value.isEmpty() || (form == Form::Guid && value == QLatin1StringView("null")))
        return QString();
    // Its bytes hold the marker of a compressed text: the reader named it
    // already, with the values beside it.
    if (value.contains(QChar(0xFEFF)))
        return QString();
    if (form == Form::Guid && FormsGuid(value) == GuidForm::Broken) {
        if (broken)
            *broken = true;
        return QStringLiteral("has a GUID's outline with a character no GUID holds");
    }
    if (form == Form::Guid && IsDamagedKeyText(value)) {
        if (broken)
            *broken = true;
        return QStringLiteral("holds a character no key holds");
    }
    if (FormsControlCharacter(value))
        return QStringLiteral("holds a control character");
    // A one-line field holds whatever its writer typed; a moved offset
    // shows in the values beside it (FormsTookAMarker).
    if (form == Form::Line)
        return QString();
    // The card dialog takes a postal code as typed and a birthday as any
    // whole number; the spreadsheet import takes both as the cells hold
    // them.
    if (form == Form::NumberText)
        return FormsNumberDamaged(value) ? QStringLiteral("holds what a number's digits read two to a character or "
                                                          "bytes read out of step leave")
                                         : QString();
    if (FormsReadTwoToACharacter(value))
        return QStringLiteral("holds single-byte characters read two to a character");
    bool sound = true;
    switch (form) {
    case Form::Guid: sound = FormsGuid(value) == GuidForm::Sound; break;
    case Form::Line:
    case Form::NumberText: break;
    case Form::Latitude: sound = FormsTypedWords(value) || FormsNumberIn(value, -90, 90); break;
    case Form::Longitude: sound = FormsTypedWords(value) || FormsNumberIn(value, -180, 180); break;
    }
    return sound ? QString() : QStringLiteral("is not of its column's form");
}

// The edges of an integer column's type: a writer's own choice (a test
// row, a "none"), not what a changed byte leaves.
bool FormsTypeEdge(ForeignColumnKind kind, qint64 value)
{
    switch (kind) {
    case ForeignColumnKind::Byte: return value == 0 || value == 255;
    case ForeignColumnKind::Integer:
        return value == std::numeric_limits<qint16>::min() || value == std::numeric_limits<qint16>::max();
    case ForeignColumnKind::Long:
        return value == std::numeric_limits<qint32>::min() || value == std::numeric_limits<qint32>::max();
    default: return false;
    }
}

bool FormsVariableLength(const QList<ForeignColumnKind>& kinds, int column, const CSqlValue& value)
{
    if (column >= kinds.size())
        return value.GetType() == CSqlValue::Text || value.GetType() == CSqlValue::Blob;
    const ForeignColumnKind kind = kinds.at(column);
    return kind == ForeignColumnKind::Text || kind == ForeignColumnKind::Memo || kind == ForeignColumnKind::Binary
           || kind == ForeignColumnKind::LongBinary;
}

// The value as read, on the log's one line: a control character (which
// the log would drop) written as \xNN.
QString FormsShown(const QString& value)
{
    QString shown;
    for (const QChar ch : value.left(80)) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            shown += QStringLiteral("\\x") + QString::number(ch.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            shown += ch;
    }
    return u'"' + shown + (value.size() > 80 ? QStringLiteral("...") : QString()) + u'"';
}

// An attachment's FilePath ends with its FileName as a whole name ("x.txt",
// or a Windows path "...\\x.txt"), or with the name the copy into the
// attachment folder gave it when that name was taken: "x(2).txt", a number
// before the extension.
bool FormsAttachmentPathEndsWithName(const QString& where, const QString& name)
{
    const qsizetype last = std::max(where.lastIndexOf(u'\\'), where.lastIndexOf(u'/')) + 1;
    const QStringView file = QStringView(where).mid(last);
    if (file.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QStringView stem = QStringView(name).left(dot < 0 ? name.size() : dot);
    const QStringView extension = QStringView(name).mid(stem.size());
    if (file.size() < name.size() + 3 || !file.startsWith(stem, Qt::CaseInsensitive)
        || !file.endsWith(extension, Qt::CaseInsensitive))
        return false;
    const QStringView counter = file.mid(stem.size(), file.size() - name.size());
    if (counter.front() != u'(' || counter.back() != u')')
        return false;
    for (const QChar ch : counter.mid(1, counter.size() - 2)) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    return true;
}

// A reference whose row is looked for once every table is read.
struct FormsReference
{
    QString table;
    QString column;
    QString row;
    QString value;
    QString neighbours;
    const TextRule* rule;
};

} // namespace

bool IsDamagedKeyText(QStringView text)
{
    if (std::any_of(text.begin(), text.end(), [](QChar ch) {
            const char16_t u = ch.unicode();
            return u < 0x20 || (u >= 0x7f && u <= 0xff) || u == QChar::ReplacementCharacter || FormsAsciiPair(ch);
        }))
        return true;
    // A key kept as UTF-16 whose one high byte changed: a key's printable
    // ASCII but for one character whose low byte is such a character too
    // ("22a0c45f2a4d38…" read as "22a0c45f2a뜴d38…"). A key a writer wrote
    // in another script is more than one such character.
    qsizetype ascii = 0;
    qsizetype changed = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const int low = u & 0xff;
        if (u > 0x20 && u < 0x7f)
            ++ascii;
        else if (u > 0xff && low > 0x20 && low < 0x7f)
            ++changed;
        else
            return false;
    }
    return changed == 1 && ascii >= 6;
}

bool CheckWindowsValueForms(CRowSource& source, const QString& path, qint64& offForm, ForeignFault& fault,
                            WindowsKeys* pairKeys)
{
    // A key that is not one, or a reference that cannot be one: every
    // link to or from that row would break, so the file is refused.
    const auto refuse = [&](const QString& why, const QString& table, const QString& column, const QString& row) {
        fault = ForeignFault::Make(ForeignFault::Damaged, why, table, column, row);
        return false;
    };
    const auto warn = [&](const QString& why, const QString& table, const QString& column, const QString& row,
                          const QString& neighbours) {
        ++offForm;
        theLog.LogW(kFormsFunction, __LINE__, 2,
                    QStringLiteral("Windows data file [") + path + QStringLiteral("]: ")
                        + ForeignFault::Make(ForeignFault::None, why, table, column, row).LogText() + neighbours);
    };
    // The keys of each table, this file's and those of the pair's files
    // checked before it.
    WindowsKeys ownKeys;
    WindowsKeys& keys = pairKeys ? *pairKeys : ownKeys;
    std::vector<FormsReference> references;
    for (const QString& table : source.GetTableNames()) {
        const QStringList columns = source.GetColumnNames(table);
        const QList<ForeignColumnKind> kinds = source.GetColumnKinds(table);
        int key = -1;
        bool keyIsGuid = false;
        std::vector<std::pair<int, const TextRule*>> texts;
        std::vector<std::pair<int, const RangeRule*>> ranges;
        int fileName = -1;
        int filePath = -1;
        for (int c = 0; c < columns.size(); ++c) {
            const QString& name = columns.at(c);
            // A table of the user's own, left out of a conversion, keys
            // nothing of the planner's ("Role": the older layout's roles).
            if (FormsNamed(name, "GUIDKey") && (FindSchemaTable(table) || FormsNamed(table, "Role"))) {
                key = c;
                keyIsGuid = FormsKeyIsGuid(table);
            }
            for (const TextRule& rule : kTextRules) {
                if (FormsNamed(table, rule.table) && FormsNamed(name, rule.column))
                    texts.emplace_back(c, &rule);
            }
            for (const RangeRule& rule : kRangeRules) {
                if (FormsNamed(table, rule.table) && FormsNamed(name, rule.column))
                    ranges.emplace_back(c, &rule);
            }
            if (FormsNamed(table, "PlogFile") && FormsNamed(name, "FileName"))
                fileName = c;
            if (FormsNamed(table, "PlogFile") && FormsNamed(name, "FilePath"))
                filePath = c;
        }
        if (key < 0 && texts.empty() && ranges.empty())
            continue;
        // The variable-length columns in their order, to tell the key's
        // neighbours: a moved offset between them changes both.
        std::vector<int> place(size_t(columns.size()), -1);
        QSet<QString>& tableKeys = keys[table.toLower()];
        qint64 rowNumber = 0;
        bool refused = false;
        const bool read = source.ForEachRow(table, [&](const std::vector<CSqlValue>& row) {
            ++rowNumber;
            QStringList variable;
            // The row's variable-length texts, by column: a moved offset
            // takes bytes from the value stored after it, which need not be
            // the next column (a writer may store memos last).
            std::vector<std::pair<int, QString>> rowTexts;
            for (int c = 0, at = 0; c < int(row.size()) && c < columns.size(); ++c) {
                const bool isVariable = FormsVariableLength(kinds, c, row[size_t(c)]);
                place[size_t(c)] = isVariable ? at++ : -1;
                if (isVariable && row[size_t(c)].GetType() != CSqlValue::Null)
                    variable << columns.at(c);
                if (isVariable && row[size_t(c)].GetType() == CSqlValue::Text)
                    rowTexts.emplace_back(c, row[size_t(c)].TextValue());
            }
            // Whether another text of the row is the other side of a
            // marker's first byte taken in: after (the text ends in it) or
            // before (the text lost it).
            const auto markerTaken = [&](int column, const QString& value, bool taker) {
                return std::any_of(rowTexts.cbegin(), rowTexts.cend(), [&](const auto& other) {
                    return other.first != column
                           && (taker ? FormsTookAMarker(value, other.second) : FormsTookAMarker(other.second, value));
                });
            };
            const QString numbered = QStringLiteral("row ") + QString::number(rowNumber);
            QString keyText;
            if (key >= 0 && size_t(key) < row.size()) {
                // A row without a key cannot be found, changed or linked
                // to: no writer leaves one.
                const CSqlValue& cell = row[size_t(key)];
                if (cell.GetType() == CSqlValue::Null || (cell.GetType() == CSqlValue::Text && cell.TextValue().isEmpty())) {
                    refused = true;
                    return refuse(cell.GetType() == CSqlValue::Null ? QStringLiteral("a row's key is NULL")
                                                                    : QStringLiteral("a row's key is empty"),
                                  table, columns.at(key), numbered);
                }
                if (cell.GetType() == CSqlValue::Text) {
                    keyText = cell.TextValue();
                    bool broken = false;
                    const bool off = !FormsTextOff(Form::Guid, keyText, &broken).isEmpty();
                    if (broken || (keyIsGuid && off)) {
                        refused = true;
                        return refuse(QStringLiteral("a key is not of its column's form: ") + FormsShown(keyText),
                                      table, columns.at(key), numbered);
                    }
                    tableKeys.insert(keyText.toUpper());
                }
            }
            // The key names the row unless the value beside it in the row
            // is the one off its form.
            const auto rowName = [&](int column) {
                if (!keyIsGuid || FormsGuidOutline(keyText).isEmpty())
                    return numbered;
                const int a = place[size_t(column)];
                const int b = place[size_t(key)];
                return a >= 0 && b >= 0 && std::abs(a - b) <= 1 ? numbered : keyText;
            };
            const auto neighbours = [&](int column) {
                return place[size_t(column)] >= 0 ? ForeignRowNeighbours(variable, columns.at(column)) : QString();
            };
            for (const auto& [c, rule] : texts) {
                if (size_t(c) >= row.size() || row[size_t(c)].GetType() != CSqlValue::Text)
                    continue;
                const QString value = row[size_t(c)].TextValue();
                if (rule->targets[0]) {
                    references.push_back({table, columns.at(c), rowName(c), value, neighbours(c), rule});
                    continue;
                }
                bool broken = false;
                QString off = FormsTextOff(rule->form, value, &broken);
                if (broken) {
                    refused = true;
                    return refuse(QStringLiteral("a reference ") + off + QStringLiteral(": ") + FormsShown(value),
                                  table, columns.at(c), rowName(c));
                }
                // A column offset moved by one: the value before it took
                // the first byte of its compressed-text marker in.
                if (off.isEmpty() && place[size_t(c)] >= 0) {
                    if (markerTaken(c, value, true))
                        off = QStringLiteral("ends in the first byte (FF) of a compressed-text marker, and a value "
                                             "of its row reads without it");
                    else if (markerTaken(c, value, false))
                        off = QStringLiteral("begins with the second byte (FE) of a compressed-text marker, and a "
                                             "value of its row took the first in");
                }
                if (!off.isEmpty())
                    warn(QStringLiteral("a value ") + off + QStringLiteral(": ") + FormsShown(value), table,
                         columns.at(c), rowName(c), neighbours(c));
            }
            for (const auto& [c, rule] : ranges) {
                if (size_t(c) >= row.size() || row[size_t(c)].GetType() != CSqlValue::Integer)
                    continue;
                const qint64 value = row[size_t(c)].IntegerValue();
                if ((value < rule->low || value > rule->high) && !FormsTypeEdge(kinds.value(c), value))
                    warn(QStringLiteral("a value lies outside its column's range ") + QString::number(rule->low)
                             + QStringLiteral("-") + QString::number(rule->high) + QStringLiteral(": ")
                             + QString::number(value),
                         table, columns.at(c), rowName(c), neighbours(c));
            }
            if (fileName >= 0 && filePath >= 0 && size_t(std::max(fileName, filePath)) < row.size()) {
                const QString name = row[size_t(fileName)].ToString();
                const QString where = row[size_t(filePath)].ToString();
                if (!name.isEmpty() && !where.isEmpty() && !FormsAttachmentPathEndsWithName(where, name))
                    warn(QStringLiteral("an attachment's FilePath ") + FormsShown(where)
                             + QStringLiteral(" does not end with its FileName: ") + FormsShown(name),
                         table, columns.at(fileName), rowName(fileName), neighbours(fileName));
            }
            return true;
        });
        if (refused)
            return false;
        if (!read) {
            fault = source.GetFault();
            return false;
        }
    }
    // References the edition itself leaves naming no row, by column, with
    // the tables they name.
    QMap<QString, std::pair<qint64, QString>> leftByTheEdition;
    for (const FormsReference& reference : references) {
        bool found = false;
        bool present = false;
        bool near = false;
        QStringList targets;
        for (const char* target : reference.rule->targets) {
            if (!target)
                break;
            targets << QString::fromLatin1(target);
            const auto it = keys.constFind(targets.last().toLower());
            present = present || it != keys.cend();
            found = found || (it != keys.cend() && it->contains(reference.value.toUpper()));
            near = near
                   || (!found && reference.rule->missing == Missing::NamedNearAKey && it != keys.cend()
                       && FormsNearAKey(reference.value, *it));
        }
        if (found)
            continue;
        bool broken = false;
        const QString off = FormsTextOff(reference.rule->form, reference.value, &broken);
        if (broken)
            return refuse(QStringLiteral("a reference ") + off + QStringLiteral(": ") + FormsShown(reference.value),
                          reference.table, reference.column, reference.row);
        const auto warnReference = [&](const QString& why) {
            warn(why + QStringLiteral(": ") + FormsShown(reference.value), reference.table, reference.column,
                 reference.row, reference.neighbours);
        };
        if (!off.isEmpty())
            warnReference(QStringLiteral("a value ") + off);
        // A file without the table (the file-data file read alone) cannot tell;
        // "" and "null" name no row on purpose. Only the planner's own
        // GUIDs (with hyphens) are looked for.
        else if (reference.rule->missing == Missing::Unnamed || !present || !reference.value.contains(u'-'))
            continue;
        else if (reference.rule->missing == Missing::Named || near)
            warnReference(QStringLiteral("a reference names no row of [") + targets.join(QStringLiteral("] or ["))
                          + u']' + (near ? QStringLiteral(" but differs from a key there in a few characters")
                                         : QString()));
        else {
            auto& left = leftByTheEdition[reference.table + u'.' + reference.column];
            ++left.first;
            left.second = targets.join(QStringLiteral("] or ["));
        }
    }
    // Not damage, and nothing the user could see in the Windows edition
    // either: said in the log, brought across as they are.
    for (auto it = leftByTheEdition.cbegin(); it != leftByTheEdition.cend(); ++it)
        theLog.LogW(kFormsFunction, __LINE__, 1,
                    QStringLiteral("Windows data file [") + path + QStringLiteral("]: values of [") + it.key()
                        + QStringLiteral("] that name no row of [") + it->second
                        + QStringLiteral("], as the Windows edition's own deletions leave them (its reset of all data "
                                         "keeps attachments and calendars, a backup of a date range or a cancelled "
                                         "Google event drops a changed occurrence): ")
                        + QString::number(it->first) + QStringLiteral(", brought across as they are"));
    return true;
}
