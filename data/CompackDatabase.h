#pragma once
// Rewrites a closed data file into a compact copy and puts the copy in its
// place. The copy is made beside the file as "QDdata.tmp" (a stale one is
// removed first) as a checked copy (data/DataBackup.h) renamed over the
// file in one step: the original is never deleted first, so a failure at
// any point, or a file that fails the check, leaves it as it was (and no
// temporary file).
// A file another connection writes, or holds any lock on, or that has a
// journal beside it, is left as it is (one Info line says why): replacing
// it would lose that connection's commit or separate the file from its
// journal.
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
};
