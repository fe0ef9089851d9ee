#include "data/WindowsValueForms.h"

#include <QHash>
#include <QSet>

#include <array>
#include <limits>
#include <vector>

#include "common/LogWriter.h"

namespace {

const char* const kFormsFunction = "CheckWindowsValueForms";

enum class Form { Guid, PostalCode, Year, Month, Day, Latitude, Longitude };

// Text columns with a form. A reference names a row of its targets (by
// their keys): a key found there is sound whatever its form (an exception
// of a Google appointment names it by Google's id); one not found must
// have the GUID's form and, where mustExist, is a reference to no row.
struct TextRule
{
    const char* table;
    const char* column;
    Form form;
    std::array<const char*, 3> targets = {};
    bool mustExist = false;
};

const TextRule kTextRules[] = {
    {"Plog", "GroupGUID", Form::Guid, {"PlogGroup"}, true},
    {"AddressBook", "GroupGUID", Form::Guid, {"AddressGroup"}, true},
    {"WLLink", "VellicorGUIDKey", Form::Guid, {"WeeklyVellicor"}, true},
    {"WLLink", "RoleGUIDKey", Form::Guid, {"WLRole"}, true},
    {"WLGoal", "LinkGUIDKey", Form::Guid, {"WLLink"}, true},
    {"GoalMiddleStep", "GoalGUIDKey", Form::Guid, {"Goal"}, true},
    {"GoogleSchedule", "GAlarm", Form::Guid, {"GoogleAlarm"}, true},
    {"QDCalender", "GAlarm", Form::Guid, {"GoogleAlarm"}, true},
    // An exception's series and changed occurrence and a calendar's
    // account entry may be gone from the file (a Google appointment the
    // last synchronisation removed); an attachment's journal entry is in
    // the other file of the pair.
    {"Mask", "RepeatFK", Form::Guid, {"Primarytask", "Schedule", "GoogleSchedule"}},
    {"Mask", "ChildFK", Form::Guid, {"Primarytask", "Schedule", "GoogleSchedule"}},
    {"QDCalender", "ForeignKey", Form::Guid},
    {"PlogFile", "PlogGUID", Form::Guid, {"Plog"}},
    {"AddressBook", "HomePostalCode", Form::PostalCode},
    {"AddressBook", "CompanyPostalCode", Form::PostalCode},
    {"AddressBook", "BirthYear", Form::Year},
    {"AddressBook", "BirthMonth", Form::Month},
    {"AddressBook", "BirthDay", Form::Day},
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

// Single-byte text read two bytes to a character, as a moved offset into
// a compressed text reads it: both bytes of a character printable ASCII.
bool FormsReadTwoToACharacter(const QString& value)
{
    for (const QChar ch : value) {
        const int high = ch.unicode() >> 8;
        const int low = ch.unicode() & 0xff;
        if (high >= 0x20 && high <= 0x7e && low >= 0x20 && low <= 0x7e)
            return true;
    }
    return false;
}

// Words a person typed in the place of the form.
bool FormsTypedWords(const QString& value, bool lettersToo)
{
    for (const QChar ch : value) {
        if (ch.isSpace() || (ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3) || (lettersToo && ch.isLetter()))
            return true;
    }
    return false;
}

// A GUID: hyphens after the 8th, 12th, 16th and 20th character, letters
// and digits between them, in braces or not.
bool FormsGuidShaped(const QString& text)
{
    QString value = text;
    if (value.size() == 38 && value.front() == u'{' && value.back() == u'}')
        value = value.mid(1, 36);
    if (value.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar ch = value.at(i);
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? ch != u'-' : !(ch.unicode() < 0x80 && ch.isLetterOrNumber()))
            return false;
    }
    return true;
}

// What a moved offset or a changed length leaves of a GUID: it still
// begins or ends as one, or keeps three of its hyphens. A key of another
// form (Google's ids, the short keys of other writers) is neither and is
// left alone.
bool FormsGuidLike(const QString& value)
{
    const auto alnum = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            if (i < 0 || i >= value.size() || !(value.at(i).unicode() < 0x80 && value.at(i).isLetterOrNumber()))
                return false;
        }
        return true;
    };
    const qsizetype n = value.size();
    const bool begins = n > 8 && alnum(0, 8) && value.at(8) == u'-';
    const bool ends = n > 12 && alnum(int(n) - 12, 12) && value.at(n - 13) == u'-';
    return begins || ends || value.count(u'-') >= 3;
}

bool FormsDigits(const QString& value, int least, int most)
{
    if (value.size() < least || value.size() > most)
        return false;
    for (const QChar ch : value) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    return true;
}

bool FormsNumberIn(const QString& value, double low, double high)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number >= low && number <= high;
}

// Why a text value is off its form, "" when it is not.
QString FormsTextOff(Form form, const QString& value)
{
    // GAlarm holds "null" for no alarm.
    if (value.isEmpty() || (form == Form::Guid && value == QLatin1StringView("null")))
        return QString();
    // Its bytes hold the marker of a compressed text: the reader named it
    // already, with the values beside it.
    if (value.contains(QChar(0xFEFF)))
        return QString();
    if (FormsReadTwoToACharacter(value))
        return QStringLiteral("holds single-byte characters read two to a character");
    if (FormsTypedWords(value, form != Form::Guid))
        return QString();
    bool sound = true;
    switch (form) {
    case Form::Guid: sound = FormsGuidShaped(value) || !FormsGuidLike(value); break;
    case Form::PostalCode: {
        // Digits, parts joined by hyphens: "06236", "135-080".
        QString digits = value;
        digits.remove(u'-');
        sound = FormsDigits(digits, 4, 1000) && !value.startsWith(u'-') && !value.endsWith(u'-')
                && !value.contains(QStringLiteral("--"));
        break;
    }
    case Form::Year: sound = value == QLatin1StringView("0") || FormsDigits(value, 4, 4); break;
    case Form::Month: sound = FormsDigits(value, 1, 2) && value.toInt() <= 12; break;
    case Form::Day: sound = FormsDigits(value, 1, 2) && value.toInt() <= 31; break;
    case Form::Latitude: sound = FormsNumberIn(value, -90, 90); break;
    case Form::Longitude: sound = FormsNumberIn(value, -180, 180); break;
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

QString FormsShown(const QString& value)
{
    return u'"' + (value.size() > 80 ? value.left(80) + QStringLiteral("...") : value) + u'"';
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

bool CheckWindowsValueForms(CRowSource& source, const QString& path, qint64& offForm, ForeignFault& fault)
{
    const auto warn = [&](const QString& why, const QString& table, const QString& column, const QString& row,
                          const QString& neighbours) {
        ++offForm;
        theLog.LogW(kFormsFunction, __LINE__, 2,
                    QStringLiteral("Windows data file [") + path + QStringLiteral("]: ")
                        + ForeignFault::Make(ForeignFault::None, why, table, column, row).LogText() + neighbours);
    };
    // The keys of each table, upper case, by lower-case table name.
    QHash<QString, QSet<QString>> keys;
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
            if (FormsNamed(name, "GUIDKey")) {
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
        bool keyOff = false;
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
            if (key >= 0 && size_t(key) < row.size() && row[size_t(key)].GetType() == CSqlValue::Text) {
                keyText = row[size_t(key)].TextValue();
                if (keyIsGuid && !FormsTextOff(Form::Guid, keyText).isEmpty()) {
                    fault = ForeignFault::Make(ForeignFault::Damaged,
                                               QStringLiteral("a key is not of its column's form: ") + FormsShown(keyText),
                                               table, columns.at(key), numbered);
                    keyOff = true;
                    return false;
                }
                tableKeys.insert(keyText.toUpper());
            }
            // The key names the row unless the value beside it in the row
            // is the one off its form.
            const auto rowName = [&](int column) {
                if (!keyIsGuid || keyText.isEmpty() || !FormsGuidShaped(keyText))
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
                const QString off = FormsTextOff(rule->form, value);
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
            // An attachment's path ends with its name ("x.txt", or a
            // Windows path "...\x.txt").
            if (fileName >= 0 && filePath >= 0 && size_t(std::max(fileName, filePath)) < row.size()) {
                const QString name = row[size_t(fileName)].ToString();
                const QString where = row[size_t(filePath)].ToString();
                const bool ends = where.endsWith(name, Qt::CaseInsensitive)
                                  && (where.size() == name.size() || where.at(where.size() - name.size() - 1) == u'\\'
                                      || where.at(where.size() - name.size() - 1) == u'/');
                if (!name.isEmpty() && !where.isEmpty() && !ends)
                    warn(QStringLiteral("an attachment's FilePath ") + FormsShown(where)
                             + QStringLiteral(" does not end with its FileName: ") + FormsShown(name),
                         table, columns.at(fileName), rowName(fileName), neighbours(fileName));
            }
            return true;
        });
        if (keyOff)
            return false;
        if (!read) {
            fault = source.GetFault();
            return false;
        }
    }
    for (const FormsReference& reference : references) {
        bool found = false;
        bool present = false;
        QStringList targets;
        for (const char* target : reference.rule->targets) {
            if (!target)
                break;
            targets << QString::fromLatin1(target);
            const auto it = keys.constFind(targets.last().toLower());
            present = present || it != keys.cend();
            found = found || (it != keys.cend() && it->contains(reference.value.toUpper()));
        }
        if (found)
            continue;
        const QString off = FormsTextOff(reference.rule->form, reference.value);
        const auto warnReference = [&](const QString& why) {
            warn(why + QStringLiteral(": ") + FormsShown(reference.value), reference.table, reference.column,
                 reference.row, reference.neighbours);
        };
        if (!off.isEmpty())
            warnReference(QStringLiteral("a value ") + off);
        // A file without the table (the file-data file alone) cannot tell;
        // "" and "null" name no row on purpose. Only the planner's own
        // GUIDs (with hyphens) are looked for.
        else if (reference.rule->mustExist && present && reference.value.contains(u'-'))
            warnReference(QStringLiteral("a reference names no row of [") + targets.join(QStringLiteral("] or ["))
                          + u']');
    }
    return true;
}
