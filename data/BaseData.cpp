/*
 * Stores the kind code and sets both time stamps to the record default date.
 */
#include "data/BaseData.h"

CBaseData::CBaseData(int dataType)
    : DataType(dataType), CreateTime(RecordDefaultDate()), ModifyTime(RecordDefaultDate())
{
}
