#pragma once
// An exception to one occurrence of a repeating task or appointment: the
// occurrence is removed, or replaced by the record named in ChildFK.
#include "data/BaseData.h"

class CMask : public CBaseData
{
public:
    CMask();
    // A mask record of one of the three mask kinds (5130 any exception,
    // 5131 those of primary tasks, 5132 those of appointments); any other
    // code gives 5130.
    explicit CMask(int dataType);
    CMask(const CMask& other) = default;
    CMask& operator=(const CMask& other) = default;
    ~CMask() override = default;

    // No text fields.
    QString* GetString(int) override { return nullptr; }
    int GetStringCount() const override { return 0; }

    // Kind of the repeating record (MaskRecordType), stored in the Mask
    // table's DataType column.
    int RecordType = 0;
    QString RepeatFK;  // key of the repeating record
    QString ChildFK;   // key of the replacing record, empty when only removed
    COleDateTime StartDay;  // first day covered
    COleDateTime EndDay;    // last day covered
    int sync = 0;
};
