/*
 * Helpers for the daily-record lists: collecting a grid's selected cells, filling the document's
 * record clipboard from them, and building the records context menu with commands greyed by
 * selection and clipboard state.
 */
#include "views/calendar/PlogRecordCommands.h"

#include <QAction>
#include <QMenu>

#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "ui/DocServices.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/MenuTable.h"

QList<GXCell*> SelectedGridCells(const CGXSmartListCtrl* grid)
{
    QList<GXCell*> cells;
    // GetNextSelectedCell advances pos, and the loop ends once pos is null.
    for (GXPOSITION pos = grid->GetFirstSelectedCellPosition(); pos;)
        cells << grid->GetNextSelectedCell(pos);
    return cells;
}

void CopyCellsToRecordClipboard(const QList<GXCell*>& cells, bool cut)
{
    if (cells.isEmpty() || !theDoc)
        return;
    theDoc->ClearClipboardData();
    COleDateTime none;
    // Each clipboard entry is given this null date.
    none.SetStatus(COleDateTime::null);
    for (GXCell* cell : cells) {
        // Cells without an item are skipped; a cut passes 1 to AddClipboardData and a copy passes
        // 0.
        if (cell->GetItem())
            theDoc->AddClipboardData(cell->GetItem(), cut ? 1 : 0, none);
    }
}

QMenu* CreatePlogRecordMenu(QWidget* owner, bool hasSelection)
{
    QMenu* menu = CreateTableMenu(156, 7, owner);
    if (!menu)
        return nullptr;
    const auto grey = [menu](std::initializer_list<UINT> commands) {
        for (UINT command : commands)
            if (QAction* action = FindMenuCommand(menu, command))
                action->setEnabled(false);
    };
    if (hasSelection)
        grey({ID_PLOG_ADD});
    else
        grey({ID_PLOG_EDIT, ID_PLOG_DELETE, ID_PLOG_CUT, ID_PLOG_COPY, ID_PLOG_GOTO_DAY});
    IDocServices* services = IDocServices::Current();
    // Paste is greyed when the clipboard is empty and also when no document services are current.
    if (!services || services->IsRecordClipboardEmpty())
        grey({ID_PLOG_PASTE});
    return menu;
}
