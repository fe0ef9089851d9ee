#pragma once
// Changes the schedule pane and the task pane make the same way.
#include <initializer_list>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;
class CTrellaneDoc;
class QMenu;

// Cuts a repeating series in two, in one transaction. ended, when given, is
// the series cut short and is stored in its place. Without it nothing of
// the series is left: newRecord takes the series' key or, without one, the
// series is removed (with its exception rows, so synchronisation carries
// the removal). A newRecord that did not take the key is added as a record
// of its own. False when a write or the commit failed.
bool StoreSeriesSplit(CTrellaneDoc& doc, CBaseData* series, CBaseData* ended, CBaseData* newRecord,
                      const COleDateTime& now);

// Whether a Google calendar in use takes new appointments (what decides
// whether "add a Google appointment" is offered).
bool HasWritableGoogleCalendar(CTrellaneDoc* doc);

// Enables or disables each of the commands the menu holds.
void EnableMenuCommands(QMenu* menu, std::initializer_list<UINT> commands, bool enabled);
