#pragma once
// The data files were once Jet databases, and the statements the program
// builds still use a few Jet forms. TranslateJetSql turns them into SQLite
// right before a statement is prepared:
//
//   "Select Top n ..."   -> "Select ... LIMIT n"  (LIMIT appended at the end)
//   "Delete * From ..."  -> "Delete From ..."
//   "Create Table ..."   -> the Jet type words become SQLite types:
//        text(n), text, memo   -> TEXT COLLATE NOCASE  (Jet compared text
//                                 without regard to case)
//        int, byte             -> INTEGER
//        datetime              -> REAL  (OLE date numbers)
//        longbinary            -> BLOB
//
// Only the statement's leading keyword position is looked at; anything else
// passes through unchanged. Leading blanks are kept.
#include <QString>

QString TranslateJetSql(const QString& sql);

// The SQLite column type that a Jet type word becomes in "Create Table";
// a word it does not know is returned as it is.
QString TranslateJetType(const QString& jetType);
