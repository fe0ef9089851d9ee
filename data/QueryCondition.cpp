/*
 * Works out which rows one page of a paged read covers, clears a condition's per-read fields, and
 * makes a search text's backslashes, percents and underscores literal by putting a backslash
 * before each.
 */
#include "data/QueryCondition.h"

#include "data/SpecialChars.h"

// Page 2, size 10, offset 3: rows 17 capped to 10, first 7, returns 17. Page 1, offset 3: rows 7,
// first -3 raised to 0, returns 7.
int CQueryCondition::GetPageRange(int& first, int& rows) const
{
    const int p = page;
    const int s = pageSize;
    const int o = pageOffset;
    rows = s * p - o;
    if (s <= rows)
        rows = s;
    if (rows < 1)
        rows = s;
    first = (p - 1) * s - o;
    if (first < 0 && first + s > 0)
        first = 0;
    return first + rows;
}

void CQueryCondition::ClearForNextRead()
{
    rangeStart = COleDateTime(0.0);
    rangeEnd = COleDateTime(0.0);
    searchMode = 0;
    searchText.clear();
    page = 0;
    pageSize = 0;
    pageOffset = 0;
    googleSync = 0;
    groupFilter.clear();
}

QString CQueryCondition::EscapeSearchText(const QString& text)
{
    // Tokens first: they hold a "%", which must then match literally.
    QString escaped = ConvertSpecialChars(text, 0);
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return escaped;
}
