// The record clipboard: copies of records that views paste back as new
// records, apart from the system clipboard.
#include "data/TrellaneDoc.h"

#include "data/PrimaryTask.h"
#include "data/RecordFactory.h"
#include "data/Schedule.h"
#include "platform/Ids.h"
#include "platform/Message.h"

void CTrellaneDoc::ClearClipboardData()
{
    m_clipboard.RemoveAll(TRUE);
}

void CTrellaneDoc::AddClipboardData(const CBaseData* record, int keepKey, const COleDateTime& occurrence)
{
    if (!record)
        return;
    if (m_clipboard.IsEmpty() && m_mainWindow)
        SendMessage(m_mainWindow.data(), UM_COPY_DATA_READY, 0, 0);

    CBaseData* copy = ::CreateDataCopy(record->GetDataType(), record);
    if (!copy)
        return;
    if (keepKey) {
        // A copied occurrence of a series remembers which one it was.
        const int dataType = copy->GetDataType();
        if ((dataType == DT_PRIMARYTASK && static_cast<CPrimaryTask*>(copy)->Repeat != 0)
            || ((dataType == DT_SCHEDULE || dataType == DT_GOOGLESCHEDULE)
                && static_cast<CSchedule*>(copy)->Repeat != 0))
            copy->SetCreateTime(occurrence);
    } else {
        // Pasted under a new key.
        copy->SetGUIDKey(QString());
    }
    m_clipboard.AddTail(copy);
}
