/*
 * Helpers shared by the planning views, each a free function over a list control or the user
 * prompt, keeping no state of its own. Ask and Tell go through CUserPrompt::Current(), so an
 * installed prompt sees every question and notice. TakeDocumentList moves a document's records
 * into rows, and the rest select rows, find them, place buttons and filter keys.
 */
#include "views/planning/PlanningViewKit.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

#include "data/BaseData.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "platform/UserPrompt.h"
#include "ui/CommonListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"

namespace planningviews {

int Ask(int id, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutYesNo, parent);
}

void Tell(int id, QObject* parent)
{
    CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk, parent);
}

bool TakeDocumentList(CTrellaneDoc& doc, int dataType, CCommonListCtrl* list)
{
    CRecordPtrList* records = nullptr;
    // ok needs both a result other than -1 and a list; records that came back are still moved into
    // rows when the result was -1.
    const bool ok = doc.GetDataList(dataType, records) != -1 && records;
    if (records) {
        for (CBaseData* record : *records) {
            const QString* text = record->GetString(0);
            list->AddRow(new CItemData(text ? *text : QString(), record, TRUE));
        }
        records->RemoveAll(FALSE);
    }
    return ok;
}

std::vector<CItemData*> SelectedItems(const CCommonListCtrl* list)
{
    std::vector<CItemData*> items;
    for (int row : list->GetSelectedRows())
        if (CItemData* item = list->GetItemData(row))
            items.push_back(item);
    return items;
}

int FindRowByKey(const CCommonListCtrl* list, const QString& key)
{
    // An empty key matches nothing, including records whose own key is empty.
    if (key.isEmpty())
        return -1;
    for (int row = 0; row < list->GetRowCount(); ++row) {
        const CItemData* item = list->GetItemData(row);
        if (item && item->Record && item->Record->GetGUIDKey() == key)
            return row;
    }
    return -1;
}

void ConnectRowSelected(CCommonListCtrl* list, QObject* context, std::function<void(int)> shown)
{
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                     [shown](const QItemSelection& selected, const QItemSelection&) {
                         // Deselections also fire this signal, with an empty selected set, and are
                         // ignored; when several indexes are newly selected, only the first one's
                         // row is reported.
                         if (!selected.indexes().isEmpty())
                             shown(selected.indexes().front().row());
                     });
}

void PlaceButtonRow(CImageRgnButton* const buttons[4], int right, int top)
{
    // Walks from index 3 leftwards: with right 500, button 3 spans 480 to 500, button 2 spans 440
    // to 460 and button 0 spans 360 to 380.
    for (int i = 3; i >= 0; --i) {
        buttons[i]->setGeometry(QRect(right - 20, top, 20, 20));
        right -= 40;
    }
}

bool FilterListKey(QKeyEvent* key, CCommonListCtrl* list)
{
    // With Ctrl held, only Ctrl+A is taken; Ctrl with Escape or Enter returns false here.
    if (key->modifiers() & Qt::ControlModifier) {
        if (key->key() != Qt::Key_A)
            return false;
        for (int row = 0; row < list->GetRowCount(); ++row)
            list->SelectRow(row, row > 0);
        return true;
    }
    return key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace planningviews
