#pragma once
// A read-only source of whole tables from a data file that is not one of
// ours (a Windows edition's Jet file): the table list and every row of one
// table as a record set, columns by name, values typed as SQLite would
// hold them (text as UTF-8, dates as OLE date numbers, binaries in full).
//
// The conversion and the merges read foreign files only through this
// interface, so they can be fed from any source that gives the same rows.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "data/QDRecordset.h"

// What a column of a foreign file holds, as the file declares it.
enum class ForeignColumnKind : quint8 {
    Boolean,
    Byte,
    Integer, // 16 bits
    Long,    // 32 bits
    Currency,
    Single,
    Double,
    Date,
    Text,
    Memo,
    Binary,
    LongBinary,
    ReplicationId,
    Numeric,
    Unsupported, // a type the reader does not know: its values read as NULL
    Calculated,  // a calculated column: its values read as NULL
};

// Why a foreign file (or one table of it) cannot be brought across: the
// kind decides what the user is told, the names and the English detail
// go into the log.
struct ForeignFault
{
    enum Kind : quint8 {
        None,
        Damaged,
        CutShort,
        MissingTable,
        OtherColumnKind,
        ValueTooLong,
        UnknownVersion,
        DamagedLongValue, // a memo or long binary whose header or pages do not hold it
    };
    Kind kind = None;
    QString table;
    QString column;
    QString rowKey;
    QString detail; // English, for the log

    static ForeignFault Make(Kind kind, const QString& detail, const QString& table = QString(),
                             const QString& column = QString(), const QString& rowKey = QString())
    {
        return ForeignFault{kind, table, column, rowKey, detail};
    }
    // The detail with the table, column and row named, for the log.
    QString LogText() const;
};

// What a Warning about one cell of a row adds when the cell may hold bytes
// of its neighbours (a moved column offset changes the values on both sides
// of it): the row's other variable-length values by column, "" when none.
QString ForeignRowNeighbours(const QStringList& columns, const QString& column);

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
    // The kinds of the table's columns in the order ReadTable gives them;
    // empty when the source does not say (its values are then taken as they
    // come).
    virtual QList<ForeignColumnKind> GetColumnKinds(const QString& name);
    // The fault behind the last failure.
    virtual ForeignFault GetFault() const;
    // The table's column names (empty when it is missing).
    virtual QStringList GetColumnNames(const QString& name);
    // Hands every row of the table to visit in turn, holding one row at a
    // time where the source can (a long body goes into its new file without
    // the whole table beside it). False when the table is missing or cannot
    // be read (GetFault() says why) or when visit returned false.
    using RowVisitor = std::function<bool(const std::vector<CSqlValue>& row)>;
    virtual bool ForEachRow(const QString& name, const RowVisitor& visit);
    // How many texts of the table were read exactly as stored although
    // their bytes hold what a damaged file also shows (the source names
    // each in a Warning line); 0 where the source cannot tell.
    virtual qint64 GetMarkedTexts(const QString& name) const;
    // The texts of the table whose stored bytes are also those of a UTF-16
    // text that begins with U+FEFF, which the format marks as it marks a
    // compressed text: read as the compressed text, as Jet reads them, and
    // not judged by what that reading holds. By ReadBothWaysCell; empty
    // where the source cannot tell.
    virtual QSet<quint64> GetTextsReadBothWays(const QString& name) const;
    static quint64 ReadBothWaysCell(qint64 row, int column) { return quint64(row) << 16 | quint16(column); }
};

// Opens a Windows edition's data file for reading; null with fault set
// when it cannot be read.
using RowSourceOpener = std::function<std::unique_ptr<CRowSource>(const QString& path, ForeignFault& fault)>;

// Opens path through the registered opener (the Jet reader unless a test
// registered another).
std::unique_ptr<CRowSource> OpenRowSource(const QString& path, ForeignFault& fault);
// Replaces the opener; an empty one restores the Jet reader.
void SetRowSourceOpener(RowSourceOpener opener);
