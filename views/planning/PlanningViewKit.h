#pragma once
// What the goal, mission and main-task views share: their questions and
// notices, the loading of a record list into rows, the row of four command
// buttons under a list and the keys every list of these views takes.
#include <QRect>

#include <functional>
#include <vector>

#include "platform/WinTypes.h"

class CCommonListCtrl;
class CImageRgnButton;
class CItemData;
class CTrellaneDoc;
class QKeyEvent;
class QObject;
class QString;

namespace planningviews {

// A yes/no question (IDOK for yes) and a notice, by string id.
int Ask(int id, QObject* parent);
void Tell(int id, QObject* parent);

// Appends one row per stored record of the kind, each row taking its record
// over (text: field 0). The document's result list is emptied without
// deleting them. False when the read failed.
bool TakeDocumentList(CTrellaneDoc& doc, int dataType, CCommonListCtrl* list);

// The items of the selected rows, top to bottom. Deleting by item keeps a
// loop right while rows move up under it.
std::vector<CItemData*> SelectedItems(const CCommonListCtrl* list);

// The row whose record has the key, -1 when there is none. A record dialog
// runs on a copy, and the list may be loaded anew while it is open: the
// record is found again by its key when the dialog has saved.
int FindRowByKey(const CCommonListCtrl* list, const QString& key);

// Calls shown(row) whenever a row becomes selected.
void ConnectRowSelected(CCommonListCtrl* list, QObject* context, std::function<void(int)> shown);

// Places add, edit, delete and delete-all (20 x 20, a 40-pixel pitch) from
// right to left: delete-all's right edge at right, their tops at top.
void PlaceButtonRow(CImageRgnButton* const buttons[4], int right, int top);

// The keys of these views' lists: Ctrl+A selects every row; Escape and Enter
// are swallowed. True when the key was taken. Everything else (other Ctrl
// keys, system keys) is left to the frame's key routing.
bool FilterListKey(QKeyEvent* key, CCommonListCtrl* list);

} // namespace planningviews
