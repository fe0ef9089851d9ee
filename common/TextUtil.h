#pragma once
// Small text helpers shared by the whole program: string-table texts, text
// for byte interfaces, rewrites for SQL literals and one-line display, and the
// record-kind to table-name map.
//
// The system code page is UTF-8 here, so "ANSI" text is UTF-8 bytes. The
// byte forms are returned as QByteArray, which owns its bytes and always
// ends in a zero byte, so callers free nothing.
#include <QByteArray>
#include <QString>

// Loads string-table entry id into text ("" for an id the table lacks).
void LoadResString(int id, QString& text);
// The string-table entry id, or "".
QString GetResString(int id);

// The text in the system code page; a null text gives a null array.
QByteArray WideToAnsi(const QString& text);
// The text in the system code page; never null (an empty text gives an
// empty, zero-terminated array).
QByteArray CStringToAnsi(const QString& text);

// Every "'" doubled, for a text placed between single quotes in SQL.
QString EscapeSqlQuotes(const QString& text);
// Every CR LF pair replaced by one blank.
QString ReplaceLineBreaks(const QString& text);
// Every tab replaced by four blanks.
QString ExpandTabs(const QString& text);
// Every half of a broken surrogate pair (a lone high or low surrogate)
// replaced by U+FFFD, which is what UTF-8 can carry in its place; the
// count replaced.
qsizetype ReplaceBrokenSurrogates(QString& text);

// The table that holds records of a DataType ("Mask" serves five of them);
// "" for a code that has no table.
QString GetTableName(int dataType);
