#pragma once
// What the two daily-record lists (view 8's pane and the day view's records
// pane) share: the records menu with its greying, and copying the selected
// cells into the document's record clipboard.
#include <QList>
#include <QPoint>

class CGXSmartListCtrl;
class GXCell;
class QMenu;
class QWidget;

// The selected cells of a grid, in order.
QList<GXCell*> SelectedGridCells(const CGXSmartListCtrl* grid);
// Empties the record clipboard and adds each selected record (cut keeps
// its key). Nothing without a selection or a document.
void CopyCellsToRecordClipboard(const QList<GXCell*>& cells, bool cut);
// Sub-menu 7 of menu 156 for owner, greyed for the selection and the
// clipboard; null when the table has no such menu. The caller shows it.
QMenu* CreatePlogRecordMenu(QWidget* owner, bool hasSelection);
