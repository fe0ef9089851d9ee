#pragma once
// The forms of the planner's own columns in a Windows data file. Jet keeps
// no checksum, so a moved column offset or a changed byte that leaves every
// value readable changes cells without a sign in the file itself; what the
// planner knows of its columns shows much of it:
//
// - every row has a key;
// - a key (GUIDKey) or a reference to one is a GUID: 32 hexadecimal digits
//   with hyphens after the 8th, 12th, 16th and 20th (braces around it
//   allowed);
// - a text the card dialog takes from a one-line box holds no control
//   character but tab, CR and LF;
// - a number kept as text (postal codes and the birthday, which the dialog
//   and the imports store as typed) is not single-byte characters read two
//   to a character; latitude and longitude read as numbers in their range;
// - a state, priority, repetition or calendar kind lies in its range (or
//   at an edge of its column's type, which writers use on purpose and a
//   changed byte does not land on);
// - an attachment's FilePath ends with its FileName, or with the numbered
//   name the copy into the attachment folder gave it ("b(2).txt");
// - a reference names a row of the file that exists.
//
// Only what no sound file of the Windows edition holds is off its form: a
// value a person typed in the place of a number, NULL and "" are left
// alone, and so are keys of other forms (Google's ids, the labels of test
// writers).
#include <QString>

#include "data/RowSource.h"

// Checks every value of the source's tables that has a form here. Each
// value off its form, and each reference to no row, is named in a Warning
// line (table, column, row, the value as read, and the row's other
// variable-length values, which a moved offset changes with it) and
// counted in offForm. False with fault set when a row has no key, a key is
// off its form or a reference has a GUID's outline no GUID fills: every
// link to or from that row would break, so the file is refused.
bool CheckWindowsValueForms(CRowSource& source, const QString& path, qint64& offForm, ForeignFault& fault);
