#pragma once
// Checked copies of a data file: the backup copies and the compaction.
//
// A copy is never made by copying the file's bytes. It is written through
// SQLite from an open connection into a temporary file created
// exclusively (0600) in the target's folder: compacted with VACUUM INTO
// (the source is then checked with "PRAGMA quick_check" before, since the
// rebuilt copy need not show the source's damage), or page for page with
// SQLite's backup interface (the copy holds the source's pages, so its
// check is the source's). The copy is checked after, and only a copy that
// passed is synced and renamed onto the target. So a damaged file never
// replaces a good copy: on any failure the target stays exactly as it was
// and the temporary file is removed.
#include <QString>

struct sqlite3;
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
// their journals. Only plain files of these names are touched.
void RemoveStaleCopies(const QString& folder, const QStringList& targetNames);
