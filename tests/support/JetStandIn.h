#pragma once
// No program here can write a Jet file, so the product-layout roads (a
// Windows data file converted at start-up, merged or restored) are fed
// through the row-source interface: a file that carries the Jet signature
// is answered with the rows of an SQLite file of the same tables.
//
// Header only: for the test programs that link the data layer.
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QUuid>

#include <memory>

#include "data/JetDatabase.h"
#include "data/QDDatabase.h"
#include "data/RowSource.h"

namespace testsupport {

// The tables and rows of an SQLite file, as a row source.
class CSqliteRowSource final : public CRowSource
{
public:
    explicit CSqliteRowSource(const QString& path) { m_db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted); }
    QStringList GetTableNames() override
    {
        QStringList names;
        CQDRecordsetPtr rs = m_db.Select(
            QStringLiteral("Select name From sqlite_master Where type = 'table' Order By rowid"));
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            names << rs->GetString("name");
        return names;
    }
    CQDRecordsetPtr ReadTable(const QString& name) override
    {
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select * From \"") + name + u'"');
        if (!rs)
            m_error = QStringLiteral("no table [") + name + u']';
        return rs;
    }
    QString GetError() const override { return m_error; }
    // Kinds as a Jet file would declare them, from the SQLite column types,
    // for the tables given kinds of their own ("table.column" -> kind).
    QList<ForeignColumnKind> GetColumnKinds(const QString& name) override
    {
        QList<ForeignColumnKind> kinds;
        bool overridden = false;
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select name, type From pragma_table_info(?)"), {name});
        for (; rs && !rs->IsEOF(); rs->MoveNext()) {
            const QString key = name + u'.' + rs->GetString("name");
            const QString type = rs->GetString("type").toUpper();
            overridden = overridden || m_kinds.contains(key);
            kinds << m_kinds.value(key, type.startsWith(QLatin1StringView("REAL"))      ? ForeignColumnKind::Date
                                        : type.startsWith(QLatin1StringView("INTEGER")) ? ForeignColumnKind::Long
                                        : type.startsWith(QLatin1StringView("BLOB"))    ? ForeignColumnKind::LongBinary
                                                                                        : ForeignColumnKind::Memo);
        }
        return overridden ? kinds : QList<ForeignColumnKind>();
    }

    QHash<QString, ForeignColumnKind> m_kinds;

private:
    CQDDatabase m_db;
    QString m_error;
};

// While alive, Jet-signed files written by Write() read as the SQLite file
// given for them; every other file goes to the real Jet reader.
class CJetStandIn
{
public:
    CJetStandIn()
    {
        SetRowSourceOpener([this](const QString& path, ForeignFault& fault) { return Open(path, fault); });
    }
    ~CJetStandIn() { SetRowSourceOpener(nullptr); }
    CJetStandIn(const CJetStandIn&) = delete;
    CJetStandIn& operator=(const CJetStandIn&) = delete;

    // Writes a Jet-signed file at path whose rows are those of sqlitePath;
    // returns its bytes.
    QByteArray Write(const QString& path, const QString& sqlitePath)
    {
        QByteArray bytes(4096, '\0');
        bytes.replace(4, 15, "Standard Jet DB");
        bytes.replace(64, 38, QUuid::createUuid().toByteArray());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QByteArray();
        m_sources.insert(Hash(bytes), sqlitePath);
        return bytes;
    }

private:
    std::unique_ptr<CRowSource> Open(const QString& path, ForeignFault& fault)
    {
        QFile f(path);
        const QByteArray key = f.open(QIODevice::ReadOnly) ? Hash(f.readAll()) : QByteArray();
        if (m_sources.contains(key)) {
            auto source = std::make_unique<CSqliteRowSource>(m_sources.value(key));
            source->m_kinds = m_kinds;
            return source;
        }
        auto jet = std::make_unique<CJetDatabase>();
        if (!jet->Open(path)) {
            fault = jet->GetFault();
            return nullptr;
        }
        return jet;
    }
    static QByteArray Hash(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    }
    QHash<QByteArray, QString> m_sources;

public:
    // Column kinds the files written here declare ("table.column" -> kind).
    QHash<QString, ForeignColumnKind> m_kinds;
};

} // namespace testsupport
