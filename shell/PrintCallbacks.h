#pragma once
// The cells of one record in a print report (see PrintExports.h).
#include <QStringList>

class CBaseData;

// Sets *columns and appends the record's cells: 5000 five, 5010 four, 5020
// and 5060 two. 1 when cells were added; 0 for other kinds or no list.
int AppendRecordCells(CBaseData* record, int* columns, QStringList* cells);
