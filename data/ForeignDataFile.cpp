#include "data/ForeignDataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "common/LogWriter.h"
#include "data/DataBackup.h"
#include "data/FileStore.h"
#include "data/JetDatabase.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"
#include "data/WindowsValueForms.h"
#include "platform/DataFolderLock.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

namespace {

const char* const kForeignFunction = "ConvertWindowsDataFile";

QString ForeignQuoted(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Inserts every row of the source's table into table, one row at a time,
// taking the named columns (target name, source column index; -1 gives the
// default value). rows counts the rows taken; false with fault set.
bool ForeignInsertRows(CQDDatabase& db, const QString& table, const QStringList& names, const QList<int>& from,
                       const QList<CSqlValue>& defaults, CRowSource& source, const QString& sourceTable, qint64& rows,
                       ForeignFault& fault)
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
    bool written = true;
    rows = 0;
    const bool read = source.ForEachRow(sourceTable, [&](const std::vector<CSqlValue>& row) {
        params.clear();
        for (int i = 0; i < from.size(); ++i)
            params << (from.at(i) >= 0 && size_t(from.at(i)) < row.size() ? row[size_t(from.at(i))] : defaults.at(i));
        written = db.QueryExecute(sql, params);
        rows += written ? 1 : 0;
        return written;
    });
    if (!written)
        fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the table cannot be copied"), table);
    else if (!read)
        fault = source.GetFault();
    return read && written;
}

bool ForeignUnreadableKind(const QList<ForeignColumnKind>& kinds, int column)
{
    return column < kinds.size()
           && (kinds.at(column) == ForeignColumnKind::Unsupported || kinds.at(column) == ForeignColumnKind::Calculated);
}

// Creates table with the source's own columns (untyped, so each value
// keeps its kind; a name repeated in another case only once, a column that
// cannot be read not at all) and copies every row in.
bool ForeignCopyAsIs(CQDDatabase& db, const QString& table, const QStringList& sourceColumns,
                     const QList<ForeignColumnKind>& kinds, CRowSource& source, const QString& sourceTable,
                     qint64& rows, ForeignFault& fault)
{
    QStringList names;
    QList<int> from;
    QStringList columns;
    QSet<QString> seen;
    for (int c = 0; c < sourceColumns.size(); ++c) {
        const QString name = sourceColumns.at(c);
        if (seen.contains(name.toLower()) || ForeignUnreadableKind(kinds, c))
            continue;
        seen.insert(name.toLower());
        names << name;
        from << c;
        columns << ForeignQuoted(name);
    }
    if (!db.QueryExecute(QStringLiteral("Create Table ") + ForeignQuoted(table) + QStringLiteral(" (")
                         + columns.join(u',') + u')')) {
        fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the table cannot be copied"), table);
        return false;
    }
    return ForeignInsertRows(db, table, names, from, QList<CSqlValue>(names.size()), source, sourceTable, rows, fault);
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
    const QString prefix = WithSlash(folder);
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

bool IsUnknownDataFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) != QByteArrayLiteral("SQLite format 3\0") && !IsWindowsDataFile(path);
}

QString ForeignFaultMessage(const ForeignFault& fault)
{
    int id = IDS_19033;
    switch (fault.kind) {
    case ForeignFault::CutShort: id = IDS_19028; break;
    case ForeignFault::MissingTable: id = IDS_19029; break;
    case ForeignFault::OtherColumnKind: id = IDS_19034; break;
    case ForeignFault::ValueTooLong: id = IDS_19031; break;
    case ForeignFault::UnknownVersion: id = IDS_19032; break;
    case ForeignFault::DamagedLongValue: id = IDS_19035; break;
    case ForeignFault::None:
    case ForeignFault::Damaged: break;
    }
    // The names are the file's own, not words: they are shown as they are.
    QString where = fault.table;
    if (!fault.column.isEmpty())
        where += u'.' + fault.column;
    if (!fault.rowKey.isEmpty())
        where += QStringLiteral(", ") + fault.rowKey;
    return where.isEmpty() ? StringTableText(id) : StringTableText(id) + QStringLiteral(" [") + where + u']';
}

namespace {

void ForeignLogLeftOut(const char* function, const QString& path, const QStringList& leftOut)
{
    if (!leftOut.isEmpty())
        theLog.LogW(function, __LINE__, 1,
                    QStringLiteral("Windows data file [") + path + QStringLiteral("]: left out ")
                        + leftOut.join(QStringLiteral(", ")));
}

// Columns of a table that cannot be read, by name ("table.column").
QStringList ForeignUnreadableColumns(const QString& table, const QStringList& columns,
                                     const QList<ForeignColumnKind>& kinds)
{
    QStringList names;
    for (int c = 0; c < columns.size(); ++c) {
        if (ForeignUnreadableKind(kinds, c))
            names << table + u'.' + columns.at(c);
    }
    return names;
}

} // namespace

QString StageWindowsDataFile(const QString& path, QString& reason, ForeignNotes* notes)
{
    ForeignFault fault;
    const auto fail = [&]() {
        reason = ForeignFaultMessage(fault);
        theLog.LogW("StageWindowsDataFile", __LINE__, 3,
                    QStringLiteral("Cannot read the Windows data file [") + path + QStringLiteral("]: ")
                        + fault.LogText());
        return QString();
    };
    std::unique_ptr<CRowSource> source = OpenRowSource(path, fault);
    ForeignNotes noted;
    if (!source || !CheckWindowsValueForms(*source, path, noted.offForm, fault))
        return fail();
    const QString folder = GetPrivateTempFolder();
    if (folder.isEmpty()) {
        fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("no temporary folder"));
        return fail();
    }
    const QString staged = CopyTempPath(folder + QStringLiteral("/windows.db"));
    bool ok = false;
    QStringList leftOut;
    {
        CQDDatabase db;
        if (!db.OpenFile(staged, QString(), CQDDatabase::CreateNew)) {
            fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the copy cannot be made"));
        } else {
            CQDTransaction transaction(db);
            ok = transaction.IsActive();
            for (const QString& table : source->GetTableNames()) {
                if (!ok)
                    break;
                const QStringList columns = source->GetColumnNames(table);
                const QList<ForeignColumnKind> kinds = source->GetColumnKinds(table);
                leftOut << ForeignUnreadableColumns(table, columns, kinds);
                qint64 rows = 0;
                ok = ForeignCopyAsIs(db, table, columns, kinds, *source, table, rows, fault);
                noted.markedTexts += source->GetMarkedTexts(table);
            }
            ok = ok && transaction.Commit();
        }
    }
    if (!ok) {
        QFile::remove(staged);
        QFile::remove(staged + QStringLiteral("-journal"));
        return fail();
    }
    ForeignLogLeftOut("StageWindowsDataFile", path, leftOut);
    if (notes)
        *notes += noted;
    return staged;
}

bool ReplaceWithSqliteCopy(const QString& path, QString& reason, ForeignNotes* notes)
{
    ForeignNotes noted;
    const QString staged = StageWindowsDataFile(path, reason, &noted);
    if (staged.isEmpty())
        return false;
    // The file is replaced, and the original removed, only while this
    // planner may write there: a file in a folder another planner took
    // over is that planner's, and stays as it is.
    const auto refused = [&path] { return LastStepRefused(path, "ReplaceWithSqliteCopy", QStringLiteral("Copy")); };
    const QString aside = CopyTempPath(path);
    if (refused() || !QFile::rename(path, aside)) {
        QFile::remove(staged);
        reason = ForeignFaultMessage(ForeignFault::Make(ForeignFault::Damaged, QString()));
        return false;
    }
    // Across file systems a rename is a copy.
    if (!QFile::rename(staged, path) && !QFile::copy(staged, path)) {
        QFile::rename(aside, path);
        QFile::remove(staged);
        reason = ForeignFaultMessage(ForeignFault::Make(ForeignFault::Damaged, QString()));
        return false;
    }
    QFile::remove(staged);
    if (refused()) {
        // The original goes back over the copy.
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData());
        reason = ForeignFaultMessage(ForeignFault::Make(ForeignFault::Damaged, QString()));
        return false;
    }
    QFile::remove(aside);
    if (notes)
        *notes += noted;
    return true;
}

QString MarkedTextsDetail(qint64 markedTexts, qint64 offForm)
{
    QString lines;
    if (markedTexts > 0)
        lines += StringTableText(IDS_19077).arg(markedTexts) + u'\n';
    if (offForm > 0)
        lines += StringTableText(IDS_19080).arg(offForm) + u'\n';
    return lines + StringTableText(IDS_19078).arg(theLog.GetPath());
}

namespace {

// The tables the general-data file must hold at its version: those every
// version has, the weekly-plan tables from 101 (the "Role" table before,
// which the version check converts) and the Google tables from 107 (the
// version check creates them for older files).
QStringList ForeignRequiredTables(SchemaFile file, int version)
{
    if (file == SchemaFileDataFile)
        return {QStringLiteral("PlogFile")};
    QStringList tables = {QStringLiteral("UserInfo"),    QStringLiteral("Primarytask"), QStringLiteral("Schedule"),
                          QStringLiteral("Plog"),        QStringLiteral("WeeklyVellicor"), QStringLiteral("MainTask"),
                          QStringLiteral("Goal"),        QStringLiteral("GoalMiddleStep"), QStringLiteral("Mission"),
                          QStringLiteral("AddressGroup"), QStringLiteral("PlogGroup"), QStringLiteral("AddressBook"),
                          QStringLiteral("Mask")};
    if (version >= 101)
        tables << QStringLiteral("WLLink") << QStringLiteral("WLRole") << QStringLiteral("WLGoal");
    else
        tables << QStringLiteral("Role");
    if (version >= 107)
        tables << QStringLiteral("GoogleInfo") << QStringLiteral("GoogleSchedule") << QStringLiteral("GoogleAlarm")
               << QStringLiteral("QDCalender");
    return tables;
}

// Whether a Jet column of kind may fill the layout column of type word:
// integer widths may widen, a text may be Text or Memo; nothing else.
bool ForeignKindFits(const QString& table, const QString& column, const char* type, ForeignColumnKind kind)
{
    using K = ForeignColumnKind;
    // The Windows program made Mask.EndDay a byte column; it holds
    // numbers there, which arrive as they are.
    if (kind == K::Byte && table.compare(QLatin1StringView("Mask"), Qt::CaseInsensitive) == 0
        && column.compare(QLatin1StringView("EndDay"), Qt::CaseInsensitive) == 0)
        return true;
    if (qstrcmp(type, "datetime") == 0)
        return kind == K::Date;
    if (qstrcmp(type, "int") == 0)
        return kind == K::Boolean || kind == K::Byte || kind == K::Integer || kind == K::Long;
    if (qstrcmp(type, "byte") == 0)
        return kind == K::Boolean || kind == K::Byte;
    if (qstrcmp(type, "longbinary") == 0)
        return kind == K::LongBinary || kind == K::Binary;
    return kind == K::Text || kind == K::Memo;
}

// Whether the version check converts table from the older layout a file
// of version has: the middle steps below 101, the weekly goals below 104
// and the exceptions (Mask) below 107. Every other table has had its
// layout's columns at every version.
bool ForeignOlderLayoutConverted(SchemaFile file, const QString& table, int version)
{
    if (file != SchemaGeneralFile)
        return false;
    const auto is = [&](const char* name) { return table.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0; };
    return (is("GoalMiddleStep") && version < 101) || (is("WLGoal") && version < 104) || (is("Mask") && version < 107);
}

int ForeignVersionOf(CRowSource& source, const QString& userInfo)
{
    CQDRecordsetPtr rs = source.ReadTable(userInfo);
    for (; rs && !rs->IsEOF(); rs->MoveNext()) {
        if (rs->GetString("VariableName").compare(QLatin1StringView("DatabaseVersion"), Qt::CaseInsensitive) == 0)
            return rs->GetString("Content").trimmed().toInt();
    }
    return 0;
}

// The file as it was read: it is put in place only while the path still
// names that file.
struct ForeignIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec mtime{};

    static bool Of(const QString& path, ForeignIdentity& id)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        return true;
    }
    bool operator==(const ForeignIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec
               && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// One Jet file of the pair on its way into SQLite.
struct ForeignConversion
{
    QString path;
    SchemaFile file = SchemaGeneralFile;
    int lock = -1; // held while the file is read and replaced
    ForeignIdentity identity;
    QString temp;
    QString counts;
    // What was copied as read although a damaged file shows the same.
    ForeignNotes notes;

    ~ForeignConversion()
    {
        if (!temp.isEmpty()) {
            QFile::remove(temp);
            QFile::remove(temp + QStringLiteral("-journal"));
        }
        if (lock >= 0)
            ::close(lock);
    }
    // Locks the Jet file at path (another process converting the same file
    // holds the lock until it is done) and notes what it is. False when the
    // path no longer names a Jet file once the lock is held.
    bool Take()
    {
        lock = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (lock < 0)
            return false;
        // A data file this process has claimed is locked already, and no
        // one else converts it: a second flock would wait on our own. Only
        // a lock another holds is waited for.
        int rc = 0;
        while ((rc = ::flock(lock, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (rc != 0 && errno == EWOULDBLOCK && !CDataFolderLock::Process().IsHeld(path)) {
            while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        struct stat held {};
        return ::fstat(lock, &held) == 0 && ForeignIdentity::Of(path, identity) && identity.inode == held.st_ino
               && identity.device == held.st_dev && IsWindowsDataFile(path);
    }
    bool StillThere() const
    {
        ForeignIdentity now;
        return ForeignIdentity::Of(path, now) && now == identity;
    }
};

// Writes the SQLite copy of one Jet file into conversion.temp. pairKeys
// carries the keys of the pair's files converted before it. False with
// fault set.
bool ForeignConvertOne(ForeignConversion& conversion, const QString& attachmentFolder, WindowsKeys& pairKeys,
                       ForeignFault& fault)
{
    std::unique_ptr<CRowSource> source = OpenRowSource(conversion.path, fault);
    if (!source || !CheckWindowsValueForms(*source, conversion.path, conversion.notes.offForm, fault, &pairKeys))
        return false;

    // The tables of the layout the file has, by their names in this file.
    QHash<QString, QString> present;
    for (const QString& table : source->GetTableNames())
        present.insert(table.toLower(), table);
    const SchemaFile file = conversion.file;
    const int version = file == SchemaGeneralFile && present.contains(QStringLiteral("userinfo"))
                            ? ForeignVersionOf(*source, present.value(QStringLiteral("userinfo")))
                            : 0;
    for (const QString& required : ForeignRequiredTables(file, version)) {
        if (!present.contains(required.toLower())) {
            fault = ForeignFault::Make(ForeignFault::MissingTable, QStringLiteral("a table of the layout is missing"),
                                       required);
            return false;
        }
    }

    QStringList tables;
    for (const SchemaTable& t : GetSchemaTables()) {
        if (t.file == file)
            tables << QString::fromLatin1(t.name);
    }
    // Read by the version check, which converts and removes it.
    if (file == SchemaGeneralFile)
        tables << QStringLiteral("Role");
    QStringList leftOut;
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        if (!tables.contains(it.value(), Qt::CaseInsensitive))
            leftOut << it.value();
    }
    leftOut.sort(Qt::CaseInsensitive);

    conversion.temp = CopyTempPath(conversion.path);
    QStringList counts;
    bool ok = false;
    {
        CQDDatabase db;
        if (!db.OpenFile(conversion.temp, QString(), CQDDatabase::CreateNew)) {
            fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the new file cannot be made"));
            return false;
        }
        CQDTransaction transaction(db);
        ok = transaction.IsActive();
        QList<QPair<QString, qint64>> expected;
        for (const QString& name : std::as_const(tables)) {
            if (!ok)
                break;
            const QString jetName = present.value(name.toLower());
            if (jetName.isEmpty())
                continue;
            const QStringList sourceColumns = source->GetColumnNames(jetName);
            if (sourceColumns.isEmpty()) {
                fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the table has no columns"), name);
                ok = false;
                break;
            }
            const QList<ForeignColumnKind> kinds = source->GetColumnKinds(jetName);
            QHash<QString, int> jetColumns;
            for (int c = 0; c < sourceColumns.size(); ++c)
                jetColumns.insert(sourceColumns.at(c).toLower(), c);
            const SchemaTable* schema = FindSchemaTable(name);
            bool currentLayout = schema != nullptr;
            if (schema) {
                // The file's version says which layout its tables have: a
                // column of that layout missing is damage (a renamed column
                // would leave every later statement failing), unless the
                // version check converts this table from an older layout.
                // Extra columns are left out.
                for (const SchemaColumn& column : schema->columns) {
                    if (jetColumns.contains(QString::fromLatin1(column.name).toLower()))
                        continue;
                    if (ForeignOlderLayoutConverted(file, name, version)) {
                        currentLayout = false;
                        break;
                    }
                    fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("a column of the layout is missing"),
                                               name, QString::fromLatin1(column.name));
                    ok = false;
                    break;
                }
                if (!ok)
                    break;
            }
            QStringList names;
            QList<int> from;
            QList<CSqlValue> defaults;
            if (currentLayout) {
                // Each layout column must hold the kind of value the layout
                // gives it: a date kept as text would never match a date
                // range again.
                for (const SchemaColumn& column : schema->columns) {
                    const int c = jetColumns.value(QString::fromLatin1(column.name).toLower(), -1);
                    if (c >= 0 && c < kinds.size()
                        && !ForeignKindFits(name, sourceColumns.at(c), column.type, kinds.at(c))) {
                        fault = ForeignFault::Make(ForeignFault::OtherColumnKind,
                                                   QStringLiteral("a column holds another kind of value than the layout's"),
                                                   name, sourceColumns.at(c));
                        ok = false;
                        break;
                    }
                }
                if (!ok)
                    break;
                const QStringList layoutColumns = schema->ColumnNames();
                for (const QString& column : sourceColumns) {
                    if (!layoutColumns.contains(column, Qt::CaseInsensitive))
                        leftOut << name + u'.' + column;
                }
                ok = CreateSchemaTable(db, *schema);
                for (const SchemaColumn& column : schema->columns) {
                    names << QString::fromLatin1(column.name);
                    from << jetColumns.value(names.last().toLower(), -1);
                    defaults << ForeignDefault(column.type);
                }
            }
            qint64 rows = 0;
            if (currentLayout) {
                ok = ok && ForeignInsertRows(db, name, names, from, defaults, *source, jetName, rows, fault);
            } else {
                // Kept as the Jet file has it, for the version check.
                leftOut << ForeignUnreadableColumns(name, sourceColumns, kinds);
                ok = ForeignCopyAsIs(db, name, sourceColumns, kinds, *source, jetName, rows, fault);
            }
            if (!ok && fault.kind == ForeignFault::None)
                fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the table cannot be copied"), name);
            expected.append({name, rows});
            conversion.notes.markedTexts += source->GetMarkedTexts(jetName);
        }
        // An attachment body must be as long as the row says it is. The
        // reader has read every body whole by then, so a difference is a
        // damaged header or row, not a cut file.
        if (ok && file == SchemaFileDataFile) {
            CQDRecordsetPtr cut = db.Select(QStringLiteral(
                "Select GUIDKey From PlogFile Where FileStream Is Not Null And length(FileStream) <> FileLength"));
            if (!cut) {
                ok = false;
            } else if (!cut->IsEOF()) {
                fault = ForeignFault::Make(ForeignFault::DamagedLongValue,
                                           QStringLiteral("an attachment body differs in length from its FileLength"),
                                           QStringLiteral("PlogFile"), QStringLiteral("FileStream"),
                                           cut->GetString("GUIDKey"));
                ok = false;
            }
        }
        if (ok && file == SchemaFileDataFile && !attachmentFolder.isEmpty())
            ok = ForeignRehomeAttachments(db, attachmentFolder);
        // The copy is checked before it is trusted.
        for (const auto& [name, count] : std::as_const(expected)) {
            if (!ok)
                break;
            const qint64 copied = ForeignRowCount(db, name);
            if (copied != count) {
                fault = ForeignFault::Make(ForeignFault::Damaged,
                                           QStringLiteral("the copy holds ") + QString::number(copied)
                                               + QStringLiteral(" rows, not ") + QString::number(count),
                                           name);
                ok = false;
            }
            counts << name + u'=' + QString::number(count);
        }
        ok = ok && transaction.Commit();
        if (ok && QuickCheckDatabase(db.GetConnection()) != SQLITE_OK) {
            fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the new file fails its check"));
            ok = false;
        }
    }
    if (!ok) {
        if (fault.kind == ForeignFault::None)
            fault = ForeignFault::Make(ForeignFault::Damaged, QStringLiteral("the new file cannot be written"));
        return false;
    }
    conversion.counts = QStringLiteral("rows ") + counts.join(QStringLiteral(", "));
    if (!leftOut.isEmpty())
        conversion.counts += QStringLiteral("; left out ") + leftOut.join(QStringLiteral(", "));
    if (conversion.notes.markedTexts > 0)
        conversion.counts += QStringLiteral("; texts read as stored whose bytes show a compressed text read out of step: ")
                             + QString::number(conversion.notes.markedTexts)
                             + QStringLiteral(" (each named in a Warning line)");
    if (conversion.notes.offForm > 0)
        conversion.counts += QStringLiteral("; values off their column's form or naming no row: ")
                             + QString::number(conversion.notes.offForm)
                             + QStringLiteral(" (each named in a Warning line)");
    return true;
}

void ForeignSyncFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts the copy in place of the Jet file in one step: the original first
// gets its ".jet" name as a second link (a link a killed run left is used
// again), then the copy is renamed over the path, so at every moment the
// path names either the original or the copy. The aside name, or "".
QString ForeignPutInPlace(ForeignConversion& conversion)
{
    const QByteArray path = QFile::encodeName(conversion.path);
    // The copy takes the Jet file's place only while this planner may
    // write there, asked before each step: another planner that took the
    // folder over has its data there, left as it is.
    const auto refused = [&conversion] {
        if (!LastStepRefused(conversion.path, kForeignFunction, QStringLiteral("Converted copy")))
            return false;
        errno = EACCES;
        return true;
    };
    if (refused())
        return QString();
    QString aside;
    for (int n = 1;; ++n) {
        aside = n == 1 ? conversion.path + QStringLiteral(".jet")
                       : conversion.path + u'.' + QString::number(n) + QStringLiteral(".jet");
        const QByteArray name = QFile::encodeName(aside);
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0) {
            if (S_ISREG(st.st_mode) && st.st_ino == conversion.identity.inode && st.st_dev == conversion.identity.device)
                break;
            continue;
        }
        if (::link(path.constData(), name.constData()) == 0)
            break;
        if (errno != EEXIST)
            return QString();
    }
    if (refused())
        return QString();
    if (::rename(QFile::encodeName(conversion.temp).constData(), path.constData()) != 0)
        return QString();
    conversion.temp.clear();
    GiveFolderFileMode(QFile::decodeName(path));
    ForeignSyncFolder(conversion.path);
    return aside;
}

} // namespace

JetConversion ConvertWindowsDataFiles(const QString& dataPath, const QString& fileDataPath, QString& reason,
                                      const QString& attachmentFolder, ForeignNotes* notes)
{
    const char* const function = kForeignFunction;
    // The pair comes across whole: beside a Jet file, a partner that is
    // neither a Jet nor an SQLite file (a damaged signature) would be
    // opened as a broken SQLite file while the other half is converted.
    if ((!dataPath.isEmpty() && IsWindowsDataFile(dataPath))
        || (!fileDataPath.isEmpty() && IsWindowsDataFile(fileDataPath))) {
        for (const QString& path : {dataPath, fileDataPath}) {
            if (path.isEmpty() || !IsUnknownDataFile(path))
                continue;
            reason = ForeignFaultMessage(ForeignFault::Make(ForeignFault::Damaged, QString()));
            theLog.LogW(function, __LINE__, 3,
                        QStringLiteral("Cannot convert the Windows data file [") + path
                            + QStringLiteral("]: damaged, neither a Jet file nor an SQLite data file; neither file "
                                             "of the pair is converted"));
            return JetConversion::Failed;
        }
    }
    std::vector<std::unique_ptr<ForeignConversion>> pair;
    for (const auto& [path, file] : {std::pair{dataPath, SchemaGeneralFile}, std::pair{fileDataPath, SchemaFileDataFile}}) {
        if (path.isEmpty() || !IsWindowsDataFile(path))
            continue;
        auto conversion = std::make_unique<ForeignConversion>();
        conversion->path = path;
        conversion->file = file;
        // Another process converted it while this one waited: what is
        // there now is opened as it is.
        if (!conversion->Take())
            continue;
        pair.push_back(std::move(conversion));
    }
    if (pair.empty())
        return JetConversion::NotJet;

    // The general-data file comes first: its journal entries answer the
    // attachments of the file-data file.
    WindowsKeys pairKeys;
    for (const auto& conversion : pair) {
        ForeignFault fault;
        if (!ForeignConvertOne(*conversion, attachmentFolder, pairKeys, fault)) {
            reason = ForeignFaultMessage(fault);
            theLog.LogW(function, __LINE__, 3,
                        QStringLiteral("Cannot convert the Windows data file [") + conversion->path
                            + QStringLiteral("]: ") + fault.LogText()
                            + (pair.size() > 1 ? QStringLiteral("; neither file of the pair is converted") : QString()));
            return JetConversion::Failed;
        }
    }
    bool converted = false;
    for (const auto& conversion : pair) {
        if (!conversion->StillThere()) {
            theLog.LogW(function, __LINE__, 2,
                        QStringLiteral("The Windows data file [") + conversion->path
                            + QStringLiteral("] changed while it was converted: the copy is dropped"));
            continue;
        }
        const QString aside = ForeignPutInPlace(*conversion);
        if (aside.isEmpty()) {
            reason = ForeignFaultMessage(ForeignFault::Make(ForeignFault::Damaged, QString()));
            theLog.LogW(function, __LINE__, 3,
                        QStringLiteral("Cannot convert the Windows data file [") + conversion->path
                            + QStringLiteral("]: the new file cannot be put in place [")
                            + QString::fromLocal8Bit(std::strerror(errno)) + u']');
            return converted ? JetConversion::Converted : JetConversion::Failed;
        }
        converted = true;
        if (notes)
            *notes += conversion->notes;
        theLog.LogW(function, __LINE__, 1,
                    QStringLiteral("Converted the Windows data file [") + conversion->path
                        + QStringLiteral("], original kept as [") + QFileInfo(aside).fileName() + QStringLiteral("]: ")
                        + conversion->counts);
    }
    return converted ? JetConversion::Converted : JetConversion::NotJet;
}
