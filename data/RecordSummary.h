#pragma once
// The few labelled lines shown when the pointer rests on a record that is
// drawn too small for its text (tool tips of lists, grids and calendar
// cells). Every view asks the document, which forwards here, so all of them
// show the same summary.
#include <QString>

class CBaseData;

// The longest text a summary keeps before it is cut and "..." appended
// (UTF-16 code units).
inline constexpr int kSummaryTextLimit = 500;

// Writes the summary of the record into text: tasks, appointments (also
// Google ones), daily records, weekly sheets, main tasks, missions and goals.
// For any other kind, and for a null record, text is left as it was.
void GetRecordSummaryText(CBaseData* record, QString& text);
