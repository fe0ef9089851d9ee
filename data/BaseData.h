#pragma once
// What every stored record carries: its kind, its key, its two time stamps
// and the soft-delete flag.
#include <QString>

#include "data/DataType.h"
#include "data/StringSet.h"
#include "platform/OleDateTime.h"

// 1900-01-01 00:00:00: the date of every record field until it is given one.
inline COleDateTime RecordDefaultDate()
{
    return COleDateTime(2.0);
}

class CBaseData : public CStringSet
{
public:
    ~CBaseData() override = default;

    int GetDataType() const { return DataType; }

    void SetGUIDKey(const QString& key) { GUIDKey = key; }
    QString GetGUIDKey() const { return GUIDKey; }

    void SetCreateTime(const COleDateTime& time) { CreateTime = time; }
    COleDateTime GetCreateTime() const { return CreateTime; }
    void SetModifyTime(const COleDateTime& time) { ModifyTime = time; }
    COleDateTime GetModifyTime() const { return ModifyTime; }

    // 1 = deleted. The row stays stored so that the deletion travels with
    // synchronisation; record lists and the document set it directly.
    int IsDelete = 0;

protected:
    // Only the classes of the record kinds are instantiated; each passes its
    // code. A copy keeps the source's code (a copy of a 5131 mask stays 5131).
    explicit CBaseData(int dataType);
    CBaseData(const CBaseData& other) = default;
    CBaseData& operator=(const CBaseData& other) = default;

    int DataType = 0;
    QString GUIDKey;
    COleDateTime CreateTime;
    COleDateTime ModifyTime;
};
