#pragma once
// The rules of the result list that need no window: the order of search
// results, the address columns' widths and their stored text, and the
// birthday text of an address card.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "platform/WinTypes.h"

class CItemData;

// Compares two results by the list's sort column: column 1 by the record's
// text field 0 (lower-cased, trimmed), ties by the date text; column 2 by the
// day behind the date text (an invalid date as the empty key), ties by the
// text field 0 as it stands. Ordinal by
// UTF-16 units; when the keys differ and one is empty, the empty one is the
// greater. Any other column: equal.
int CompareResults(const CItemData* first, const CItemData* second, int sortColumn);

// Orders pending results for insertion at the top of the list, one by one:
// the kinds in the order Google schedule, mission, goal, main task, weekly
// plan, daily record, schedule, primary task (other kinds before them), each
// kind sorted stably ascending (flag 0) or descending (flag 1). Inserted in
// this order, the list shows primary tasks first and, within a kind,
// descending keys for flag 0.
void OrderResultsForInsert(std::vector<std::unique_ptr<CItemData>>& results, int sortColumn, int flag);

// The card fields of a stored "AddressSelectFieldList" ("0;1;2;9;4;"):
// entries that are not numbers, not a shown field (0-15, 19, 20) or
// repeated are skipped; nothing left gives the default list.
QList<int> ParseAddressFields(const QString& text);
// The text of a field list: "%d;" per field.
QString FormatAddressFields(const QList<int>& fields);
// Whether a card field can be a column (0-15, 19, 20).
bool IsAddressColumnField(int field);

// The width of each column: even shares of width when shares is empty, else
// each listed share (a leading decimal number in the C locale, none giving 0)
// of width for every column but the last, never below 50; the column after
// the last share takes the rest (at least 50) and later columns keep their
// current widths.
QList<int> ComputeColumnWidths(int width, const QList<int>& current, const QString& shares);
// The stored text of the widths: "0.25f;" (share of clientWidth, two decimals,
// C locale) for every column but the last; "" when clientWidth is 20 or less.
QString FormatColumnWidths(const QList<int>& widths, int clientWidth);
// The share text of even columns: "%ff;" of 1 / count, count times.
QString EvenColumnShares(int count);

// A birthday from its parts: "1990년 5월 3일" in Korean (each suffix only
// after a part), else "5-1990-3" (each "-" only after a part); a lunar date
// (solar 0) that is not empty gets "(-) " in front.
QString FormatYearMonthDayText(const QString& year, const QString& month, const QString& day, int solar,
                               WORD languageId);
