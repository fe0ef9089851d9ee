#pragma once
// The Windows editions' data files (Jet) brought across into SQLite: a
// private copy for the merges and restores to read, and the one-time
// conversion of a Jet data file found in the data folder.
//
// Both read the file only through a row source (CRowSource) and never
// change it; everything they write goes into one SQLite transaction, so a
// failure leaves nothing half written.
#include <QString>

#include "data/Schema.h"

// True for a file with the Jet or ACE signature at byte 4.
bool IsWindowsDataFile(const QString& path);

// Copies every table of the Windows data file at path, with all its columns
// and rows as read, into a new SQLite file in the private temporary folder
// (the caller removes it). The path of the copy, or "" with reason set.
QString StageWindowsDataFile(const QString& path, QString& reason);

// Replaces a private copy of a Windows data file (an extracted archive
// member) at path by its SQLite copy. False with reason set; the file at
// path is then as it was.
bool ReplaceWithSqliteCopy(const QString& path, QString& reason);

enum class JetConversion {
    NotJet,    // an SQLite file (or none): nothing done
    Converted, // converted; the Jet original is kept as "<name>.jet"
    Failed,    // unreadable or damaged: nothing changed, reason says why
};

// Converts the Windows data file at path (general data or file data) into
// an SQLite file at the same path: the tables of the layout with their rows
// as stored (keys, times and katakana tokens untouched), old-layout tables
// kept for the version check to convert, other tables and columns left
// out. An attachment whose body the Windows program kept in a folder (a
// Windows path, no body in the row) is looked for by its file name in
// attachmentFolder, where the user copies that folder's files. The copy is
// checked (quick_check, each table's row count equal to the Jet table's)
// before the original is moved aside as "<name>.jet" (never deleted) and
// the copy put in its place. One Info line with the counts; on failure one
// Error line naming the file and table.
JetConversion ConvertWindowsDataFile(const QString& path, SchemaFile file, QString& reason,
                                     const QString& attachmentFolder = QString());
