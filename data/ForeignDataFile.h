#pragma once
// The Windows editions' data files (Jet) brought across into SQLite: a
// private copy for the merges and restores to read, and the one-time
// conversion of the Jet data files found in the data folder.
//
// Both read the file only through a row source (CRowSource) and never
// change it; everything they write goes into one SQLite transaction, so a
// failure leaves nothing half written. A refusal gives one Error line with
// the English detail (file, table, column, row) and a Korean reason for
// the user (the text inside message 19025).
#include <QString>

#include "data/RowSource.h"
#include "data/Schema.h"

// True for a file with the Jet or ACE signature at byte 4.
bool IsWindowsDataFile(const QString& path);
// True for a plain file that has neither the SQLite header nor the Jet or
// ACE signature (false for a missing or unreadable one).
bool IsUnknownDataFile(const QString& path);

// The Korean reason a user is told for a fault.
QString ForeignFaultMessage(const ForeignFault& fault);

// What a conversion brought across as read although a damaged file shows
// the same, each named in a Warning line: compressed texts read out of
// step (their marker changed, or taken in by the text before them), and
// values off their column's form or naming no
// row (see WindowsValueForms.h).
struct ForeignNotes
{
    qint64 markedTexts = 0;
    qint64 offForm = 0;
    bool Any() const { return markedTexts > 0 || offForm > 0; }
    ForeignNotes& operator+=(const ForeignNotes& other)
    {
        markedTexts += other.markedTexts;
        offForm += other.offForm;
        return *this;
    }
};

// Copies every table of the Windows data file at path, with all its
// columns and rows as read (columns of a kind that cannot be read are
// left out and logged), into a new SQLite file in the private temporary
// folder (the caller removes it). The path of the copy, or "" with reason
// set. notes, where given, has what was copied as read although a damaged
// file shows the same added.
QString StageWindowsDataFile(const QString& path, QString& reason, ForeignNotes* notes = nullptr);

// Replaces a private copy of a Windows data file (an extracted archive
// member) at path by its SQLite copy. False with reason set; the file at
// path is then as it was. notes as above.
bool ReplaceWithSqliteCopy(const QString& path, QString& reason, ForeignNotes* notes = nullptr);

// The lines a message about such values ends with: how many of each kind
// (a kind with none is left out), and the log that names each.
QString MarkedTextsDetail(qint64 markedTexts, qint64 offForm = 0);

enum class JetConversion {
    NotJet,    // SQLite files (or none, or another process converted them): nothing done
    Converted, // converted; each Jet original is kept as "<name>.jet"
    Failed,    // unreadable, damaged or not of the layout: nothing changed, reason says why
};

// Converts the Windows data files of the pair (the general-data file at
// dataPath and the file-data file at fileDataPath; either may be empty or
// an SQLite file, which is left alone) into SQLite files at the same paths:
// the tables of the layout with their rows as stored (keys, times and
// katakana tokens untouched), old-layout tables kept for the version check
// to convert, other tables and columns left out and named in the log.
// Every table of the layout the file's version has must be there, each
// column of the kind the layout gives it, and every long value whole; when
// either file is refused, neither is converted; so is a pair whose other
// file is neither a Jet nor an SQLite file.
//
// An attachment whose body the Windows program kept in a folder (a Windows
// path, no body in the row) is looked for by its file name in
// attachmentFolder, where the user copies that folder's files. Each copy
// is checked (quick_check, each table's row count equal to the Jet
// table's) before it is put in place in one step, the original kept as
// "<name>.jet" (never deleted). A file another process converted or
// changed meanwhile is left as it is now. One Info line per file with the
// counts; on failure one Error line naming the file, table, column and row.
// A text read as stored whose bytes hold what a damaged file also shows
// (a compressed text read out of step) is named in a Warning line,
// and so is a value off its column's form; a key off its form refuses the
// file. notes, where given, has those of the files put in place added.
JetConversion ConvertWindowsDataFiles(const QString& dataPath, const QString& fileDataPath, QString& reason,
                                      const QString& attachmentFolder = QString(), ForeignNotes* notes = nullptr);
