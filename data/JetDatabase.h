#pragma once
// Reads the Windows editions' Jet (Access) files through libmdb, read-only.
// Jet 4 files keep their database password in the header and do not
// encipher their pages, so they are read without it. libmdb cannot be
// trusted with a damaged file, so each read runs in a child process with a
// time and memory limit (see platform/Isolation.h); what it reads comes
// back whole.
//
// Values: text and memo as UTF-8 (Jet 3 text in the file's code page,
// Korean Windows' CP949 when the file names none), date/time as the OLE
// date number exactly as stored, integer, byte, boolean (0/1), currency and
// single/double as numbers, replication ids as text, long binaries in full.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "data/RowSource.h"

class CJetDatabase final : public CRowSource
{
public:
    CJetDatabase() = default;
    ~CJetDatabase() override;
    CJetDatabase(const CJetDatabase&) = delete;
    CJetDatabase& operator=(const CJetDatabase&) = delete;

    // Reads the file's catalogue and every table at once (read-only). False
    // with GetError() set when the file is no Jet file libmdb can read; a
    // table that cannot be read fails ReadTable() with its reason.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_open; }
    // "JET3", "JET4", "ACE12", ... ("" when closed).
    QString GetVersionText() const;

    QStringList GetTableNames() override;
    CQDRecordsetPtr ReadTable(const QString& name) override;
    QString GetError() const override { return m_error; }

    // "Standard Jet DB" or "Standard ACE DB" at byte 4 of the file.
    static bool HasJetSignature(const QString& path);
    // How long one read may take before the file counts as damaged; 0
    // restores the default (a minute and a second per MiB of file). The
    // fuzz target shortens it.
    static void SetReadTimeout(int ms);

private:
    bool m_open = false;
    QString m_path;
    QString m_error;
    QString m_version;
    QStringList m_tables;
    // Each table's rows as the reader sent them, by lower-case name.
    QHash<QString, QByteArray> m_blocks;
};
