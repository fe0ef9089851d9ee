#pragma once
// Making a record of a given kind.
#include "data/BaseData.h"

// A new record of the class of dataType, assigned from source when one is
// given (the copy then carries the source's DataType, key, dates and
// IsDelete). Null for a code without a record class (5140, 5150, unknown
// codes) and for a source of another class. The caller owns the result.
CBaseData* CreateDataCopy(int dataType, const CBaseData* source = nullptr);
