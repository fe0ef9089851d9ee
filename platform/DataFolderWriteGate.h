#pragma once
// The one gate every writer of this process into its data folder passes:
// the settings file (KVE.ini), attachment files, a restore, an export or a
// mobile exchange file, the log. The data files themselves are guarded by
// the SQLite file layer, which asks the claim before each write.
//
// While the claim is this process's own, a write into a folder it holds is
// let through once the claim is confirmed (a claim not renewed lately is
// looked at first, so a rare write finds a loss before it writes rather
// than after). Once the claim is lost it stays lost, and from then on no
// folder that holds a planner's claim record is written: the folders this
// planner held now hold the record of the planner that took them over (or
// this one's, left where the loss was found in another folder), and
// whatever this process writes there lands in the other planner's data,
// settings or log. The process is closing then; a refused write is simply
// not done, and its failure is not told: the claim's own message says that
// nothing more is written.
#include <QString>

class CDataFolderWriteGate
{
public:
    // Whether this process may make, change or remove the file or folder at
    // path now. Asked once before a write of anything but the data files
    // (a setting, an attachment, a restore, an export): it may read the
    // claim's records.
    static bool MayWrite(const QString& path);
    // MayWrite for a log line into the folder at path: never reads the
    // claim's records nor waits for the claim (a line may be logged from
    // any thread, the claim's own among them). Costs nothing before a loss.
    static bool MayLogInto(const QString& folder);
    // Whether the gate is shut for good (the claim was lost): a write that
    // failed then is not told on its own.
    static bool Shut();
};
