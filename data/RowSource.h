#pragma once
// A read-only source of whole tables from a data file that is not one of
// ours (a Windows edition's Jet file): the table list and every row of one
// table as a record set, columns by name, values typed as SQLite would
// hold them (text as UTF-8, dates as OLE date numbers, binaries in full).
//
// The conversion and the merges read foreign files only through this
// interface, so they can be fed from any source that gives the same rows.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "data/QDRecordset.h"

class CRowSource
{
public:
    virtual ~CRowSource();

    // The user tables, in the file's catalogue order.
    virtual QStringList GetTableNames() = 0;
    // Every row of the table (any case of the name); null when the table is
    // missing or cannot be read, GetError() then says why.
    virtual CQDRecordsetPtr ReadTable(const QString& name) = 0;
    virtual QString GetError() const = 0;
};

// Opens a Windows edition's data file for reading; null with reason set
// when it cannot be read.
using RowSourceOpener = std::function<std::unique_ptr<CRowSource>(const QString& path, QString& reason)>;

// Opens path through the registered opener (the Jet reader unless a test
// registered another).
std::unique_ptr<CRowSource> OpenRowSource(const QString& path, QString& reason);
// Replaces the opener; an empty one restores the Jet reader.
void SetRowSourceOpener(RowSourceOpener opener);
