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
// - whatever its form, a key or reference holds nothing a damaged byte
//   leaves in ASCII text (see IsDamagedKeyText);
// - a text the card dialog takes from a one-line box holds no control
//   character but tab, CR and LF;
// - no value took in the first byte of the next value's compressed-text
//   marker (it ends in 'ÿ' where the next begins with the marker's FE);
// - a number kept as text (postal codes and the birthday, which the dialog
//   and the imports store as typed, in any script) holds none of what its
//   digits read two bytes to a character, or bytes read out of step,
//   become; latitude and longitude read as numbers in their range;
// - a state, priority, repetition or calendar kind lies in its range (or
//   at an edge of its column's type, which writers use on purpose and a
//   changed byte does not land on);
// - an attachment's FilePath ends with its FileName, or with the numbered
//   name the copy into the attachment folder gave it ("b(2).txt");
// - a reference names a row of the file that exists (an attachment's
//   journal entry: of the other file of the pair); where the Windows
//   edition itself leaves references to rows it deleted (attachments and
//   calendars after its reset of all data, a changed occurrence's record),
//   one is named only where it differs from a key there in a few
//   characters, as a changed byte leaves it.
//
// Only what no sound file of the Windows edition holds is off its form: a
// value a person typed in the place of a number, NULL and "" are left
// alone, and so are keys of other forms (Google's ids, the labels of test
// writers).
#include <QHash>
#include <QSet>
#include <QString>

#include "data/RowSource.h"

// Whether a key's text holds what no key holds and a damaged byte leaves in
// ASCII: a control character, DEL or a Latin-1 character (one byte of a
// compressed text changed), a character whose two bytes are both printable
// ASCII (a compressed text read as UTF-16, as a damaged marker leaves it)
// or U+FFFD; or, in a key of printable ASCII, one character of another
// script whose low byte is such a character (one high byte of a key kept
// as UTF-16 changed). Every key the Windows editions write (GUIDs,
// Google's ids, "primary") is printable ASCII; a writer's own key in
// another script (Hangul, emoji) holds none of these.
bool IsDamagedKeyText(QStringView text);

// The keys of the planner's tables a check found, upper case, by lower-case
// table name.
using WindowsKeys = QHash<QString, QSet<QString>>;

// Checks every value of the source's tables that has a form here. Each
// value off its form, and each reference to no row, is named in a Warning
// line (table, column, row, the value as read, and the row's other
// variable-length values, which a moved offset changes with it) and
// counted in offForm. False with fault set when a row has no key, a key is
// off its form or a reference cannot be a key: every link to or from that
// row would break, so the file is refused. pairKeys, where given, carries
// the keys across the files of a pair: those of the file checked first
// answer the references of the next (an attachment's journal entry).
bool CheckWindowsValueForms(CRowSource& source, const QString& path, qint64& offForm, ForeignFault& fault,
                            WindowsKeys* pairKeys = nullptr);
