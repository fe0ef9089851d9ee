#pragma once
// Compacts a closed data file in place: SQLite's VACUUM on a connection that
// holds the file's exclusive lock throughout, atomic under the file's own
// journal. The file keeps its inode, so a symbolic link to it stays a link,
// its owner, group and mode stay as they are, and another program's idle
// connection still writes to it afterwards. A kill at any moment leaves
// the file as it was or compacted (the next open rolls the journal back).
// A stale "QDdata.tmp" of an older run beside the file is removed first.
// A file another connection writes, or holds any lock on, or that has a
// journal beside it, is left as it is (one Info line says why), and so is a
// damaged file: the compacted file could hide the damage from the next
// start's check, which recovers it from the backup.
// Failures are logged under "CCompackDatabase::CompackDatabase".
#include <QString>

#include "platform/WinTypes.h"

class CCompackDatabase
{
public:
    // The file must not be open in any connection. A path without "/" is
    // left alone. The password is accepted for the callers' signature;
    // SQLite files have none. TRUE when the file was compacted.
    static BOOL CompackDatabase(const QString& path, const QString& password);

    // The free share of its pages at which a data file is compacted when
    // the program ends: below it the rewrite of a large file costs far more
    // than the space it would give back.
    static constexpr double kCloseFreeShare = 0.10;
    // TRUE when the file's free pages (PRAGMA freelist_count) are at least
    // minShare of its pages (PRAGMA page_count), and at least one. FALSE
    // otherwise, with one Info line saying so; also FALSE when the counts
    // cannot be read. The file is only read.
    static BOOL IsWorthCompacting(const QString& path, double minShare);
};
