#pragma once
// Checked copies of a data file: the backup copies and the compaction.
//
// A copy is never made by copying bytes. It is written with VACUUM INTO
// from an open connection into a temporary file created exclusively
// (0600) in the target's folder; the source is checked with
// "PRAGMA quick_check" before, the copy after, and only a copy that
// passed both is synced and renamed onto the target. So a damaged file
// never replaces a good copy: on any failure the target stays exactly as
// it was and the temporary file is removed.
#include <QString>

struct sqlite3;
class CQDDatabase;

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
                            const char* logFunction);
// The same for a file that is not open: it is opened for the copy only.
CopyResult WriteCheckedCopy(const QString& sourcePath, const QString& tempPath, const QString& targetPath,
                            bool replace, const char* logFunction);

// A fresh temporary name beside targetPath: "<target name>.<random>.tmp".
QString CopyTempPath(const QString& targetPath);
// Removes, from a data folder, what an interrupted compaction or copy left
// there: "QDdata.tmp", the temporary files of backups and recovery, and
// their journals. Only plain files of these names are touched.
void RemoveStaleCopies(const QString& folder, const QStringList& targetNames);
