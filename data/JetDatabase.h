#pragma once
// Reads the Windows editions' Jet (Access) files through libmdb, read-only.
// Jet 4 files keep their database password in the header and do not
// encipher their pages, so they are read without it. libmdb cannot be
// trusted with a damaged file, so each read runs in a child process with a
// time and memory limit (see platform/Isolation.h); what it reads goes
// row after row into a private file, which the tables are read from.
//
// Values: text and memo as UTF-8 (Jet 4 text as UTF-16, characters outside
// the Basic Multilingual Plane included; Jet 3 text in the file's code
// page, Korean Windows' CP949 when the file names none), date/time as the
// OLE date number exactly as stored, integer, byte, boolean (0/1), currency
// and single/double as numbers, replication ids as text, long binaries in
// full. NULL comes from the row's null mask, so an empty text or binary
// stays empty. Columns of a type the reader does not know (and calculated
// columns, which no reader here gives right) read as NULL and say so in
// their kind.
//
// The file is read whole when it is opened: a table that cannot be read,
// a long value that points past the end of the file or reads shorter than
// its stored length, refuses the whole file. A Jet 4 text whose stored
// bytes hold the FF FE that begins a compressed text at a character's start
// past their own (a sound U+FEFF or "\u00FF\u00FE", or a moved column
// offset: the bytes cannot tell) is read as stored and named in a Warning
// line, with the row's other variable-length values, which a moved offset
// changes with it.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <deque>
#include <memory>

#include "data/RowSource.h"

class CJetDatabase final : public CRowSource
{
public:
    CJetDatabase() = default;
    ~CJetDatabase() override;
    CJetDatabase(const CJetDatabase&) = delete;
    CJetDatabase& operator=(const CJetDatabase&) = delete;

    // Reads the file's catalogue and every table at once (read-only). False
    // with GetFault() set when the file is no Jet file libmdb can read or
    // any of its tables cannot be read.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_open; }
    // "JET3", "JET4", "ACE12", ... ("" when closed).
    QString GetVersionText() const;

    QStringList GetTableNames() override;
    CQDRecordsetPtr ReadTable(const QString& name) override;
    QString GetError() const override { return m_fault.detail; }
    QList<ForeignColumnKind> GetColumnKinds(const QString& name) override;
    ForeignFault GetFault() const override { return m_fault; }
    QStringList GetColumnNames(const QString& name) override;
    bool ForEachRow(const QString& name, const RowVisitor& visit) override;
    qint64 GetMarkedTexts(const QString& name) const override;
    QSet<quint64> GetTextsReadBothWays(const QString& name) const override;

    // "Standard Jet DB" or "Standard ACE DB" at byte 4 of the file.
    static bool HasJetSignature(const QString& path);
    // How long one read may take before the file counts as damaged; 0
    // restores the default (a minute and a second per MiB of file).
    static void SetReadTimeout(int ms);
    // Reads in this process instead of a child: for the fuzz target, where
    // the fuzzer's own time and memory limits stand in for the child's.
    static void SetInProcess(bool inProcess);
    // The most a whole read may write (bytes); 0 restores the default.
    static void SetReadBudget(qint64 bytes);

private:
    struct Table
    {
        QStringList names;
        QList<ForeignColumnKind> kinds;
        qint64 offset = 0; // where its rows begin in the reader's file
        qint64 rows = 0;
        // Texts read as stored whose bytes hold the compressed-text marker
        // past their start (each named in a Warning line).
        qint64 markedTexts = 0;
        // Texts whose bytes read as a UTF-16 text beginning with U+FEFF too.
        QSet<quint64> readBothWays;
    };
    bool m_open = false;
    QString m_path;
    ForeignFault m_fault;
    QString m_version;
    QStringList m_tables;
    // Each table as the reader sent it, by lower-case name.
    QHash<QString, Table> m_blocks;
    // What the reader read, row after row.
    std::unique_ptr<QTemporaryFile> m_answer;
};
