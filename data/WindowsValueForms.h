#pragma once
// The forms of the planner's own columns in a Windows data file. Jet keeps
// no checksum, so a moved column offset or a changed byte that leaves every
// value readable changes cells without a sign in the file itself; what the
// planner knows of its columns shows much of it:
//
// - a key (GUIDKey) or a reference to one is a GUID: 36 characters with
//   hyphens after the 8th, 12th, 16th and 20th (braces around it allowed);
// - a number kept as text (postal codes, birth year, month and day,
//   latitude and longitude) reads as one, in its range;
// - a state, priority, repetition or calendar kind lies in its range (or
//   at an edge of its column's type, which writers use on purpose and a
//   changed byte does not land on);
// - an attachment's FilePath ends with its FileName;
// - a reference names a row of the file that exists.
//
// A value a person typed in place of such a form (words: it holds a space
// or a Hangul syllable, or letters where a number belongs) is left alone;
// so are NULL and "". A value a damaged file shows instead (the form's own
// characters in another shape, or single-byte characters read two to a
// character) is off its form.
#include <QString>

#include "data/RowSource.h"

// Checks every value of the source's tables that has a form here. Each
// value off its form, and each reference to no row, is named in a Warning
// line (table, column, row, the value as read, and the row's other
// variable-length values, which a moved offset changes with it) and
// counted in offForm. False with fault set when a key is off its form:
// every link to that row would break, so the file is refused.
bool CheckWindowsValueForms(CRowSource& source, const QString& path, qint64& offForm, ForeignFault& fault);
