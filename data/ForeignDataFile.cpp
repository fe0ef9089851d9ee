#include "data/ForeignDataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include "common/LogWriter.h"
#include "data/DataBackup.h"
#include "data/FileStore.h"
#include "data/JetDatabase.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"
#include "platform/Paths.h"

namespace {

const char* const kForeignFunction = "ConvertWindowsDataFile";

QString ForeignQuoted(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Inserts every row of rs into table, taking the named columns (target
// name, source column index; -1 gives the default value).
bool ForeignInsertRows(CQDDatabase& db, const QString& table, const QStringList& names, const QList<int>& from,
                       const QList<CSqlValue>& defaults, CQDRecordset& rs)
{
    QStringList quoted;
    QStringList marks;
    for (const QString& n : names) {
        quoted << ForeignQuoted(n);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("Insert Into ") + ForeignQuoted(table) + QStringLiteral(" (")
                        + quoted.join(u',') + QStringLiteral(") Values (") + marks.join(u',') + u')';
    CSqlParams params;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        params.clear();
        for (int i = 0; i < from.size(); ++i)
            params << (from.at(i) >= 0 ? rs.GetValueAt(from.at(i)) : defaults.at(i));
        if (!db.QueryExecute(sql, params))
            return false;
    }
    return true;
}

// Creates table with the source's own columns (untyped, so each value
// keeps its kind; a name repeated in another case only once) and copies
// every row in.
bool ForeignCopyAsIs(CQDDatabase& db, const QString& table, CQDRecordset& rs)
{
    QStringList names;
    QList<int> from;
    QStringList columns;
    QSet<QString> seen;
    for (int c = 0; c < rs.GetColumnCount(); ++c) {
        const QString name = rs.GetColumnName(c);
        if (seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        names << name;
        from << c;
        columns << ForeignQuoted(name);
    }
    return db.QueryExecute(QStringLiteral("Create Table ") + ForeignQuoted(table) + QStringLiteral(" (")
                           + columns.join(u',') + u')')
           && ForeignInsertRows(db, table, names, from, QList<CSqlValue>(names.size()), rs);
}

qint64 ForeignRowCount(CQDDatabase& db, const QString& table)
{
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select Count(*) From ") + ForeignQuoted(table));
    return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToInt64() : -1;
}

// The value a column that the Jet table lacks takes: the unset date
// 1900-01-01 for dates, 0 for numbers, NULL (read as "") for texts.
CSqlValue ForeignDefault(const char* type)
{
    if (qstrcmp(type, "datetime") == 0)
        return CSqlValue(2.0);
    if (qstrcmp(type, "int") == 0 || qstrcmp(type, "byte") == 0)
        return CSqlValue(0);
    return CSqlValue();
}

// Attachments whose bodies the Windows program kept in a folder name them
// by a Windows path, which means nothing here: they are looked for by
// their file name in the attachment folder.
bool ForeignRehomeAttachments(CQDDatabase& db, const QString& folder)
{
    CQDRecordsetPtr rs = db.Select(QStringLiteral(
        "Select rowid, FilePath From PlogFile Where FileStream Is Null And instr(FilePath, '\\') > 0"));
    if (!rs)
        return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString name = SafeBaseName(rs->GetString("FilePath"));
        const QString path = name.isEmpty() ? QString() : prefix + name;
        if (!db.QueryExecute(QStringLiteral("Update PlogFile Set FilePath = ? Where rowid = ?"),
                             {path, rs->GetValueAt(0)}))
            return false;
    }
    return true;
}

} // namespace

bool IsWindowsDataFile(const QString& path)
{
    return CJetDatabase::HasJetSignature(path);
}

QString StageWindowsDataFile(const QString& path, QString& reason)
{
    const auto fail = [&]() {
        theLog.LogW("StageWindowsDataFile", __LINE__, 3,
                    QStringLiteral("Cannot read the Windows data file [") + path + QStringLiteral("]: ") + reason);
        return QString();
    };
    std::unique_ptr<CRowSource> source = OpenRowSource(path, reason);
    if (!source)
        return fail();
    const QString folder = GetPrivateTempFolder();
    if (folder.isEmpty()) {
        reason = QStringLiteral("no temporary folder");
        return fail();
    }
    const QString staged = CopyTempPath(folder + QStringLiteral("/windows.db"));
    bool ok = false;
    {
        CQDDatabase db;
        if (!db.OpenFile(staged, QString(), CQDDatabase::CreateNew)) {
            reason = QStringLiteral("the copy cannot be made");
        } else {
            CQDTransaction transaction(db);
            ok = transaction.IsActive();
            for (const QString& table : source->GetTableNames()) {
                if (!ok)
                    break;
                CQDRecordsetPtr rs = source->ReadTable(table);
                if (!rs) {
                    reason = source->GetError();
                    ok = false;
                    break;
                }
                ok = ForeignCopyAsIs(db, table, *rs);
                if (!ok && reason.isEmpty())
                    reason = QStringLiteral("table [") + table + QStringLiteral("] cannot be copied");
            }
            ok = ok && transaction.Commit();
        }
    }
    if (!ok) {
        QFile::remove(staged);
        QFile::remove(staged + QStringLiteral("-journal"));
        return fail();
    }
    return staged;
}

bool ReplaceWithSqliteCopy(const QString& path, QString& reason)
{
    const QString staged = StageWindowsDataFile(path, reason);
    if (staged.isEmpty())
        return false;
    const QString aside = CopyTempPath(path);
    if (!QFile::rename(path, aside)) {
        QFile::remove(staged);
        reason = QStringLiteral("the copy cannot be put in place");
        return false;
    }
    // Across file systems a rename is a copy.
    if (!QFile::rename(staged, path) && !QFile::copy(staged, path)) {
        QFile::rename(aside, path);
        QFile::remove(staged);
        reason = QStringLiteral("the copy cannot be put in place");
        return false;
    }
    QFile::remove(staged);
    QFile::remove(aside);
    return true;
}

JetConversion ConvertWindowsDataFile(const QString& path, SchemaFile file, QString& reason,
                                     const QString& attachmentFolder)
{
    if (!IsWindowsDataFile(path))
        return JetConversion::NotJet;
    const auto fail = [&](const QString& why) {
        reason = why;
        theLog.LogW(kForeignFunction, __LINE__, 3,
                    QStringLiteral("Cannot convert the Windows data file [") + path + QStringLiteral("]: ") + why);
        return JetConversion::Failed;
    };
    QString why;
    std::unique_ptr<CRowSource> source = OpenRowSource(path, why);
    if (!source)
        return fail(why);

    // The tables of the layout the file has, by their names in this file.
    QHash<QString, QString> present;
    for (const QString& table : source->GetTableNames())
        present.insert(table.toLower(), table);
    const QString required = file == SchemaGeneralFile ? QStringLiteral("UserInfo") : QStringLiteral("PlogFile");
    if (!present.contains(required.toLower()))
        return fail(QStringLiteral("table [") + required + QStringLiteral("] is missing"));

    const QString temp = CopyTempPath(path);
    QStringList counts;
    bool ok = false;
    {
        CQDDatabase db;
        if (!db.OpenFile(temp, QString(), CQDDatabase::CreateNew))
            return fail(QStringLiteral("the new file cannot be made"));
        CQDTransaction transaction(db);
        ok = transaction.IsActive();
        QList<QPair<QString, qint64>> expected;
        QStringList tables;
        for (const SchemaTable& t : GetSchemaTables()) {
            if (t.file == file)
                tables << QString::fromLatin1(t.name);
        }
        // Read by the version check, which converts and removes it.
        if (file == SchemaGeneralFile)
            tables << QStringLiteral("Role");
        for (const QString& name : std::as_const(tables)) {
            if (!ok)
                break;
            const QString jetName = present.value(name.toLower());
            if (jetName.isEmpty())
                continue;
            CQDRecordsetPtr rs = source->ReadTable(jetName);
            if (!rs) {
                why = source->GetError();
                ok = false;
                break;
            }
            QHash<QString, int> jetColumns;
            for (int c = 0; c < rs->GetColumnCount(); ++c)
                jetColumns.insert(rs->GetColumnName(c).toLower(), c);
            const SchemaTable* schema = FindSchemaTable(name);
            bool currentLayout = schema != nullptr;
            if (schema) {
                QSet<QString> known;
                int missing = 0;
                for (const SchemaColumn& column : schema->columns) {
                    const QString lower = QString::fromLatin1(column.name).toLower();
                    known.insert(lower);
                    missing += jetColumns.contains(lower) ? 0 : 1;
                }
                int extra = 0;
                for (auto it = jetColumns.cbegin(); it != jetColumns.cend(); ++it)
                    extra += known.contains(it.key()) ? 0 : 1;
                // Columns of its own in place of some of the layout's: an
                // older layout, which the version check converts. Only
                // missing ones are optional columns (their default); only
                // extra ones are left out.
                currentLayout = missing == 0 || extra == 0;
            }
            QStringList names;
            QList<int> from;
            QList<CSqlValue> defaults;
            if (currentLayout) {
                ok = CreateSchemaTable(db, *schema);
                for (const SchemaColumn& column : schema->columns) {
                    names << QString::fromLatin1(column.name);
                    from << jetColumns.value(names.last().toLower(), -1);
                    defaults << ForeignDefault(column.type);
                }
                ok = ok && ForeignInsertRows(db, name, names, from, defaults, *rs);
            } else {
                // Kept as the Jet file has it, for the version check.
                ok = ForeignCopyAsIs(db, name, *rs);
            }
            if (!ok && why.isEmpty())
                why = QStringLiteral("table [") + name + QStringLiteral("] cannot be copied");
            expected.append({name, qint64(rs->GetRecordCount())});
        }
        if (ok && file == SchemaFileDataFile && !attachmentFolder.isEmpty())
            ok = ForeignRehomeAttachments(db, attachmentFolder);
        // The copy is checked before it is trusted.
        for (const auto& [name, count] : std::as_const(expected)) {
            if (!ok)
                break;
            const qint64 copied = ForeignRowCount(db, name);
            if (copied != count) {
                why = QStringLiteral("table [") + name + QStringLiteral("] holds ") + QString::number(copied)
                      + QStringLiteral(" rows, not ") + QString::number(count);
                ok = false;
            }
            counts << name + u'=' + QString::number(count);
        }
        ok = ok && transaction.Commit();
        if (ok && QuickCheckDatabase(db.GetConnection()) != SQLITE_OK) {
            why = QStringLiteral("the new file fails its check");
            ok = false;
        }
    }
    if (!ok) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        return fail(why.isEmpty() ? QStringLiteral("the new file cannot be written") : why);
    }

    // The original is set aside under a name that replaces nothing.
    QString aside = path + QStringLiteral(".jet");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".") + QString::number(n) + QStringLiteral(".jet");
    if (!QFile::rename(path, aside)) {
        QFile::remove(temp);
        return fail(QStringLiteral("the original cannot be set aside"));
    }
    if (!QFile::rename(temp, path)) {
        QFile::rename(aside, path);
        QFile::remove(temp);
        return fail(QStringLiteral("the new file cannot be put in place"));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    theLog.LogW(kForeignFunction, __LINE__, 1,
                QStringLiteral("Converted the Windows data file [") + path + QStringLiteral("], original kept as [")
                    + QFileInfo(aside).fileName() + QStringLiteral("]: rows ") + counts.join(QStringLiteral(", ")));
    return JetConversion::Converted;
}
