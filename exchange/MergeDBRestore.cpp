// Restoring a backup archive into the live files: never replacing them, but
// merging the backup's rows by the rule, category by category.
//
// Everything is extracted into a private temporary folder (0700) under the
// member's base name; the backup copy is opened read-only and defensive and
// must pass a quick check, name a version no newer than this program's and
// hold every table and column the chosen categories read. The merge runs in
// one transaction over both live files: a failure, a row read incompletely
// or a cancel rolls it back and removes the attachment files the run placed,
// so the live data stay as they were.
#include "exchange/MergeDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "data/FileStore.h"
#include "data/PlogFile.h"
#include "data/ForeignDataFile.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/SpecialChars.h"
#include "data/Schema.h"
#include "data/TrellaneDoc.h"
#include "data/BlobStream.h"
#include "exchange/Unzipper.h"
#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

const char* const kMergeDBRestoreFunction = "CMergeDB::ImportBackup";

// The tables each category reads, whatever the backup's version.
QStringList CategoryTables(int bit)
{
    switch (bit) {
    case 1: return {QStringLiteral("Primarytask")};
    case 2: return {QStringLiteral("Schedule")};
    case 3: return {QStringLiteral("PlogGroup"), QStringLiteral("Plog")};
    case 4: return {QStringLiteral("WeeklyVellicor")};
    case 5: return {QStringLiteral("MainTask")};
    case 6: return {QStringLiteral("Goal"), QStringLiteral("GoalMiddleStep")};
    case 7: return {QStringLiteral("Mission")};
    case 8: return {QStringLiteral("AddressGroup"), QStringLiteral("AddressBook")};
    default: return {};
    }
}

// The leading number of a text, as the version is stored.
bool LeadingNumber(const QString& text, int& number)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t.at(end).isDigit())
        ++end;
    bool ok = false;
    number = t.left(end).toInt(&ok);
    return ok;
}

// The member a backup's attachment row names: only a bare name, as the
// export gives it, names one; a row still carrying a path (a file that was
// gone when the backup was made) names none, so it never takes the bytes
// of another row's member of the same base name.
QString RowMemberName(const QString& filePath)
{
    if (filePath.contains(QChar(0)) || SafeBaseName(filePath) != filePath)
        return QString();
    return filePath;
}

// The columns of a table ("" when it has none).
QStringList TableColumns(CQDDatabase& db, const QString& table)
{
    QStringList columns;
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select name From pragma_table_info(?)"), {table});
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        columns << rs->GetString("name");
    return columns;
}

// The columns of live's table that backup's table lacks.
QStringList MissingColumns(CQDDatabase& live, CQDDatabase& backup, const QString& table)
{
    const QStringList present = TableColumns(backup, table);
    QStringList missing;
    for (const QString& column : TableColumns(live, table)) {
        if (!present.contains(column, Qt::CaseInsensitive))
            missing << column;
    }
    return missing;
}

// Where what this planner holds under path is now: path itself unless it
// was renamed aside; empty when it is gone.
QString HeldPlace(const QString& path)
{
    return CDataFolderLock::Process().PlaceOf(path);
}

// The attachment files a restore has placed in the folder, listed beside the
// data files while it runs: one line per file, "<inode> TAB <path>", written
// before the file is linked to that path. Each file is written first under
// the run's hidden name, which the list names by being itself (PlacingNameOf
// its device and inode), so it costs no line; only a hidden name of another
// kind, taken when that one is found taken, gets a line "0 TAB <path>"
// before the file is made there. A restore killed before its commit leaves
// files no row names; the next start, or the next restore, removes them by
// this list (only the files it names, and only while no row names them).
class PlacedJournal
{
public:
    // dataFolder: the data folder this planner holds, where it is now (the
    // list lies beside the data, also when the folder was renamed aside
    // and another put at its path). attachmentFolder: where the restore
    // puts attachments, read by the caller through a connection that the
    // restore's lock does not block.
    PlacedJournal(CTrellaneDoc& doc, const QString& dataFolder, const QString& attachmentFolder)
        : m_path(QFile::encodeName(WithSlash(dataFolder) + QStringLiteral("KVERestore.placed")))
        , m_folder(attachmentFolder)
        , m_dataFiles{HeldPlace(doc.GetPaths().dataFilePath), HeldPlace(doc.GetPaths().fileDataFilePath)}
    {
    }
    ~PlacedJournal() { End(); }
    PlacedJournal(const PlacedJournal&) = delete;
    PlacedJournal& operator=(const PlacedJournal&) = delete;

    // Clears what a killed run left, then starts this run's list. False
    // when another restore holds the list.
    bool Begin(CQDDatabase& files)
    {
        if (!ClearLeft(files))
            return false;
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false;
        // Another login sharing the folder clears it if this run is killed.
        GiveFolderFileMode(m_fd, QFileInfo(QFile::decodeName(m_path)).absolutePath());
        struct stat st {};
        if (::fstat(m_fd, &st) == 0)
            m_bodyName = PlacingNameOf(quint64(st.st_dev), quint64(st.st_ino));
        return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    // The hidden name this run writes its files under, one at a time.
    const QString& BodyName() const { return m_bodyName; }
    // Removes what the list of a killed run names and no row names, then the
    // list. False when a running restore holds the list. The list is read
    // here, in one pass: its time grows with its lines, whatever their
    // number. The files are removed here, or with beside on a thread of
    // their own (WaitForWorkBeside waits for them): a start's window need
    // not wait for them, and a file system that discards freed blocks at
    // once takes a while for each.
    bool ClearLeft(CQDDatabase& files, bool beside = false)
    {
        // A removal begun earlier ends first: its list is gone then.
        WaitForWorkBeside();
        struct stat st {};
        if (::lstat(m_path.constData(), &st) != 0)
            return true;
        const int old = OpenPlainFile(m_path, O_RDONLY);
        if (old < 0) {
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2,
                        QStringLiteral("Not a list of placed files, left alone [") + QFile::decodeName(m_path) + u']');
            return true;
        }
        if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
            ::close(old);
            return false;
        }
        Removals removals;
        // The body the killed run was writing under its own hidden name.
        if (::fstat(old, &st) == 0) {
            const QString body = WithSlash(m_folder) + PlacingNameOf(quint64(st.st_dev), quint64(st.st_ino));
            if (IsPlacedName(body.toUtf8()))
                removals.append({body, std::nullopt});
        }
        if (!ChooseListed(files, old, removals))
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2,
                        QStringLiteral("The list of placed files could not be read [") + QFile::decodeName(m_path) + u']');
        // The list goes last, and is held until then: a run killed before
        // the files are gone leaves it for the next start. Its last close
        // frees its blocks too (an older build's list is 64 MB).
        auto remove = [removals = std::move(removals), old, list = m_path] {
            // Nothing more of the folder is written once another planner
            // has taken it over: the list is its to clear.
            bool all = true;
            for (const auto& [path, inode] : removals) {
                if (!(all = CDataFolderWriteGate::MayWrite(path)))
                    break;
                RemovePlacedFile(path, inode, true);
            }
            if (all && CDataFolderWriteGate::MayWrite(QFile::decodeName(list)))
                ::unlink(list.constData());
            ::close(old);
        };
        if (beside)
            RunBeside(std::move(remove));
        else
            remove();
        return true;
    }
    // Removes a placed file: only a plain file, and only the one of that
    // inode when it is known.
    static void RemovePlacedFile(const QString& path, std::optional<quint64> inode, bool logged)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (!inode || quint64(st.st_ino) == *inode)
            && ::unlink(native.constData()) == 0 && logged)
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2, QStringLiteral("Left by a killed restore, removed [") + path + u']');
    }
    // flush: on disk before it returns. A hidden body's line need not be:
    // the line of the name it then takes is, before that name is linked.
    void Add(const QString& placed, quint64 inode, bool flush = true)
    {
        const QByteArray line = QByteArray::number(inode) + '\t' + placed.toUtf8() + '\n';
        if (m_fd < 0 || ::write(m_fd, line.constData(), size_t(line.size())) != line.size()
            || (flush && ::fdatasync(m_fd) != 0))
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2, QStringLiteral("Not listed [") + placed + u']');
    }
    // The run ended (committed, or rolled back with its files removed). The
    // list goes wherever it is now: its folder may have been renamed aside
    // while the run went on.
    void End()
    {
        if (m_fd < 0)
            return;
        // Gone from where it was made, and not found elsewhere: whatever its
        // path names now is not this run's.
        const QString now = PathNow();
        if (!now.isEmpty())
            ::unlink(QFile::encodeName(now).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    // Where this run's own list is now; empty when it is gone.
    QString PathNow() const
    {
        struct stat own {};
        if (m_fd < 0 || ::fstat(m_fd, &own) != 0)
            return QString();
        const QString now = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(m_fd)).symLinkTarget();
        struct stat st {};
        if (now.isEmpty() || ::lstat(QFile::encodeName(now).constData(), &st) != 0 || st.st_dev != own.st_dev
            || st.st_ino != own.st_ino)
            return QString();
        return now;
    }

private:
    // Files to remove: a path, and the inode it must still be when known.
    using Removals = QList<QPair<QString, std::optional<quint64>>>;

    // Of so many lines that cannot be read, each is logged; past that, only
    // how many more there were.
    static constexpr int kIgnoredLinesLogged = 20;

    // Adds to removals what the list of a killed run names that it left: the
    // bodies it was still writing, and the files still under their names
    // that no row names. False when the list could not be read: nothing is
    // added then.
    bool ChooseListed(CQDDatabase& files, int list, Removals& removals)
    {
        // A file takes the last name announced with its inode: a name is
        // announced before the file is linked there, and another is
        // announced only when that one was found taken (an older build
        // announced every name it tried). Only that last name can hold it.
        QHash<quint64, QByteArray> lastName;
        quint64 runInode = 0;
        std::string runName;
        // Bodies a killed run was still writing under their hidden names:
        // only those its list names (listed before they were made, so by
        // name alone). Another process's body in a folder they share is in
        // its own list alone.
        QList<QPair<QString, quint64>> bodies;
        qsizetype ignored = 0;
        const auto judge = [&](QByteArrayView line) {
            if (line.isEmpty())
                return;
            const qsizetype tab = line.indexOf('\t');
            bool numbered = false;
            const quint64 inode = tab > 0 ? InodeOf(line.first(tab), numbered) : 0;
            QByteArrayView placed = tab > 0 ? line.sliced(tab + 1) : line;
            const bool usable = numbered && !line.contains('\0');
            bool placedName = usable && IsPlacedName(placed);
            QByteArray moved;
            if (usable && !placedName) {
                moved = InFolderNow(placed);
                if (!moved.isEmpty()) {
                    placed = moved;
                    placedName = IsPlacedName(placed);
                }
            }
            if (!placedName) {
                if (++ignored <= kIgnoredLinesLogged)
                    theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2,
                                QStringLiteral("Placed list line ignored [")
                                    + QString::fromUtf8(line.first(std::min<qsizetype>(line.size(), 300))) + u']');
                return;
            }
            if (IsPlacingName(placed.sliced(placed.lastIndexOf('/') + 1))) {
                bodies.append({QString::fromUtf8(placed), inode});
                return;
            }
            if (!runName.empty() && inode != runInode)
                lastName.insert(runInode, QByteArray::fromStdString(runName));
            runInode = inode;
            runName.assign(placed.data(), size_t(placed.size()));
        };
        // An older build's list has hundreds of thousands of lines, those of
        // one file together: of such a run only its last line is judged.
        // The others cost a look at their number and at their name's first
        // letter.
        std::string runEnd;
        quint64 runEndInode = 0; // none
        const bool read = ForEachLine(list, [&](QByteArrayView line) {
            const quint64 inode = RunInodeOf(line);
            if (inode != 0 && inode == runEndInode) {
                runEnd.assign(line.data(), size_t(line.size()));
                return;
            }
            if (runEndInode != 0)
                judge(QByteArrayView(runEnd.data(), qsizetype(runEnd.size())));
            runEndInode = inode;
            if (inode != 0)
                runEnd.assign(line.data(), size_t(line.size()));
            else
                judge(line);
        });
        if (!read)
            return false;
        if (runEndInode != 0)
            judge(QByteArrayView(runEnd.data(), qsizetype(runEnd.size())));
        if (!runName.empty())
            lastName.insert(runInode, QByteArray::fromStdString(runName));
        for (const auto& [body, inode] : std::as_const(bodies))
            removals.append({body, inode == 0 ? std::nullopt : std::optional<quint64>(inode)});
        if (ignored > kIgnoredLinesLogged)
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2,
                        QStringLiteral("Placed list lines ignored, %1 more").arg(ignored - kIgnoredLinesLogged));

        // The files still there under their names, then those no row names.
        QList<QPair<QString, quint64>> left;
        for (auto it = lastName.cbegin(); it != lastName.cend(); ++it) {
            const QString path = QString::fromUtf8(it.value());
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && quint64(st.st_ino) == it.key() && !IsDataFile(st))
                left.append({path, it.key()});
        }
        if (left.isEmpty())
            return true;
        const std::optional<QSet<QString>> named = NamedPaths(files);
        if (!named)
            return true; // unsure: kept
        for (const auto& [path, inode] : std::as_const(left)) {
            if (!named->contains(::ConvertSpecialChars(path, 0)))
                removals.append({path, inode});
        }
        return true;
    }

    // The inode of a line that may be one of a run: "<digits> TAB <path>"
    // of a name that is not hidden; 0 for any other line (a hidden body's,
    // one of another form), which is judged on its own.
    static quint64 RunInodeOf(QByteArrayView line)
    {
        const qsizetype at = line.indexOf('\t');
        bool numbered = false;
        const quint64 inode = at > 0 ? InodeOf(line.first(at), numbered) : 0;
        if (!numbered)
            return 0;
        const auto* slash = static_cast<const char*>(::memrchr(line.data() + at, '/', size_t(line.size() - at)));
        const qsizetype nameAt = slash ? slash - line.data() + 1 : at + 1;
        return nameAt < line.size() && line[nameAt] != '.' ? inode : 0;
    }

    // The inode number a line starts with: plain decimal digits, read
    // here (the common case, many times over), anything else as Qt reads it.
    static quint64 InodeOf(QByteArrayView digits, bool& numbered)
    {
        quint64 value = 0;
        if (digits.size() > 0 && digits.size() < 20) {
            for (const char c : digits) {
                if (c < '0' || c > '9')
                    return digits.toULongLong(&numbered);
                value = value * 10 + quint64(c - '0');
            }
            numbered = true;
            return value;
        }
        return digits.toULongLong(&numbered);
    }

    // A run its folder's move broke (renamed aside while it ran, then
    // back) named what it placed afterwards by the folder's other name,
    // where nothing is now: the same name in the folder, where it is.
    QByteArray InFolderNow(QByteArrayView placed) const
    {
        const qsizetype slash = placed.lastIndexOf('/');
        if (m_folderPrefix.isEmpty() || slash <= 0 || !placed.startsWith('/'))
            return QByteArray();
        struct stat st {};
        const QByteArray path = placed.toByteArray();
        if (::lstat(path.constData(), &st) == 0 || errno != ENOENT)
            return QByteArray();
        return m_folderPrefix + placed.sliced(slash + 1).toByteArray();
    }

    bool IsDataName(QByteArrayView name) const
    {
        return std::any_of(m_dataNames.cbegin(), m_dataNames.cend(),
                           [name](const QByteArray& dataName) { return name == dataName; });
    }

    // Only a file directly in the attachment folder, named as a restore
    // names what it places, can be one: never a path elsewhere, one that
    // climbs out, a relative one, or one named like a data file.
    bool IsPlacedName(QByteArrayView placed)
    {
        if (!m_folderKnown) {
            m_folderKnown = true;
            m_canonicalFolder = m_folder.isEmpty() ? QString() : QFileInfo(m_folder).canonicalFilePath();
            const QString folder = WithSlash(m_folder);
            if (!m_canonicalFolder.isEmpty() && QDir::isAbsolutePath(folder)
                && QDir::cleanPath(folder) + u'/' == folder)
                m_folderPrefix = folder.toUtf8();
            for (const QString& dataFile : m_dataFiles) {
                m_dataNames << QFileInfo(dataFile).fileName().toUtf8();
                struct stat st {};
                if (::stat(QFile::encodeName(dataFile).constData(), &st) == 0)
                    m_dataInodes.append({quint64(st.st_dev), quint64(st.st_ino)});
            }
        }
        if (m_canonicalFolder.isEmpty())
            return false;
        // The folder's own path, as the restore writes it, and a bare name:
        // known by the text alone.
        if (!m_folderPrefix.isEmpty() && placed.startsWith(m_folderPrefix)) {
            const QByteArrayView name = placed.sliced(m_folderPrefix.size());
            return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
                   && !IsDataName(name);
        }
        const QString path = QString::fromUtf8(placed);
        const QFileInfo file(path);
        if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path || file.fileName().isEmpty()
            || IsDataName(file.fileName().toUtf8()))
            return false;
        // Another spelling of the folder: the same once its links are resolved.
        const QString parent = file.path();
        auto known = m_canonicalParents.constFind(parent);
        if (known == m_canonicalParents.cend())
            known = m_canonicalParents.insert(parent, QFileInfo(parent).canonicalFilePath());
        return *known == m_canonicalFolder;
    }

    // A data file under another name (a link): never removed.
    bool IsDataFile(const struct stat& st) const
    {
        return m_dataInodes.contains({quint64(st.st_dev), quint64(st.st_ino)});
    }

    // Every path an attachment row names, read once; none when they cannot
    // be read.
    static std::optional<QSet<QString>> NamedPaths(CQDDatabase& files)
    {
        CQDRecordsetPtr rs = files.Select(QStringLiteral("Select FilePath From PlogFile Where FilePath Is Not Null"));
        if (!rs)
            return std::nullopt;
        QSet<QString> named;
        for (; !rs->IsEOF(); rs->MoveNext())
            named.insert(rs->GetString("FilePath"));
        return named;
    }

    QByteArray m_path;
    QString m_folder;
    QStringList m_dataFiles;
    int m_fd = -1;
    QString m_bodyName;
    // What the lines are checked against, found at the first line.
    bool m_folderKnown = false;
    QString m_canonicalFolder;
    QByteArray m_folderPrefix;
    QList<QByteArray> m_dataNames;
    QList<QPair<quint64, quint64>> m_dataInodes;
    QHash<QString, QString> m_canonicalParents;
};

} // namespace

void CMergeDB::ClearLeftByKilledRestore()
{
    const QString dataFolder = HeldPlace(m_doc.GetPaths().dataFolder);
    if (FileDb().IsOpen() && !dataFolder.isEmpty())
        PlacedJournal(m_doc, dataFolder, m_doc.AttachmentFolder()).ClearLeft(FileDb(), true);
}

int CMergeDB::ImportBackup(int mask, const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("No file [") + path + u']');
        return ResultFailed;
    }
    const bool otherEdition = path.right(3).compare(QStringLiteral("wbk"), Qt::CaseInsensitive) == 0;
    // Nothing is restored into data this planner no longer holds: the
    // claim's message has told the user.
    if (!CDataFolderWriteGate::MayWrite(m_doc.GetPaths().dataFilePath))
        return ResultRefused;

    // A connection of this worker's own to both live files: the attachment
    // file is attached to the general one, so that one transaction commits
    // both files or neither (SQLite's super-journal), never the attachments
    // without the records that name them. Both are the files this planner
    // holds, wherever they are now.
    const QString filesPath = m_doc.GetPaths().fileDataFilePath;
    CQDDatabase mainDb;
    if (!m_doc.OpenHeldConnection(mainDb, m_doc.GetPaths().dataFilePath)
        || !mainDb.AttachPlaced(filesPath, QStringLiteral("files"))) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "The live files cannot be opened");
        return ResultFailed;
    }
    CQDDatabase* const previousMain = m_mainDb;
    CQDDatabase* const previousFile = m_fileDb;
    SetConnections(&mainDb, &mainDb);

    int result = ResultRefused;
    if (otherEdition) {
        // The other edition's file is merged by its own road, which shows
        // its own messages.
        GetDocMergeFactory()(m_doc)->MergeDatabase(path, &mainDb, 1, mask);
    } else {
        result = RestoreArchive(mask, path);
    }
    LoadLocalKeys(-1);
    SetConnections(previousMain, previousFile);
    return result;
}

bool CMergeDB::ValidateBackup(CQDDatabase& backup, int mask)
{
    CQDRecordsetPtr check = backup.Select(QStringLiteral("PRAGMA quick_check"));
    if (!check || check->IsEOF() || check->GetValueAt(0).ToString() != QStringLiteral("ok")) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "The backup copy is damaged");
        return false;
    }
    QStringList needed{QStringLiteral("UserInfo")};
    for (int bit = 1; bit <= 8; ++bit) {
        if (IsMaskBit(mask, bit))
            needed << CategoryTables(bit);
    }
    if (IsMaskBit(mask, 4))
        needed << (m_incomingVersion == 100 ? QStringList{QStringLiteral("Role")}
                                            : QStringList{QStringLiteral("WLLink"), QStringLiteral("WLRole"),
                                                          QStringLiteral("WLGoal")});
    for (const QString& table : needed) {
        if (!HasTable(backup, table)) {
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("The backup copy lacks [") + table + u']');
            return false;
        }
        // A table of the current layout must carry every column the reader
        // takes: a missing one would be merged as empty over live data.
        // (The older layout's tables are read by its own reader.)
        const bool olderLayout = m_incomingVersion == 100
                                 && (table == QStringLiteral("Goal") || table == QStringLiteral("GoalMiddleStep")
                                     || table == QStringLiteral("WeeklyVellicor") || table == QStringLiteral("Role"));
        const QStringList missing = olderLayout || table == QStringLiteral("UserInfo")
                                        ? QStringList()
                                        : MissingColumns(MainDb(), backup, table);
        if (!missing.isEmpty()) {
            theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3,
                        QStringLiteral("The backup copy's [") + table + QStringLiteral("] lacks [")
                            + missing.join(u',') + u']');
            return false;
        }
    }
    return true;
}

qint64 CMergeDB::CountIncoming(CQDDatabase& backup, int mask)
{
    qint64 total = 0;
    for (int bit = 1; bit <= 8; ++bit) {
        if (!IsMaskBit(mask, bit))
            continue;
        for (const QString& table : CategoryTables(bit)) {
            if (table == QStringLiteral("GoalMiddleStep"))
                continue;
            CQDRecordsetPtr rs = backup.Select(QStringLiteral("Select count(*) From ") + table);
            if (rs && !rs->IsEOF())
                total += rs->GetValueAt(0).ToInt64();
        }
    }
    return total;
}

int CMergeDB::RestoreArchive(int mask, const QString& path)
{
    // Where the attachments go is read once, through this worker's own
    // connection: once the merge's transaction holds the file, a read
    // through the document's connection would wait out its busy time and
    // fail. A failed read fails the restore; no default takes its place.
    AttachmentSettings storage;
    if (!m_doc.ReadAttachmentSettings(storage, &MainDb()))
        return ResultFailed;
    // The records go where the data this planner holds is now, and its
    // list of placed files beside them. But a row names its attachment
    // file by the folder's path as it is now: renamed aside, the folder
    // would be back at its own path with rows naming the place it left.
    // So no file is placed while the folder is away.
    const QString& atPath = m_doc.GetPaths().dataFolder;
    const QString dataFolder = HeldPlace(atPath);
    if (dataFolder.isEmpty()) {
        theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("The data folder this planner holds is gone [") + atPath + u']');
        return ResultFailed;
    }
    if (dataFolder != atPath && IsMaskBit(mask, 3) && storage.PlacesFiles()) {
        theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3,
                    QStringLiteral("No attachment files are placed while the data folder is away from its path [") + atPath
                        + QStringLiteral("] Held now at [") + dataFolder + u']');
        return ResultFailed;
    }
    QTemporaryDir work(GetPrivateTempFolder() + QStringLiteral("/restore-XXXXXX"));
    if (!work.isValid()) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "No temporary folder");
        return ResultFailed;
    }
    CUnzipper unzipper(path);
    if (!unzipper.IsOpen()) {
        theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("Not an archive [") + path + u']');
        return ResultFailed;
    }
    const QString backupPath = work.filePath(QStringLiteral("KVEBack.bvdb"));
    if (!unzipper.UnzipFile(QStringLiteral("KVEBack.bvdb"), backupPath)) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "KVEBack.bvdb cannot be extracted");
        return ResultFailed;
    }
    if (m_passwordPrompt && !m_passwordPrompt(backupPath))
        return ResultRefused;
    // A Windows edition's backup holds a Jet file: its rows are read into
    // an SQLite copy, which then takes the road of our own backups.
    // Its dates arrive as that file holds them.
    std::optional<CKeepStoredDates> keepDates;
    if (IsJetFile(backupPath)) {
        QString reason;
        if (!ReplaceWithSqliteCopy(backupPath, reason, &m_notes)) {
            CUserPrompt::Current().ShowMessageDetail(IDS_19025, reason, CUserPrompt::LayoutOk);
            return ResultRefused;
        }
        keepDates.emplace();
    }

    CQDDatabase backup;
    if (!backup.OpenFile(backupPath, QString::fromLatin1(CTrellaneDoc::kDatabasePassword),
                         CQDDatabase::ReadOnlyUntrusted)) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "The backup copy cannot be opened");
        return ResultFailed;
    }
    CQDRecordsetPtr version =
        backup.Select(QStringLiteral("Select Content From UserInfo Where VariableName = 'DatabaseVersion'"));
    int number = 0;
    if (!version || version->IsEOF() || !LeadingNumber(version->GetString("Content"), number)) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "The backup copy has no version");
        return ResultFailed;
    }
    m_incomingVersion = number;
    // A newer program's layout is not this one's: merged as this one, its
    // rows would be read wrongly.
    if (number > kCurrentDatabaseVersion) {
        theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3,
                    QStringLiteral("The backup [") + path + QStringLiteral("] is of a newer version [")
                        + QString::number(number) + u']');
        CUserPrompt::Current().ShowMessage(IDS_19026, CUserPrompt::LayoutOk);
        return ResultRefused;
    }
    if (!ValidateBackup(backup, mask))
        return ResultFailed;

    m_mergeTime = NormalizeToSeconds(m_doc.Now());
    ClearGroupKeyPairs();
    m_done = 0;
    m_total = CountIncoming(backup, mask);
    Step(0);

    QList<QPair<QString, quint64>> placed;
    PlacedJournal journal(m_doc, dataFolder, m_doc.AttachmentFolder(storage));
    if (!journal.Begin(FileDb())) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "Another restore is running");
        return ResultFailed;
    }
    // The folder's names are read once for the whole run: each file's name
    // is found among them, and only the one it takes is listed.
    CFolderNames folderNames(m_doc.AttachmentFolder(storage));
    FileCreated place;
    place.announce = [&](const QString& file, quint64 inode) {
        journal.Add(file, inode);
        placed.append({file, inode});
    };
    QStringList hiddenBodies;
    place.writing = [&](const QString& body, quint64 inode) {
        journal.Add(body, inode, false);
        hiddenBodies << body;
    };
    place.names = &folderNames;
    place.bodyName = journal.BodyName();
    int result = ResultDone;
    {
        // Until the merge's transaction ends it holds the live files: the
        // UI thread's reads that can wait are put off meanwhile.
        const CTrellaneDoc::CHoldingWork holding(m_doc);
        std::optional<CQDTransaction> fileTransaction;
        if (&FileDb() != &MainDb())
            fileTransaction.emplace(FileDb());
        CQDTransaction mainTransaction(MainDb());
        if ((fileTransaction && !fileTransaction->IsActive()) || !mainTransaction.IsActive())
            return ResultFailed;
        const auto import = [&](int dataType) {
            if (result == ResultDone)
                result = ImportData(&backup, dataType);
        };
        if (IsMaskBit(mask, 1)) {
            import(DT_PRIMARYTASK);
            import(DT_MASK_TASK);
        }
        if (IsMaskBit(mask, 2)) {
            import(DT_SCHEDULE);
            import(DT_MASK_SCHEDULE);
        }
        if (IsMaskBit(mask, 3)) {
            import(DT_PLOGGROUP);
            import(DT_PLOG);
            if (result == ResultDone)
                result = RestorePlogFiles(unzipper, work.path(), storage, place);
        }
        if (IsMaskBit(mask, 4)) {
            import(DT_WEEKLYVELLICOR);
            if (result == ResultDone && (!RemoveDuplicates(DT_WLROLE) || !RemoveDuplicates(DT_WLGOAL)))
                result = ResultFailed;
        }
        if (IsMaskBit(mask, 5))
            import(DT_MAINTASK);
        if (IsMaskBit(mask, 6))
            import(DT_GOAL);
        if (IsMaskBit(mask, 7))
            import(DT_MISSION);
        if (IsMaskBit(mask, 8)) {
            import(DT_ADDRESSGROUP);
            import(DT_ADDRESSBOOK);
        }
        if (result == ResultDone && Cancelled())
            result = ResultRefused;
        // The placed files were handed to the disk as they were made; the
        // rows that name them commit only once every one is on it.
        if (result == ResultDone && !placed.isEmpty()) {
            for (const auto& [file, inode] : std::as_const(placed)) {
                if (!FlushPlacedFile(file, inode)) {
                    theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("Not written to disk [") + file + u']');
                    result = ResultFailed;
                    break;
                }
            }
            if (result == ResultDone && !FlushFolder(m_doc.AttachmentFolder(storage)))
                result = ResultFailed;
        }
        if (result == ResultDone && ((fileTransaction && !fileTransaction->Commit()) || !mainTransaction.Commit())) {
            theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "The restore cannot be committed");
            result = ResultFailed;
        }
    }
    if (result != ResultDone) {
        // A name announced but found taken holds another file: only the
        // file of the announced inode goes. A folder renamed aside while the
        // run went on took its files along: they go where it is now, and so
        // does the body this run was writing under its own hidden name when
        // the move broke it. Only there: a folder put at its path since is
        // not this planner's, even one whose files are hard links to the
        // placed ones.
        const QString placedIn = WithSlash(m_doc.AttachmentFolder(storage));
        for (const auto& [file, inode] : std::as_const(placed))
            PlacedJournal::RemovePlacedFile(placedIn + QFileInfo(file).fileName(), inode, false);
        if (!journal.BodyName().isEmpty())
            hiddenBodies << placedIn + journal.BodyName();
        for (const QString& body : std::as_const(hiddenBodies))
            PlacedJournal::RemovePlacedFile(placedIn + QFileInfo(body).fileName(), std::nullopt, false);
        // A transaction whose folder moved away under it cannot end there:
        // SQLite removes a journal by the name it made it under. Once this
        // run's connection lets go, its journals are settled where they are.
        for (const QString& file : {m_doc.GetPaths().dataFilePath, m_doc.GetPaths().fileDataFilePath}) {
            const QString now = HeldPlace(file);
            if (now.isEmpty() || now == file)
                continue;
            MainDb().Close();
            FileDb().Close();
            CQDDatabase::RemoveDeadJournalOf(now);
        }
        // The schedules the rolled-back rows offered to the alarm list are
        // gone again: the list is built anew from what is stored.
        m_doc.GetAlarmData();
        theLog.Log(kMergeDBRestoreFunction, __LINE__, result == ResultRefused ? 1 : 3,
                   result == ResultRefused ? "Cancelled; nothing restored" : "Failed; nothing restored");
    }
    journal.End();
    return result;
}

int CMergeDB::RestorePlogFiles(CUnzipper& unzipper, const QString& tempFolder,
                               const AttachmentSettings& storage, const FileCreated& placed)
{
    // An archive without attachments has none to restore.
    if (!unzipper.HasFile(QStringLiteral("KVEFBack.bvdb"))) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 1, "No attachments in the archive");
        return ResultDone;
    }
    const QString filesPath = tempFolder + QStringLiteral("/KVEFBack.bvdb");
    if (!unzipper.UnzipFile(QStringLiteral("KVEFBack.bvdb"), filesPath)) {
        theLog.Log(kMergeDBRestoreFunction, __LINE__, 3, "KVEFBack.bvdb cannot be extracted");
        return ResultFailed;
    }
    QString jetReason;
    if (IsJetFile(filesPath) && !ReplaceWithSqliteCopy(filesPath, jetReason, &m_notes))
        return ResultFailed;
    CQDDatabase files;
    if (!files.OpenFile(filesPath, QString::fromLatin1(CTrellaneDoc::kDatabasePassword), CQDDatabase::ReadOnlyUntrusted))
        return ResultFailed;
    CQDRecordsetPtr check = files.Select(QStringLiteral("PRAGMA quick_check"));
    if (!check || check->IsEOF() || check->GetValueAt(0).ToString() != QStringLiteral("ok")
        || !HasTable(files, QStringLiteral("PlogFile")))
        return ResultFailed;
    const QStringList missing = MissingColumns(FileDb(), files, QStringLiteral("PlogFile"));
    if (!missing.isEmpty()) {
        theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("The backup's attachments lack [") + missing.join(u',') + u']');
        return ResultFailed;
    }
    // The bodies stay in the file: each is taken in pieces when its row
    // comes. NULL is no body; an empty blob is a body of 0 bytes.
    CQDRecordsetPtr rs = files.Select(
        QStringLiteral("Select rowid As BodyRow, GUIDKey, PlogGUID, ModifyTime, FileName, FilePath, FileLength, "
                       "FileOrder, IsDelete, FileStream Is Not Null As HasBody From PlogFile"));
    if (!rs)
        return ResultFailed;
    m_total += rs->GetRecordCount();

    const QString bodyFolder = tempFolder + QStringLiteral("/members/");
    if (!QDir().mkpath(bodyFolder))
        return ResultFailed;
    int bodies = 0;
    while (!rs->IsEOF()) {
        if (Cancelled())
            return ResultRefused;
        Step();
        const qint64 row = rs->GetInt64("BodyRow");
        const bool hasBody = rs->GetInt("HasBody") != 0;
        auto file = std::make_unique<CPlogFile>();
        if (!m_doc.SetRSToBaseData(rs.get(), file.get(), FALSE, FALSE, TRUE, 0, &files))
            return ResultFailed;

        // The body: the blob of the row, or the member the export named in
        // the row.
        QString member;
        if (!hasBody) {
            member = RowMemberName(file->FilePath);
            if (member.isEmpty() || !unzipper.HasFile(member)) {
                theLog.LogW(kMergeDBRestoreFunction, __LINE__, 2, QStringLiteral("No member for [") + file->FileName + u']');
                continue;
            }
            if (file->FileName.isEmpty())
                file->FileName = member;
        }
        bool bodyRead = true;
        const BodyWriter writeBody = [&](int fd) {
            bodyRead = hasBody ? CopyBlobInto(files.GetConnection(), "PlogFile", "FileStream", row, fd)
                               : unzipper.UnzipInto(member, fd);
            return bodyRead;
        };
        const auto bodyFailed = [&]() {
            if (hasBody)
                theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("Body cannot be read [") + file->FileName + u']');
            else
                theLog.LogW(kMergeDBRestoreFunction, __LINE__, 3, QStringLiteral("Member cannot be extracted [") + member + u']');
            return ResultFailed;
        };
        // A body whose key has a live row is set down first, under a name
        // of this run's own, to be compared with it: the same attachment
        // with the same bytes is there already. Any other body is written
        // straight into the place the storage setting gives it.
        QString passage;
        if (HasLiveAttachment(file->GetGUIDKey())) {
            passage = bodyFolder + QString::number(++bodies);
            if (!WriteBodyToNewFile(passage, writeBody))
                return bodyFailed();
            if (IsLiveAttachment(file->GetGUIDKey(), passage)) {
                QFile::remove(passage);
                continue;
            }
        }
        // Placed by the storage setting, under a name of its own.
        file->FilePath = passage;
        file->FileStream = QByteArray();
        file->SetModifyTime(m_mergeTime);
        file->State = CPlogFile::StateRestored;
        // Listed as soon as it exists: a restore killed while writing it
        // leaves nothing the next one does not know of.
        const int stored =
            m_doc.SetFileData(file.get(), &FileDb(), placed, &storage, passage.isEmpty() ? writeBody : BodyWriter());
        if (!passage.isEmpty())
            QFile::remove(passage);
        if (stored != 1)
            return bodyRead ? ResultFailed : bodyFailed();
    }
    return ResultDone;
}

bool CMergeDB::HasLiveAttachment(const QString& key)
{
    CQDRecordsetPtr rs = FileDb().Select(QStringLiteral("Select 1 From PlogFile Where GUIDKey = ? And IsDelete = 0"), {key});
    return !rs || !rs->IsEOF(); // a failed read compares, as a live row would
}

bool CMergeDB::IsLiveAttachment(const QString& key, const QString& bodyPath)
{
    CQDRecordsetPtr rs = FileDb().Select(
        QStringLiteral("Select rowid As BodyRow, FilePath, FileStream Is Not Null As HasBody From PlogFile Where GUIDKey = ? "
                       "And IsDelete = 0"),
        {key});
    if (!rs || rs->IsEOF())
        return false;
    // Only a body that has a live row to compare with is digested.
    const BodyDigest incoming = DigestFile(bodyPath);
    if (!incoming.IsValid())
        return false;
    if (rs->GetInt("HasBody") != 0)
        return DigestBlob(FileDb().GetConnection(), "PlogFile", "FileStream", rs->GetInt64("BodyRow")) == incoming;
    const QString path = ::ConvertSpecialChars(rs->GetString("FilePath"), 1);
    return !path.isEmpty() && QFileInfo(path).isFile() && DigestFile(path) == incoming;
}
