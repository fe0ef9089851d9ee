/*
 * Implements the result list's rules that need no window: comparing results and ordering them for
 * insertion, reading and writing the stored address field list, column widths from stored share
 * text and back, and the birthday text. The anonymous helpers read each result's data text, title
 * and date, and CompareResults builds on them. OrderResultsForInsert ranks by kind first and uses
 * CompareResults within a kind. ComputeColumnWidths reads, through LeadingNumber, the share text
 * that FormatColumnWidths or EvenColumnShares writes.
 */
#include "views/planning/ResultListUtil.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "data/BaseData.h"
#include "common/DateUtil.h"
#include "data/DataType.h"
#include "ui/ItemData.h"

namespace {

// Ordinal comparison in which an empty key, when the keys differ, is the
// greater.
int CompareKeys(const QString& a, const QString& b)
{
    // Equal keys, two empty ones included, return 0 before the empty checks, so an empty key sorts
    // last only against a non-empty one.
    if (a == b)
        return 0;
    if (a.isEmpty())
        return 1;
    if (b.isEmpty())
        return -1;
    return QString::compare(a, b, Qt::CaseSensitive) < 0 ? -1 : 1;
}

QString FieldText(const CItemData* item)
{
    return item ? item->GetDataText() : QString();
}

QString ResultListUtilDateText(const CItemData* item)
{
    return item ? item->GetTitle() : QString();
}

// The day number behind the date text; an invalid date is the empty key,
// which is the greater. Comparing numbers keeps every language's date form
// in calendar order.
int CompareDates(const CItemData* first, const CItemData* second)
{
    const COleDateTime a = first ? first->GetDate() : COleDateTime();
    const COleDateTime b = second ? second->GetDate() : COleDateTime();
    const bool va = first && a.GetStatus() == COleDateTime::valid;
    const bool vb = second && b.GetStatus() == COleDateTime::valid;
    // Valid dates sort before invalid ones, and a null item counts as invalid; two invalid dates
    // are equal and fall to the text tie-break.
    if (!va || !vb)
        return va == vb ? 0 : (va ? -1 : 1);
    // floor drops the time of day, so 9:00 and 17:00 on one day compare equal and fall to the text
    // tie-break.
    const double da = std::floor(a.m_dt), db = std::floor(b.m_dt);
    return da == db ? 0 : (da < db ? -1 : 1);
}

double LeadingNumber(const QString& text)
{
    // Only the leading number counts: the share text 0.25f yields 0.25, and text with no leading
    // digits yields 0.0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0; // toDouble reads the C locale
}

constexpr int kMinColumnWidth = 50;

} // namespace

int CompareResults(const CItemData* first, const CItemData* second, int sortColumn)
{
    if (sortColumn == 1) {
        if (const int c = CompareKeys(FieldText(first).toLower().trimmed(), FieldText(second).toLower().trimmed()))
            return c;
        return CompareKeys(ResultListUtilDateText(first), ResultListUtilDateText(second));
    }
    if (sortColumn == 2) {
        if (const int c = CompareDates(first, second))
            return c;
        return CompareKeys(FieldText(first), FieldText(second));
    }
    return 0;
}

void OrderResultsForInsert(std::vector<std::unique_ptr<CItemData>>& results, int sortColumn, int flag)
{
    static const int kOrder[] = {DT_GOOGLESCHEDULE, DT_MISSION, DT_GOAL, DT_MAINTASK,
                                 DT_WEEKLYVELLICOR, DT_PLOG,    DT_SCHEDULE, DT_PRIMARYTASK};
    // Null items and kinds outside the table rank 0, so they sort before every listed kind; listed
    // kinds rank 1 to 8 in table order.
    auto rank = [](const std::unique_ptr<CItemData>& item) {
        const int type = item ? item->GetDataType() : -1;
        for (int i = 0; i < 8; ++i)
            if (kOrder[i] == type)
                return i + 1;
        return 0;
    };
    std::stable_sort(results.begin(), results.end(),
                     [&](const std::unique_ptr<CItemData>& a, const std::unique_ptr<CItemData>& b) {
                         const int ra = rank(a), rb = rank(b);
                         if (ra != rb)
                             return ra < rb;
                         const int c = CompareResults(a.get(), b.get(), sortColumn);
                         // Flag 1 reverses the comparison; results with equal keys keep their
                         // input order because the sort is stable.
                         return flag ? c > 0 : c < 0;
                     });
}

bool IsAddressColumnField(int field)
{
    return (field >= 0 && field <= 15) || field == 19 || field == 20;
}

QList<int> ParseAddressFields(const QString& text)
{
    QList<int> fields;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int field = part.trimmed().toInt(&ok);
        // Example: 3;x;3;17;5 gives 3, 5, because x is not a number, the second 3 repeats and 17
        // is not a shown field.
        if (ok && IsAddressColumnField(field) && !fields.contains(field))
            fields << field;
    }
    if (fields.isEmpty())
        fields = {0, 1, 2, 9, 4};
    return fields;
}

QString FormatAddressFields(const QList<int>& fields)
{
    QString text;
    for (int field : fields)
        text += QString::number(field) + u';';
    return text;
}

QList<int> ComputeColumnWidths(int width, const QList<int>& current, const QString& shares)
{
    const int count = current.size();
    QList<int> widths = current;
    if (count == 0)
        return widths;
    // Each part is one column's share; SkipEmptyParts drops the empty piece after the trailing
    // semicolon.
    const QStringList parts = (shares.isEmpty() ? EvenColumnShares(count) : shares)
                                  .split(u';', Qt::SkipEmptyParts);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        // Example: width 400, three columns, shares 0.25f;0.50f; give column 0 100, column 1 200,
        // and column 2 400 - 300 = 100.
        if (i == count - 1 || i >= parts.size()) {
            // The last column, or the first one past the stored shares, takes
            // the rest; any later columns keep their widths.
            widths[i] = qMax(kMinColumnWidth, width - used);
            break;
        }
        // The floor of 50 applies even when the shares add up past width, so the widths can total
        // more than width.
        widths[i] = qMax(kMinColumnWidth, int(width * LeadingNumber(parts[i])));
        used += widths[i];
    }
    return widths;
}

QString FormatColumnWidths(const QList<int>& widths, int clientWidth)
{
    if (clientWidth <= 20)
        return QString();
    QString text;
    // The last width is left out because ComputeColumnWidths gives the last column the rest;
    // widths 100, 200, 100 over 400 give 0.25f;0.50f;.
    for (int i = 0; i + 1 < widths.size(); ++i)
        text += QString::number(double(widths[i]) / clientWidth, 'f', 2) + QStringLiteral("f;");
    return text;
}

QString EvenColumnShares(int count)
{
    QString text;
    if (count <= 0)
        return text;
    // Four columns give 0.250000f; four times.
    const QString share = QString::number(1.0 / count, 'f', 6) + QStringLiteral("f;");
    for (int i = 0; i < count; ++i)
        text += share;
    return text;
}

QString FormatYearMonthDayText(const QString& year, const QString& month, const QString& day, int solar,
                               WORD languageId)
{
    QString text;
    if (languageId == kLanguageKorean) {
        if (!year.isEmpty())
            text += year + QStringLiteral("년 ");
        if (!month.isEmpty())
            text += month + QStringLiteral("월 ");
        if (!day.isEmpty())
            text += day + QStringLiteral("일");
    } else {
        text = month;
        if (!month.isEmpty())
            text += u'-';
        text += year;
        if (!year.isEmpty())
            text += u'-';
        text += day;
    }
    // The marker tests the joined text, so a lunar date with no parts stays empty.
    if (solar == 0 && !text.isEmpty())
        text.prepend(QStringLiteral("(-) "));
    return text;
}
