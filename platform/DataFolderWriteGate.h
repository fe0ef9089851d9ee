#pragma once
// The one gate every writer of this process into its data folder passes, at
// each step that changes the folder: SQLite's file layer before each write,
// truncation or removal of a data file or journal and at each write
// transaction's locks; the settings file (KVE.ini), attachment files, a
// restore, an export or a mobile exchange file, the log, the close's
// backup, and the last step of each write of many steps (a rename of a
// finished copy over its target, a removal). Writers ask nothing else: the
// gate asks the claim (DataFolderLock.h).
//
// Its callers, each right before its step: the SQLite file layer
// (data/QDDatabase.cpp: pages, truncation, journals, dead and super
// journals), the document (data/TrellaneDoc.cpp, data/TrellaneDocFiles.cpp:
// writes, the close's backup and compaction, attachments), the last step of
// a write of many through LastStepRefused (data/FileStore.h): the data
// file's move across file systems (shell/OstrivaneConfigDBLocation.cpp), a
// Windows file's SQLite copy put in its place and the conversion's rename
// (data/ForeignDataFile.cpp), the recovery from the backup
// (data/TrellaneDocOpen.cpp), the old version's backup set aside
// (data/TrellaneDocMigrate.cpp), a stale compaction copy's removal
// (data/CompackDatabase.cpp); the backup's copy (data/DataBackup.cpp), the
// attachment records (data/PlogFile.cpp), the settings file
// (common/OstrivaneConfig.cpp), the log (common/LogWriter.cpp), an
// enciphered exchange file put in place (common/QDCrypto.cpp), the restore,
// the export and the mobile exchange (exchange/MergeDBRestore.cpp,
// MergeDBExport.cpp, MergeDBSync.cpp, MobileSyncDlg.cpp), the data folder's
// path (platform/Paths.cpp) and the frame's reopen and close
// (shell/TrellaneFrame.cpp). Nothing else renames or removes in the data
// folder: the claim's own records (DataFolderLock.cpp) are its own.
//
// While the claim is this process's own, a write into a folder it holds is
// let through once the claim is confirmed, and none while a folder of it is
// out of reach (OutOfReach) (a claim not renewed lately is
// looked at first, so a rare write finds a loss before it writes rather
// than after). Once the claim is lost (Lost) it stays lost, and from then
// on no folder that holds a planner's claim record is written: the folders
// this planner held now hold the record of the planner that took them over
// (or this one's, left where the loss was found in another folder), and
// whatever this process writes there lands in the other planner's data,
// settings or log. The process is closing then; a refused write is simply
// not done, and its failure is not told: the claim's own message says that
// nothing more is written.
#include <QString>

class CDataFolderWriteGate
{
public:
    // Whether this process may make, change, rename or remove the file or
    // folder at path now. Asked before a write of anything but the pages of
    // the data files (a setting, an attachment, a restore, an export, a
    // backup's copy put in place, a removal): it may read the claim's
    // records.
    static bool MayWrite(const QString& path);
    // Whether this process may write, truncate or remove its data files and
    // their journals now: a look at the claim's records (what a stat
    // costs), read back whole where they changed or the last renewal is not
    // recent. Asked before each such step.
    static bool MayWriteDataFiles();
    // Whether the claim is still this process's own as its records, read
    // back whole now, say. Asked at the start and end of each write
    // transaction and before whatever rewrites or removes data files as a
    // whole (the close's backup and compaction, a dead journal's removal).
    static bool ConfirmDataFiles();
    // MayWrite for a log line into the folder at path: never reads the
    // claim's records nor waits for the claim (a line may be logged from
    // any thread, the claim's own among them). Costs nothing before a loss.
    static bool MayLogInto(const QString& folder);
    // Where this process keeps what it keeps in the folder named folder:
    // the folder itself, where the claim's folder is now when it was
    // renamed aside, or empty (it is gone, or not this process's data's
    // place: a library's copy of the claim holds nothing to say where that
    // is). Never reads the claim's records.
    static QString PlaceOf(const QString& folder);
    // Whether the claim was lost (another planner took it over, or a folder
    // of it is gone): the gate is shut for good, and a write that failed
    // then is not told on its own.
    static bool Lost();
    // The data folder (as claimed) that no path reaches for now, while the
    // claim is kept; empty while every folder is reached. Nothing is
    // written into it meanwhile; writing goes on by itself once it answers
    // with this planner's record (the claim's next look finds that). A
    // write that failed meanwhile is told by the planner's one notice.
    static QString OutOfReach();
    // Asked by a save before its dialog ends: whether its record may be
    // written now, the claim looked at afresh. Not while a data folder is
    // out of reach (the planner's notice of it is shown again) nor once the
    // claim is lost (its own message tells): the dialog stays, with what
    // was typed.
    static bool MaySave();
};
