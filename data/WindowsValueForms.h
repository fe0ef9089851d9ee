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
// - a free text (every text of the planner's tables but a key or a
//   reference: contents, titles, memos, the card's fields, file names)
//   holds nothing no person types (see FreeTextDamage); its script, digits
//   and symbols tell nothing, as people type postal codes and birthdays in
//   any script ("なし", "〒100-0001", "n° 75008");
// - latitude and longitude read as numbers in their range;
// - a state, priority, repetition or calendar kind lies in its range (or
//   at an edge of its column's type, which writers use on purpose and a
//   changed byte does not land on);
// - an attachment's FilePath ends with its FileName, or with the numbered
//   name the copy into the attachment folder gave it ("b(2).txt");
// - a reference names a row of the file that exists (an attachment's
//   journal entry: of the other file of the pair), looked up whatever its
//   spelling (a GUID with or without braces and hyphens, Google's ids);
//   where the Windows edition itself leaves references to rows it deleted
//   (attachments and calendars after its reset of all data, links of the
//   weekly sheets its export left out, a changed occurrence's record, a
//   cancelled Google series), one is named only where it differs from a key
//   there in a few characters, as a changed byte leaves it, and the others
//   are told in one Info line per column.
//
// A changed byte that leaves a character a person could type ('1945'
// read '19Ç5') is beyond these checks, as in any text.
//
// Only what no sound file of the Windows edition holds is off its form:
// NULL and "" are left alone, and so are keys of other forms (Google's ids,
// the labels of test writers).
#include <QHash>
#include <QSet>
#include <QString>

#include "data/RowSource.h"

// Whether a key's text holds what no key holds and a damaged byte leaves in
// ASCII: whatever free text does not hold (see FreeTextDamage), a control
// character, a Latin-1 character (one byte of a compressed text changed)
// or a character whose two bytes are both printable ASCII (a compressed
// text read as UTF-16, as a damaged marker leaves it); or, in a key of
// printable ASCII, one character of another
// script whose low byte is such a character (one high byte of a key kept
// as UTF-16 changed). Every key the Windows editions write (GUIDs,
// Google's ids, "primary") is printable ASCII; a writer's own key in
// another script (Hangul, emoji) holds none of these.
bool IsDamagedKeyText(QStringView text);

// Why a free text holds what no person types and damage makes, "" when it
// holds none of it: a control character other than tab, CR and LF (DEL
// and the C1 controls too: a changed byte of a compressed text), half a
// surrogate pair (the reader keeps it as stored), a non-character (U+FFFE,
// U+FFFF...) or U+FFFD (bytes read out of step, or half a character where
// a writer cut a text). The one rule for every free-text column; at, where
// given, is set to where the first such character is.
QString FreeTextDamage(QStringView text, qsizetype* at = nullptr);

// Why a Jet 4 text is a compressed text read two bytes to a character, ""
// when it is not: every character two printable one-byte characters (ASCII
// or Latin-1, ASCII among them), where it was
// read through its marker FF FE (a zero byte right after the marker turns
// the one-byte characters into two-byte ones), or read as UTF-16 behind a
// first character that is that marker with one byte changed ("1949"
// stored FF 80 31 39 34 39 reads "\u80FF\u3931\u3934"). No writer keeps
// a text so: a text of two-byte characters only is not compressed, and a
// person's text in a script whose characters are such pairs ("\u4E2D\u672C")
// does not begin with half of the marker. readThroughMarker: its bytes
// began with FF FE and were read as a compressed text.
QString CompressedTextReadTwoToACharacter(QStringView text, bool readThroughMarker);

// Whether the bytes of a Jet 4 text that begin with FF FE are a UTF-16 text
// beginning with U+FEFF rather than the compressed text they read as too
// (the format marks both the same way): where the UTF-16 reading after the
// U+FEFF is text of one kind that no compressed text reads as (two or more
// characters, none of them two printable ASCII bytes, none unassigned or
// private, nothing free text does not hold), and the compressed reading is
// no text (what free text does not hold, a zero byte's switch, half a
// character) or the UTF-16 reading is all Hangul syllables (whose bytes
// read as one-byte characters give a text of every other character a
// Latin-1 symbol or capital, which nobody types). compressedWhole: the
// compressed reading ended on a whole character.
bool ReadsAsUtf16AfterByteOrderMark(QStringView compressedReading, bool compressedWhole, bool compressedSwitched,
                                    QStringView utf16Reading);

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
