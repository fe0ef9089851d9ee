#pragma once
// Checked copies of a data file: the backup copies and the compaction.
//
// A copy is never made by copying the file's bytes. It is written through
// SQLite from an open connection into a temporary file created
// exclusively (0600) in the target's folder: compacted with VACUUM INTO
// (the source is then checked with "PRAGMA quick_check" before, since the
// rebuilt copy need not show the source's damage), or page for page with
// SQLite's backup interface (the copy holds the source's pages, so its
// check is the source's). The copy is checked after (the close's backup,
// which checks the source fully and copies it in the same read, compares
// the copy's pages with it instead), and only a copy that passed is synced
// and renamed onto the target. So a damaged file never
// replaces a good copy: on any failure the target stays exactly as it was
// and the temporary file is removed. A target that is a symbolic link is
// replaced where the link leads (the link stays). The copy gets the owner,
// group and mode of the file it copies, as far as this user may set them.
#include <QString>

struct sqlite3;
class COleDateTime;
class CQDDatabase;

enum class CopyKind {
    // Rebuilt from the rows, without free pages: the compaction.
    Compacted,
    // The source's pages as they are: backup copies, which need no
    // compacting and are made at every close.
    Pages,
};

enum class CopyResult {
    Written,
    // The source failed the check (or a statement on it reported damage).
    SourceDamaged,
    // Anything else: the copy could not be written or put in place.
    Failed,
};

// "PRAGMA quick_check" on a connection: SQLITE_OK when the answer is
// "ok", SQLITE_CORRUPT for any other answer, or the code of the failed
// statement (SQLITE_BUSY for a locked file, SQLITE_NOTADB, ...).
enum QuickCheckMode { QuickCheckRead, QuickCheckMapped };
int QuickCheckDatabase(sqlite3* db, QuickCheckMode mode = QuickCheckRead);
// True for the codes that mean a damaged file.
bool IsDamageCode(int code);

// What a full check of the file found: "PRAGMA integrity_check", which,
// unlike the quick check, compares every index with its table. Two writers
// that did not see each other's locks leave exactly that kind of damage (an
// index that misses rows, or counts rows its table lost), which the quick
// check passes and a page copy carries on into the backup.
enum class IndexCheck {
    Sound,
    // Indexes disagreed with their tables and were rebuilt from them; the
    // file is sound now. A table may have lost rows its index still
    // counted: the last backup may hold them.
    Mended,
    // Damage a rebuild of the indexes does not mend (a table's own pages,
    // a rebuild that failed, a check that still fails after it).
    Damaged,
    // The check could not be made (another connection's lock, ...).
    Failed,
};

// What the close's backup of a data file did.
struct DataFileBackup {
    IndexCheck check = IndexCheck::Failed;
    // Damaged: what the check or the rebuild said, the same words for the
    // same damage from close to close (numbers of rows and pages left out).
    QString damage;
    // Where the previous backup was kept under its dated name, or empty.
    QString keptAs;
    // Whether a new backup is in place.
    bool written = false;
    // The copy was to be made and could not be (the file not opened, the
    // copy not written or not put in place): the previous backup stays the
    // newest.
    bool failed = false;
    // How long the full check took.
    double checkMs = 0;
};

// The close's backup of the data file at sourcePath into targetPath: the
// full check first (indexes that disagree with their tables rebuilt where
// that mends them), then a page copy made in the same read of the file, so
// that the copy holds exactly the pages the check passed and needs no
// second check. A damaged file is not copied: the backup stays as it was.
// The previous backup is kept under the dated name (LinkAsideDated) before
// it is replaced when it holds records and keepRecords is set (a run that
// began without records) or indexes had to be rebuilt (the tables may have
// lost rows the backup still holds). Reads every page of the file: made
// where nobody waits for it, on any thread. Rebuilt indexes, damage and
// failures are logged under logFunction with the file.
DataFileBackup BackUpDataFile(const QString& sourcePath, const QString& targetPath, bool keepRecords,
                              const COleDateTime& now, const char* logFunction);

// The copy of the file open in source, written to tempPath (which must not
// exist) and renamed to targetPath: over an older file when replace, else
// only when targetPath is free. Failures are logged under logFunction; a
// damaged source gives one Error line naming the file.
CopyResult WriteCheckedCopy(CQDDatabase& source, const QString& tempPath, const QString& targetPath, bool replace,
                            const char* logFunction, CopyKind kind = CopyKind::Compacted);
// The same for a file that is not open: it is opened for the copy only.
CopyResult WriteCheckedCopy(const QString& sourcePath, const QString& tempPath, const QString& targetPath,
                            bool replace, const char* logFunction, CopyKind kind = CopyKind::Compacted);

// A fresh temporary name beside targetPath: "<target name>.<random>.tmp".
QString CopyTempPath(const QString& targetPath);
// Removes, from a data folder, what an interrupted compaction or copy left
// there: "QDdata.tmp", the temporary files of backups and recovery, and
// their journals. Only plain files of these names are touched, and only
// while the data file dataPath is there: while it is missing such a copy
// may be the only one of its data.
void RemoveStaleCopies(const QString& folder, const QStringList& targetNames, const QString& dataPath);

// The file that path names, symbolic links followed to their end: copies
// replace that file, so a link (a synced folder, say) stays a link. The
// path itself when it is no link or its link leads nowhere.
QString ResolvedFilePath(const QString& path);
// Gives the file the planner made at copyPath (a backup, a dated copy, a
// data file recovered where none was) the owner of the file at
// originalPath where this user may give files away, and the group and mode
// of the data folder's one rule, never opening it to more than the file at
// originalPath (GiveCopyFileMode): on a folder two logins share through
// their group, both may open it where both may open the original.
// Both work on the plain file at copyPath itself, never through a link:
// false, with nothing changed, when copyPath is no longer the one plain
// file the planner made there.
bool TakeOwnerAndMode(const QString& originalPath, const QString& copyPath);
// Gives the file at copyPath the owner, group and permission bits of the
// file at originalPath, as far as this user may set them (the mode at
// least): a file put in another's place keeps who may open it.
bool KeepOwnerAndMode(const QString& originalPath, const QString& copyPath);
// A second name for the file at path in its own folder, made of the month,
// day, hour and minute of now as plain numbers and "KVEBack.bvdb"
// ("13147KVEBack.bvdb" on 3 January at 14:07), "(n)" added before the
// extension while that is taken. The file keeps its name too. The new
// path, or empty when no name could be made.
QString LinkAsideDated(const QString& path, const COleDateTime& now);
// True when the general-data file open on db holds a record of the user's:
// a row in any table the blank file has none in (the settings and the
// built-in groups do not count).
bool HoldsRecords(sqlite3* db);
// The same for the file at path, opened read-only for the question. Only a
// missing or empty file, what is no file, a database without tables and a planner file
// without records answer false: a file this user cannot read, a damaged one
// and another program's database count as holding records.
bool HoldsRecords(const QString& path);

// Puts a copy of the blank data file blankPath at path (with the data
// folder's mode, GiveFolderFileMode) when nothing is there: a first start. Anything at path (also a
// link that leads nowhere) is left alone; so is a missing path while
// backupPath (when given) exists, since the open recovers the data from
// the backup. TRUE when a blank file was placed. Failures are logged under
// logFunction.
bool PlaceBlankDataFile(const QString& blankPath, const QString& path, const QString& backupPath,
                        const char* logFunction);
