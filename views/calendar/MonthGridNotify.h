#pragma once
// What the month grid tells its owner with UM_MONTHGRID_OPEN and
// UM_MONTHGRID_ITEMCLICK (lParam points at it; it lives on the grid's stack
// for the duration of the call).
#include "platform/WinTypes.h"

class CWMDateCtrl;
class CWVCellData;
class CWVCellDataItem;

struct MonthGridNotify
{
    int x = 0;                              // client point of the click
    int y = 0;
    int more = 0;                           // the click fell on the cell's "more" mark
    int itemId = 0;                         // the selected entry's id, 0 for none
    CWMDateCtrl* window = nullptr;          // the grid
    int controlId = 0;                      // 9000
    UINT message = 0;                       // the message this record came with
    CWVCellData* cell = nullptr;            // the grid's current cell
    CWVCellDataItem* item = nullptr;        // its selected entry, or null
};
