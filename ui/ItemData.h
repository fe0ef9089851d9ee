#pragma once
// The payload of one record-list row: the row's text and, usually, the record
// it shows. A row that took its record over (OwnsRecord) deletes it with
// itself.
#include <QString>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;

class CItemData
{
public:
    CItemData() = default;
    CItemData(const QString& text, CBaseData* record, BOOL ownsRecord = FALSE);
    virtual ~CItemData();
    CItemData(const CItemData&) = delete;
    CItemData& operator=(const CItemData&) = delete;

    BOOL IsInserted() const { return Inserted; }
    void SetInserted(BOOL inserted) { Inserted = inserted; }

    // The record's text field 0, or "" without a record.
    QString GetDataText() const;
    // Text with every CR LF replaced by one blank.
    QString GetDisplayText() const;
    // The record's DataType, or -1.
    int GetDataType() const;
    // The record's date as FormatDate writes it, chosen by kind: a task's
    // TaskDate, an appointment's StartTime, a weekly sheet's StartDate, the
    // CreateTime of daily records, main tasks, goals and missions; "" for
    // other kinds and without a record.
    QString GetTitle() const;
    // The date behind GetTitle; invalid where GetTitle is "".
    COleDateTime GetDate() const;

    int Index = -1;       // row in the list (kept equal to it by the list)
    int SubIndex = -1;    // column, 0 once inserted
    QString Text;         // the row's text as stored
    BOOL OwnsRecord = FALSE;
    CBaseData* Record = nullptr;
    int Flag = 0;         // free for the owner
    BOOL Inserted = FALSE;
    BOOL Attached = FALSE; // the record has attached files (a clip is drawn)
};
