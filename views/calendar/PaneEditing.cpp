/*
 * Shared editing steps of the schedule and task panes: storing a split repeating series in one
 * database transaction, enabling or disabling a set of menu commands, and finding a usable
 * writable calendar. The functions keep no state of their own between calls.
 */
#include "views/calendar/PaneEditing.h"

#include <QAction>
#include <QMenu>

#include "data/BaseData.h"
#include "data/QDCalender.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "ui/MenuTable.h"

bool StoreSeriesSplit(CTrellaneDoc& doc, CBaseData* series, CBaseData* ended, CBaseData* newRecord,
                      const COleDateTime& now)
{
    // Every write below runs inside this transaction.
    CQDTransaction transaction(doc.GetGeneralDatabase());
    bool ok = true;
    bool newStored = false;
    if (ended) {
        ended->SetModifyTime(now);
        ok = doc.UpdateData(ended) != -1;
    } else if (newRecord) {
        // newRecord is written with UpdateData under the series' key; newStored keeps the add
        // below from storing it a second time.
        newRecord->SetGUIDKey(series->GetGUIDKey());
        newRecord->SetModifyTime(now);
        ok = doc.UpdateData(newRecord) != -1;
        newStored = true;
    } else {
        ok = doc.RemoveData(series) != -1;
    }
    // Reached after ended was stored: the key is cleared, so NewData stores newRecord as a record
    // of its own with fresh create and modify times.
    if (ok && newRecord && !newStored) {
        newRecord->SetGUIDKey(QString());
        newRecord->SetCreateTime(now);
        newRecord->SetModifyTime(now);
        ok = doc.NewData(newRecord) != -1;
    }
    // Commit runs only when every write succeeded; after a failed write this returns false without
    // calling it.
    return ok && transaction.Commit();
}

void EnableMenuCommands(QMenu* menu, std::initializer_list<UINT> commands, bool enabled)
{
    for (UINT id : commands) {
        if (QAction* a = FindMenuCommand(menu, id))
            a->setEnabled(enabled);
    }
}

bool HasWritableGoogleCalendar(CTrellaneDoc* doc)
{
    if (!doc)
        return false;
    for (CBaseData* record : doc->GetCalendarList()) {
        const auto* calendar = dynamic_cast<const CQDCalender*>(record);
        if (calendar && calendar->used && calendar->IsWritable())
            return true;
    }
    return false;
}
