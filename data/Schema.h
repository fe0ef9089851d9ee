#pragma once
// The tables of the two data files, with their columns in physical order
// (rows are inserted positionally, so the order is part of the file format)
// and a Jet type word per column, which CreateTable translates:
//   text(n), memo -> TEXT COLLATE NOCASE, int, byte -> INTEGER,
//   datetime -> REAL (OLE date), longbinary -> BLOB.
//
// The general-data file "KVEData.vdb" holds every table but PlogFile, and
// UserInfo; the file-data file "KVEFile.vdb" holds PlogFile. Every table
// gets a non-unique index on GUIDKey (UserInfo on VariableName); PlogFile
// also one on (PlogGUID, IsDelete, GUIDKey), which answers the journal
// pane's attachment counts without reading the table, Plog one on
// CreateTime, for the reads of a few days' entries, and Schedule and
// Primarytask ones for their date-range reads (see kIndexes).
#include <QString>
#include <QStringList>

#include <span>

#include "platform/WinTypes.h"

class CQDDatabase;

// The schema version that a file made from this table list is at.
constexpr int kCurrentDatabaseVersion = 107;

enum SchemaFile { SchemaGeneralFile = 0, SchemaFileDataFile = 1 };

struct SchemaColumn
{
    const char* name;
    const char* type; // Jet type word
};

struct SchemaTable
{
    const char* name;
    int dataType; // 0 for UserInfo
    SchemaFile file;
    std::span<const SchemaColumn> columns;

    QStringList ColumnNames() const;
    QStringList ColumnTypes() const;
};

// Every table, general-data file first, in a fixed order.
std::span<const SchemaTable> GetSchemaTables();
// An appointment's span in days, as indexed (IX_Schedule_Span) and as the
// range reads ask for its maximum: the statement must use this text for the
// index to answer. An end that is no number counts as endless.
inline constexpr const char* kScheduleSpanExpression =
    "(Case When typeof(EndTime) In ('integer', 'real', 'null') Then EndTime - StartTime Else 1e9 End)";

// The table of that name (any case); null when there is none.
const SchemaTable* FindSchemaTable(const QString& name);

// Creates one table and its indexes on an open connection.
BOOL CreateSchemaTable(CQDDatabase& db, const SchemaTable& table);
// Adds the indexes of the file's tables that a file made before them lacks
// (an older build's, a restored one); tables it does not hold are left
// alone. FALSE when one could not be added (a read-only file, say): the
// reads then scan as before.
BOOL EnsureSchemaIndexes(CQDDatabase& db, SchemaFile file);
// Creates every table of one file.
BOOL CreateSchemaTables(CQDDatabase& db, SchemaFile file);

// The rows of a blank general-data file: the UserInfo values of a file at
// the current version and the built-in groups ("기타" for journal entries,
// "기타", "친구" and "가족" for contacts).
BOOL InsertTemplateRows(CQDDatabase& db);

// Key of the built-in group "기타" (journal and contact groups share it).
extern const char* const kDefaultGroupKey;

// Writes a new blank data file at path: its tables and, for the general
// file, its rows. The path must not exist yet. TRUE on success; on failure
// nothing is left at path.
BOOL WriteTemplateFile(const QString& path, SchemaFile file);
