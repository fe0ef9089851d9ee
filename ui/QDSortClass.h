#pragma once
// Sorting of a record list. The sort kind picks the key: 1 the rows' display
// texts, 2 their records' date texts (GetTitle), 3 and others none (every
// pair compares equal, so the order stays). The sort is stable and leaves
// every item's Index equal to its new row.
#include "platform/WinTypes.h"

class CCommonListCtrl;
class CItemData;

class CQDSortClass
{
public:
    static constexpr int kSortByText = 1;
    static constexpr int kSortByDate = 2;
    static constexpr int kSortNone = 3;

    // lParamSort: kind in the low word, descending flag in the high word.
    // Negative: first before second. Either item null: 0.
    static int Compare(const CItemData* first, const CItemData* second, LPARAM lParamSort);
    static void SortList(CCommonListCtrl* list, int kind, BOOL descending);
};
