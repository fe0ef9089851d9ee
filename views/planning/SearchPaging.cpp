/*
 * Moves the pane's list selection and turns arrow and paging keys into page changes, calling back
 * into the pane through goToPage.
 */
#include "views/planning/SearchPaging.h"

#include <QKeyEvent>

#include "views/planning/UnitfySearchListCtrl.h"

void SelectListRow(CUnitfySearchListCtrl* list, int row)
{
    const int count = list->GetRowCount();
    if (count == 0)
        return;
    // Clamping lets a row kept from a longer page land on the last row of a shorter one.
    row = qBound(0, row, count - 1);
    list->clearSelection();
    list->setCurrentIndex(list->model()->index(row, 0));
    list->selectRow(row);
}

bool HandlePagingKey(QKeyEvent* key, bool release, CUnitfySearchListCtrl* list, int page, int pageCount,
                     const std::function<void(int)>& goToPage)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const int row = list->currentIndex().row();
    const int last = list->GetRowCount() - 1;
    switch (key->key()) {
    case Qt::Key_Down:
        // last < 0 stops an empty list from paging, since its current row of -1 would equal last.
        if (release || row != last || last < 0)
            return false;
        goToPage(page >= pageCount ? 1 : page + 1);
        SelectListRow(list, 0);
        return true;
    case Qt::Key_Up:
        if (release || row != 0)
            return false;
        goToPage(page <= 1 ? pageCount : page - 1);
        SelectListRow(list, list->GetRowCount() - 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
    case Qt::Key_Right:
    case Qt::Key_PageDown: {
        // Swallowing the press keeps the list from moving its own selection; the page changes on
        // release.
        if (!release)
            return true;
        const bool back = key->key() == Qt::Key_Left || key->key() == Qt::Key_PageUp;
        goToPage(PageKeyTarget(back, ctrl, page, pageCount));
        SelectListRow(list, row < 0 ? 0 : row);
        list->setFocus();
        return true;
    }
    default:
        return false;
    }
}
