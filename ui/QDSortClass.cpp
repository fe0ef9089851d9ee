/*
 * Orders list rows through a comparator that unpacks the sort kind and direction from one LPARAM,
 * as a list-control sort callback receives them. SortList packs that value and hands the
 * comparator to the list's SortRows.
 */
#include "ui/QDSortClass.h"

#include "ui/CommonListCtrl.h"
#include "ui/ItemData.h"

int CQDSortClass::Compare(const CItemData* first, const CItemData* second, LPARAM lParamSort)
{
    if (!first || !second)
        return 0;
    const int kind = LOWORD(quintptr(lParamSort));
    const bool descending = HIWORD(quintptr(lParamSort)) != 0;
    // Swapping the arguments reverses the order for every key: "a" against "b" is negative
    // ascending and positive descending.
    if (descending)
        std::swap(first, second);
    // Code-unit order, as a wide-string compare gives it.
    switch (kind) {
    case kSortByText:
        return QString::compare(first->GetDisplayText(), second->GetDisplayText(), Qt::CaseSensitive);
    case kSortByDate:
        return QString::compare(first->GetTitle(), second->GetTitle(), Qt::CaseSensitive);
    default:
        return 0;
    }
}

void CQDSortClass::SortList(CCommonListCtrl* list, int kind, BOOL descending)
{
    if (!list)
        return;
    // Kind 2 descending packs to 0x00010002.
    const LPARAM param = LPARAM(WORD(kind)) | (LPARAM(descending ? 1 : 0) << 16);
    list->SortRows([param](const CItemData* a, const CItemData* b) { return Compare(a, b, param); });
}
