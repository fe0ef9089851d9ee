#pragma once
// The conditions of one read: the caller sets them on the document, the
// next read takes them and the document forgets them (the sort settings
// stay). Sync workers, which read through connections of their own, build
// one and hand it to the read directly, so they never touch the document's.
#include <QString>

#include "platform/OleDateTime.h"

class CQueryCondition
{
public:
    static constexpr int kSortKeyCount = 5;

    // Date range; used when both ends are non-zero, and only outside
    // search mode.
    COleDateTime rangeStart{0.0};
    COleDateTime rangeEnd{0.0};
    // Non-zero: a text search (the range is ignored) with paging.
    int searchMode = 0;
    // The search text in its pattern form (EscapeSearchText); it is bound
    // as '%' || text || '%' with ESCAPE '\'.
    QString searchText;
    // Sort key ids: 0 Status, 1 Priority, 2 Content (the address book reads
    // its own table of ids 0-3).
    int taskSort1 = 0;
    int taskSort2 = 1;
    // Per sort key id: the direction flag the reads interpret.
    int sortOrder[kSortKeyCount] = {0, 0, 0, 0, 0};
    // The address read: the first sort key is a card field index (0-20),
    // and each field index has its own direction flag.
    static constexpr int kAddressFieldCount = 21;
    int addressOrder[kAddressFieldCount] = {};
    // Paging of search reads: page from 1 (0 none), rows per page, and rows
    // subtracted from the page's window.
    int page = 0;
    int pageSize = 0;
    int pageOffset = 0;
    // Non-zero: a Google-appointment read returns the rows waiting to be sent.
    int googleSync = 0;
    // Group name (token form) that journal and address reads keep to; empty
    // or "전체" for every group.
    QString groupFilter;

    bool HasRange() const { return rangeStart.m_dt != 0.0 && rangeEnd.m_dt != 0.0; }
    // The window of a page: rows to skip (first) and rows to take (rows);
    // returns first + rows, the number of rows to ask the database for (none
    // asked when it is not positive).
    int GetPageRange(int& first, int& rows) const;
    // The direction flag of a sort key id (0 for an id outside the table).
    int SortOrder(int id) const { return id >= 0 && id < kSortKeyCount ? sortOrder[id] : 0; }
    // The direction flag of a card field index (0 outside 0-20).
    int AddressSortOrder(int field) const
    {
        return field >= 0 && field < kAddressFieldCount ? addressOrder[field] : 0;
    }

    // Forgets what holds for one read: range, search, paging, group filter
    // and the Google flag. The sort settings stay.
    void ClearForNextRead();

    // The pattern form of a search text: katakana become their stored
    // tokens, then "\", "%" and "_" are escaped with "\", so the text
    // matches literally inside a LIKE pattern.
    static QString EscapeSearchText(const QString& text);
};
