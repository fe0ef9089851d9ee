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

// Guid: a key or a reference to one. Text: free text, stored as typed in
// any script (see kFreeText). Latitude and Longitude: numbers in their
// range, which the program writes.
enum class Form { Guid, Text, Latitude, Longitude };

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
// their keys, whatever their spelling: see FormsKeySpelling): a key found
// there is sound whatever its form; one not found is told as missing says
// where it is in a GUID's outline (the planner's own keys). One of another
// form (Google's ids, which name Google's appointments, a writer's own
// labels) may name a row Google or the writer deleted: it is named only
// near a key of its targets (or near "null"), as a changed byte leaves
// it. leftBy says which of the Windows edition's own deletions leaves a
// reference naming no row.
struct TextRule
{
    const char* table;
    const char* column;
    Form form;
    std::array<const char*, 3> targets = {};
    Missing missing = Missing::Unnamed;
    const char* leftBy = nullptr;
    // What leaves a reference of another form than a GUID naming no row.
    const char* otherForms = nullptr;
};

// What leaves references naming no row in a sound file.
const char* const kLeftByWeeklyExport =
    "the Windows edition's export without the weekly sheets deletes the sheets and their roles and keeps their "
    "links; its export of a date range deletes the sheets outside it";
const char* const kLeftByReset =
    "the Windows edition's reset of all data empties the general-data file and keeps attachments and calendars";
const char* const kLeftByDateRange =
    "the Windows edition's backup of a date range drops single appointments outside it and keeps the exceptions of "
    "series inside; a cancelled Google event is deleted";
const char* const kLeftByGoogle =
    "not keys of the planner's: Google deletes a cancelled event and keeps its exceptions";
// References of other forms than a GUID are another writer's, whose rows
// that writer may have deleted.
const char* const kLeftByOtherWriters =
    "not keys of the Windows edition's form: labels another writer gave its rows, which may name rows it deleted";
const char* const kLeftByOtherWritersOrWeeklyExport =
    "not keys of the Windows edition's form: labels another writer gave its rows, which may name rows it deleted; "
    "the Windows edition's export without the weekly sheets keeps links whose sheets and roles it deleted";
const char* const kLeftByOtherWritersOrReset =
    "not keys of the Windows edition's form: labels another writer gave its rows, which may name rows it deleted; "
    "the Windows edition's reset of all data empties the general-data file and keeps attachments and calendars";

const TextRule kTextRules[] = {
    {"Plog", "GroupGUID", Form::Guid, {"PlogGroup"}, Missing::Named},
    {"AddressBook", "GroupGUID", Form::Guid, {"AddressGroup"}, Missing::Named},
    {"WLLink", "VellicorGUIDKey", Form::Guid, {"WeeklyVellicor"}, Missing::NamedNearAKey,
     kLeftByWeeklyExport, kLeftByOtherWritersOrWeeklyExport},
    {"WLLink", "RoleGUIDKey", Form::Guid, {"WLRole"}, Missing::NamedNearAKey, kLeftByWeeklyExport,
     kLeftByOtherWritersOrWeeklyExport},
    {"WLGoal", "LinkGUIDKey", Form::Guid, {"WLLink"}, Missing::Named},
    {"GoalMiddleStep", "GoalGUIDKey", Form::Guid, {"Goal"}, Missing::Named},
    {"GoogleSchedule", "GAlarm", Form::Guid, {"GoogleAlarm"}, Missing::Named},
    // The edition's reset of all data empties the Google alarms but keeps
    // the calendars that name them.
    {"QDCalender", "GAlarm", Form::Guid, {"GoogleAlarm"}, Missing::NamedNearAKey, kLeftByReset,
     kLeftByOtherWritersOrReset},
    // An exception's series of the planner's own is in the file (its
    // deletions and exports take the exceptions with it); one of Google's
    // is gone when Google cancelled it. The record that replaces an
    // occurrence may be gone: a backup of a date range drops single
    // appointments outside it and keeps the exceptions of series inside,
    // a cancelled Google event is deleted. A calendar's account entry may
    // be gone from the file.
    {"Mask", "RepeatFK", Form::Guid, {"Primarytask", "Schedule", "GoogleSchedule"}, Missing::Named, nullptr,
     kLeftByGoogle},
    {"Mask", "ChildFK", Form::Guid, {"Primarytask", "Schedule", "GoogleSchedule"}, Missing::NamedNearAKey,
     kLeftByDateRange, kLeftByGoogle},
    {"QDCalender", "ForeignKey", Form::Guid},
    // An attachment's journal entry is in the other file of the pair:
    // looked for where that file was read. The edition's reset of all data
    // empties the journal through the general-data file and leaves the
    // attachments of the file-data file.
    {"PlogFile", "PlogGUID", Form::Guid, {"Plog"}, Missing::NamedNearAKey, kLeftByReset,
     kLeftByOtherWritersOrReset},
    {"Plog", "Latitude", Form::Latitude},
    {"Plog", "Longitude", Form::Longitude},
};

// Every other text of the planner's tables but their keys is free text
// (contents, titles, memos, the card's fields, file names, and what
// Google and the program wrote there, which holds nothing a person does
// not type either): judged by the one rule.
const TextRule kFreeText = {nullptr, nullptr, Form::Text};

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

// A byte of printable ASCII, or a tab or a line break: what the text
// people type is made of.
bool FormsAsciiByte(int byte)
{
    return (byte >= 0x20 && byte <= 0x7e) || byte == '\t' || byte == '\r' || byte == '\n';
}

// Two single-byte characters read as one: both bytes printable ASCII.
bool FormsAsciiPair(QChar ch)
{
    const int high = ch.unicode() >> 8;
    const int low = ch.unicode() & 0xff;
    return high >= 0x20 && high <= 0x7e && low >= 0x20 && low <= 0x7e;
}

// Two characters of what people type in ASCII (a tab and line breaks
// among them) read as one.
bool FormsTypedAsciiPair(QChar ch)
{
    return FormsAsciiByte(ch.unicode() >> 8) && FormsAsciiByte(ch.unicode() & 0xff);
}

// Two one-byte characters people type (ASCII, a tab or a line break, or
// printable Latin-1) read as one.
bool FormsOneBytePair(QChar ch)
{
    const auto typed = [](int byte) { return FormsAsciiByte(byte) || byte >= 0xa0; };
    return typed(ch.unicode() >> 8) && typed(ch.unicode() & 0xff);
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

// A key or reference as it is looked up: upper case, a GUID without its
// braces and hyphens ("{4ebca16c-d016-…}" and "4EBCA16CD016…" name the same
// row); Google's ids as they are, in upper case.
QString FormsKeySpelling(const QString& text)
{
    QString key = text.toUpper();
    if (key.size() == 38 && key.front() == u'{' && key.back() == u'}')
        key = key.mid(1, 36);
    if (key.size() == 36 && key.at(8) == u'-' && key.at(13) == u'-' && key.at(18) == u'-' && key.at(23) == u'-')
        key.remove(u'-');
    return key;
}

// Whether a reference (as FormsKeySpelling gives it) differs from one of
// keys in at most a quarter of its characters, place for place: a key or
// a reference with a changed byte. Two keys the planner or Google made
// share about one character in sixteen, place for place.
bool FormsNearAKey(const QString& value, const QSet<QString>& keys)
{
    const qsizetype allowed = value.size() / 4;
    for (const QString& key : keys) {
        if (key.size() != value.size())
            continue;
        qsizetype differ = 0;
        for (qsizetype i = 0; i < key.size() && differ <= allowed; ++i)
            differ += key.at(i) != value.at(i) ? 1 : 0;
        if (differ <= allowed)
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

// "null", GAlarm's word for no alarm, in any case: the writers differ.
bool FormsNoAlarm(const QString& value)
{
    return value.compare(QLatin1StringView("null"), Qt::CaseInsensitive) == 0;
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
    if (value.isEmpty() || (form == Form::Guid && FormsNoAlarm(value)))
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
    const QString damage = FreeTextDamage(value);
    if (!damage.isEmpty() || form == Form::Text)
        return damage;
    if (FormsReadTwoToACharacter(value))
        return QStringLiteral("holds single-byte characters read two to a character");
    bool sound = true;
    switch (form) {
    case Form::Guid: sound = FormsGuid(value) == GuidForm::Sound; break;
    case Form::Text: break;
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

// The value as read, on the log's one line: 80 characters of it, those
// around the first character free text does not hold where that lies
// further on (in a long memo); a control character (which the log would
// drop) written as \xNN, half a surrogate pair (which it would write as
// '?') as \uNNNN.
QString FormsShown(const QString& value)
{
    constexpr qsizetype kShown = 80;
    qsizetype from = 0;
    if (qsizetype at = 0; value.size() > kShown && !FreeTextDamage(value, &at).isEmpty() && at >= kShown) {
        from = std::min(at - kShown / 2, value.size() - kShown);
        from += value.at(from).isLowSurrogate() ? 1 : 0;
    }
    const QStringView part = QStringView(value).mid(from, kShown);
    QString shown;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char16_t u = part.at(i).unicode();
        const bool paired = QChar::isHighSurrogate(u) ? i + 1 < part.size() && part.at(i + 1).isLowSurrogate()
                                                      : QChar::isLowSurrogate(u) && i > 0 && part.at(i - 1).isHighSurrogate();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0').toUpper();
        else if (QChar::isSurrogate(u) && !paired)
            shown += QStringLiteral("\\u") + QString::number(u, 16).toUpper();
        else
            shown += part.at(i);
    }
    return u'"' + (from > 0 ? QStringLiteral("...") : QString()) + shown
           + (from + kShown < value.size() ? QStringLiteral("...") : QString()) + u'"';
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

QString FreeTextDamage(QStringView text, qsizetype* at)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (at)
            *at = i;
        const char16_t u = text.at(i).unicode();
        // Tab, line breaks, and the manual line break (VT) and page break
        // (FF) that text pasted from a word processor carries.
        if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != u'\v' && u != u'\f')
            || (u >= 0x7f && u <= 0x9f))
            return QStringLiteral("holds a control character");
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(u, text.at(++i).unicode());
            if ((code & 0xfffe) == 0xfffe)
                return QStringLiteral("holds a non-character");
            continue;
        }
        if (QChar::isSurrogate(u))
            return QStringLiteral("holds half a surrogate pair");
        if (u == 0xfffe || u == 0xffff || (u >= 0xfdd0 && u <= 0xfdef))
            return QStringLiteral("holds a non-character");
        if (u == QChar::ReplacementCharacter)
            return QStringLiteral("holds U+FFFD, the mark of a character that could not be read");
    }
    return QString();
}

QString CompressedTextReadTwoToACharacter(QStringView text, const CompressedTwoByteRuns* twoByteRuns)
{
    // One-byte characters read two at a time: each character two of them
    // ("oÿ" of "Croÿ" reads U+FF6F), two ASCII ones among them.
    const auto readTwoAtATime = [](QStringView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), FormsOneBytePair)
               && std::any_of(part.begin(), part.end(), FormsTypedAsciiPair);
    };
    if (twoByteRuns) {
        for (const auto& [from, count] : *twoByteRuns) {
            if (from >= 0 && from + count <= text.size() && readTwoAtATime(text.mid(from, count)))
                return QStringLiteral("a compressed text switches to characters of two bytes that are each two of its "
                                      "one-byte characters, as a zero byte put into it leaves it");
        }
        return QString();
    }
    if (text.size() < 2)
        return QString();
    // The marker with one byte changed: FF and another byte, or another
    // byte and FE. Half a surrogate pair there is named as one. A changed
    // byte that is printable ASCII or zero leaves the bytes of a UTF-16 text
    // that begins with a character people write ('ÿ', 寿, 柿): taken for it.
    const char16_t first = text.front().unicode();
    const int changed = (first & 0xff) == 0xff ? first >> 8 : (first >> 8) == 0xfe ? first & 0xff : -1;
    if (QChar::isSurrogate(first) || changed < 0 || changed == 0 || (changed >= 0x20 && changed <= 0x7e)
        || !readTwoAtATime(text.mid(1)))
        return QString();
    return QStringLiteral("a text begins with the marker FF FE of a compressed text with one byte changed, and its "
                          "other characters are each two of a compressed text's one-byte characters: a compressed "
                          "text read as UTF-16");
}

bool ReadsAsUtf16AfterByteOrderMark(QStringView utf16Reading)
{
    if (utf16Reading.isEmpty())
        return false;
    // A compressed text of what people type meets an ASCII pair at once.
    for (qsizetype i = 0; i < utf16Reading.size(); ++i) {
        const QChar ch = utf16Reading.at(i);
        if (FormsTypedAsciiPair(ch))
            return false;
        char32_t code = ch.unicode();
        if (ch.isSurrogate()) {
            // Half a pair is no text (FreeTextDamage names it).
            if (!ch.isHighSurrogate() || i + 1 == utf16Reading.size() || !utf16Reading.at(i + 1).isLowSurrogate())
                return false;
            code = QChar::surrogateToUcs4(ch, utf16Reading.at(++i));
        }
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse)
            return false;
    }
    return FreeTextDamage(utf16Reading).isEmpty();
}

bool IsDamagedKeyText(QStringView text)
{
    // What free text does not hold, a key does not either.
    if (!FreeTextDamage(text).isEmpty())
        return true;
    if (std::any_of(text.begin(), text.end(), [](QChar ch) {
            const char16_t u = ch.unicode();
            return u < 0x20 || (u >= 0x7f && u <= 0xff) || FormsAsciiPair(ch);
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
    // Texts read as Jet reads them whose bytes are a UTF-16 text beginning
    // with U+FEFF too, by column.
    QMap<QString, qint64> readAsCompressed;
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
            const size_t ruled = texts.size();
            for (const TextRule& rule : kTextRules) {
                if (FormsNamed(table, rule.table) && FormsNamed(name, rule.column))
                    texts.emplace_back(c, &rule);
            }
            if (texts.size() == ruled && c != key && (FindSchemaTable(table) || FormsNamed(table, "Role")))
                texts.emplace_back(c, &kFreeText);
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
        const QSet<quint64> readBothWays = source.GetTextsReadBothWays(table);
        qint64 rowNumber = 0;
        bool refused = false;
        const bool read = source.ForEachRow(table, [&](const std::vector<CSqlValue>& row) {
            ++rowNumber;
            QStringList variable;
            for (int c = 0, at = 0; c < int(row.size()) && c < columns.size(); ++c) {
                const bool isVariable = FormsVariableLength(kinds, c, row[size_t(c)]);
                place[size_t(c)] = isVariable ? at++ : -1;
                if (isVariable && row[size_t(c)].GetType() != CSqlValue::Null)
                    variable << columns.at(c);
            }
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
                    tableKeys.insert(FormsKeySpelling(keyText));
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
                // Bytes of a UTF-16 text that begins with U+FEFF too: no
                // sign of damage in what Jet's reading of them holds.
                if (rule->form == Form::Text && readBothWays.contains(CRowSource::ReadBothWaysCell(rowNumber - 1, c))) {
                    ++readAsCompressed[table + u'.' + columns.at(c)];
                    continue;
                }
                bool broken = false;
                const QString off = FormsTextOff(rule->form, value, &broken);
                if (broken) {
                    refused = true;
                    return refuse(QStringLiteral("a reference ") + off + QStringLiteral(": ") + FormsShown(value),
                                  table, columns.at(c), rowName(c));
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
    // References the edition itself leaves naming no row, by column: how
    // many, and the rule that tells which of its deletions leaves them.
    QMap<std::pair<QString, bool>, std::pair<qint64, const TextRule*>> leftByTheEdition;
    // "null" names no alarm: a reference near it had a byte changed.
    const QSet<QString> nullWord{QStringLiteral("NULL")};
    for (const FormsReference& reference : references) {
        const QString spelled = FormsKeySpelling(reference.value);
        const bool guid = !FormsGuidOutline(reference.value).isEmpty();
        const Missing missing = guid || reference.rule->missing == Missing::Unnamed ? reference.rule->missing
                                                                                    : Missing::NamedNearAKey;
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
            found = found || (it != keys.cend() && it->contains(spelled));
            near = near || (it != keys.cend() && FormsNearAKey(spelled, *it));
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
        const bool nearNull = !near && FormsNearAKey(spelled, nullWord);
        if (!off.isEmpty())
            warnReference(QStringLiteral("a value ") + off);
        // A file without the table (the file-data file read alone) cannot
        // tell; "" and "null" name no row on purpose.
        else if (missing == Missing::Unnamed || !present || reference.value.isEmpty() || FormsNoAlarm(reference.value))
            continue;
        else if (missing == Missing::Named || near || nearNull)
            warnReference(QStringLiteral("a reference names no row of [") + targets.join(QStringLiteral("] or ["))
                          + u']'
                          + (missing == Missing::Named ? QString()
                             : near ? QStringLiteral(" but differs from a key there in a few characters")
                                    : QStringLiteral(" but differs from \"null\" (no row) in one character")));
        else {
            auto& left = leftByTheEdition[{reference.table + u'.' + reference.column, guid}];
            ++left.first;
            left.second = reference.rule;
        }
    }
    // What the format cannot tell apart: said in the log, one line a column.
    for (auto it = readAsCompressed.cbegin(); it != readAsCompressed.cend(); ++it)
        theLog.LogW(kFormsFunction, __LINE__, 1,
                    QStringLiteral("Windows data file [") + path + QStringLiteral("]: texts of [") + it.key()
                        + QStringLiteral("] whose bytes are also those of a UTF-16 text beginning with U+FEFF: ")
                        + QString::number(it.value())
                        + QStringLiteral(", brought across as the compressed text Jet reads them as"));
    // Not damage, and nothing the user could see in the Windows edition
    // either: said in the log, one line a column, brought across as they are.
    for (auto it = leftByTheEdition.cbegin(); it != leftByTheEdition.cend(); ++it) {
        QStringList targets;
        for (const char* target : it->second->targets) {
            if (target)
                targets << QString::fromLatin1(target);
        }
        theLog.LogW(kFormsFunction, __LINE__, 1,
                    QStringLiteral("Windows data file [") + path + QStringLiteral("]: values of [") + it.key().first
                        + QStringLiteral("] that name no row of [") + targets.join(QStringLiteral("] or ["))
                        + QStringLiteral("]: ") + QString::number(it->first)
                        + QStringLiteral(", brought across as they are (")
                        + QString::fromLatin1(it.key().second         ? it->second->leftBy
                                              : it->second->otherForms ? it->second->otherForms
                                                                       : kLeftByOtherWriters)
                        + u')');
    }
    return true;
}
