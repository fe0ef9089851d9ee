#include "data/Mask.h"

CMask::CMask() : CMask(DT_MASK)
{
}

// Unlike every other record date, the covered days start at the date type's
// zero, 1899-12-30.
CMask::CMask(int dataType)
    : CBaseData(dataType == DT_MASK_TASK || dataType == DT_MASK_SCHEDULE ? dataType : DT_MASK),
      StartDay(0.0),
      EndDay(0.0)
{
}
