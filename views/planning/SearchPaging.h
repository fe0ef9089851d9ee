#pragma once
// Paging of the search and address panes, which show groups of ten pages on
// their pager strips and page with the arrow keys.

// The first page of the group of ten that holds page.
inline int PagerGroupStart(int page)
{
    return page % 10 == 0 ? page - 9 : 10 * (page / 10) + 1;
}

// The page a paging key leads to: back (Left, PageUp) or on (Right,
// PageDown) one page, ten with Ctrl, wrapping from the first page to the
// last and from the last to the first. The caller clamps the result.
inline int PageKeyTarget(bool back, bool ctrl, int page, int pageCount)
{
    const int step = ctrl ? 10 : 1;
    if (back)
        return page == 1 ? pageCount : page - step;
    return page == pageCount ? 1 : page + step;
}

#include <functional>

class QKeyEvent;
class CUnitfySearchListCtrl;

// Selects one row of the list (clamped to its rows) and makes it current.
void SelectListRow(CUnitfySearchListCtrl* list, int row);

// The paging keys of a pane's list: Down on the last row goes to the next
// page (the first after the last) and selects row 0; Up on row 0 goes to the
// previous page (the last before the first) and selects the last row; Left,
// Right, PageUp and PageDown are swallowed when pressed and page when
// released (PageKeyTarget), keeping the row. goToPage shows a page. True
// when the key was taken.
bool HandlePagingKey(QKeyEvent* key, bool release, CUnitfySearchListCtrl* list, int page, int pageCount,
                     const std::function<void(int)>& goToPage);
