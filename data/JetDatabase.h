#pragma once
// Reads the Windows editions' Jet (Access) files through libmdb, read-only.
// Jet 4 files keep their database password in the header and do not
// encipher their pages, so they are read without it.
//
// Values: text and memo as UTF-8 (Jet 3 text in the file's code page,
// Korean Windows' CP949 when the file names none), date/time as the OLE
// date number exactly as stored, integer, byte, boolean (0/1), currency and
// single/double as numbers, replication ids as text, long binaries in full.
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

    // Opens the file read-only and reads its catalogue. False with
    // GetError() set when the file is no Jet file libmdb can read.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    // "JET3", "JET4", "ACE12", ... ("" when closed).
    QString GetVersionText() const;

    QStringList GetTableNames() override;
    CQDRecordsetPtr ReadTable(const QString& name) override;
    QString GetError() const override { return m_error; }

    // "Standard Jet DB" or "Standard ACE DB" at byte 4 of the file.
    static bool HasJetSignature(const QString& path);

private:
    struct Handle;
    Handle* m_handle = nullptr;
    QString m_path;
    QString m_error;
    QStringList m_tables;
    qint64 m_fileSize = 0;
};
