#pragma once
// The entry dialogs the search view opens a found record in, one per
// DataType. A runner shows its dialog over the record and, on IDOK, calls
// store exactly once; what a dialog does after its record is stored (a daily
// record's attachments) runs only when store answered TRUE. Tests replace
// entries with scripted ones.
#include <functional>
#include <map>

#include "platform/WinTypes.h"

class CBaseData;
class QWidget;

using SearchStore = std::function<BOOL()>;
using SearchDialogRunner = std::function<int(QWidget* parent, CBaseData* record, const SearchStore& store)>;

class CSearchDialogTable
{
public:
    static CSearchDialogTable& Instance();

    // The runner of a DataType; one answering IDCANCEL for a kind without.
    SearchDialogRunner Get(int dataType) const;
    void Set(int dataType, SearchDialogRunner runner);
    // Back to the program's dialogs.
    void Reset();

private:
    CSearchDialogTable();
    std::map<int, SearchDialogRunner> m_runners;
};

// The weekly plan's entry.
int RunWeeklyPlanDialog(QWidget* parent, CBaseData* record, const SearchStore& store);
