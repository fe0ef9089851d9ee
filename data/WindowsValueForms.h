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
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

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

// The characters of a compressed text read two bytes to a character, after
// a zero byte switched to them: where each such run begins in the text read,
// and how many characters it holds.
using CompressedTwoByteRuns = QList<std::pair<qsizetype, qsizetype>>;

// Why a Jet 4 text is a compressed text read out of step, two bytes to a
// character, "" when it is not: characters each of two bytes that read as
// the compressed form's one-byte characters (printable ASCII or Latin-1,
// tab, CR and LF), at least one of them two ASCII bytes:
// - in a compressed text (twoByteRuns given: its runs of two-byte
//   characters), a run of them, as a zero byte put into the text leaves
//   it ("1949" stored FF FE 31 00 34 39 reads "1\u3934"). A run of Hangul,
//   as the Windows edition stores a Korean text in this form, holds no
//   character of two ASCII bytes (a syllable's high byte is no ASCII);
// - in a text read as UTF-16 (twoByteRuns null), all but a first
//   character that is the marker FF FE with one byte changed ("1949" stored
//   FF 80 31 39 34 39 reads "\u80FF\u3931\u3934"). Where the changed byte
//   is printable ASCII or zero, the bytes are those of a UTF-16 text that
//   begins with 'ÿ' or with a character such as 寿 or 柿 (U+5BFF, U+67FF)
//   before Chinese characters or kana whose bytes are ASCII ("寿子",
//   "柿の木", "ÿ中"), and that text is what they are taken for.
QString CompressedTextReadTwoToACharacter(QStringView text, const CompressedTwoByteRuns* twoByteRuns);

// Whether the bytes of a Jet 4 text after its leading FF FE, read as UTF-16
// (utf16Reading), are text as well: the bytes of a UTF-16 text that begins
// with U+FEFF (pasted with its byte-order mark), which the format marks as
// it marks a compressed text. Jet reads such bytes as the compressed text,
// and so does the planner; this tells where what that reading holds (a
// control character, "\uFEFF회의" reads "\x8CÖXÇ") is no sign of damage:
// one or more characters free text holds, none unassigned or private, none
// of two printable ASCII bytes (which a compressed text of what people type
// reads as, read two bytes to a character).
bool ReadsAsUtf16AfterByteOrderMark(QStringView utf16Reading);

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
