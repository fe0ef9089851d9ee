#pragma once
// What the document is given besides its files: the services it calls out
// to. Every member may be left empty; the document then uses the
// process-wide one (CUserPrompt::Current(), CClock::Current(), the
// registered merge factory, the settings key on the registry store) and,
// without a main window, tells nobody that its record clipboard filled.
#include <QObject>
#include <QPointer>

#include "data/DocMerge.h"

class CClock;
class CDocRegistry;
class CUserPrompt;

class CDocContext
{
public:
    // The settings key for SetRegString and friends; not owned.
    CDocRegistry* registry = nullptr;
    // Every string-table message and the alarm notice; not owned.
    CUserPrompt* prompt = nullptr;
    // Receives UM_COPY_DATA_READY (sent) when the record clipboard fills.
    QPointer<QObject> mainWindow;
    // "Now" for every time stamp the document writes; not owned.
    CClock* clock = nullptr;
    // Makes the merge object of one call.
    DocMergeFactory mergeFactory;
    // The planner's own start: the open's whole-file check of the
    // general-data file runs beside the rest of the start instead of before
    // it, and is settled by SettleDataFileCheck (a write waits for it).
    bool checkBesideStart = false;
};
