#pragma once
// The boundary between the planner and the print library libQDPrint.so:
// the five exports (C linkage, resolved by name) and the two data callbacks
// the planner registers. Both sides include this header unchanged.
//
// Exports: "Print" and "Preview" (parent window), "InsertData" (no effect),
// "RegisterCallback" and "RegisterCallbackByType".
#include <QString>
#include <QStringList>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class QWidget;

extern "C" {
// Rows of one report: sets *columns and appends columns x rows cells.
// startDay and endDay are day numbers; all = the whole period was chosen;
// group = the record group of a daily-record report.
typedef int (*PrintDataCallbackFunc)(int type, long startDay, long endDay, int* columns, QStringList* cells,
                                     BOOL all, QString* group);
// The document's records of one kind in [start, end]: *list receives the
// document's shared record list (owned by the document). 0, or -1 on failure.
typedef int (*PrintDataByTypeCallbackFunc)(int type, void** list, COleDateTime start, COleDateTime end);

typedef int (*QDPrintPrintFunc)(QWidget* parent);
typedef int (*QDPrintPreviewFunc)(QWidget* parent);
typedef int (*QDPrintInsertDataFunc)();
typedef int (*QDPrintRegisterCallbackFunc)(PrintDataCallbackFunc callback);
typedef int (*QDPrintRegisterCallbackByTypeFunc)(PrintDataByTypeCallbackFunc callback);
}
