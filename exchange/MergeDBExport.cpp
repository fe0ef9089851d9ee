// Writing a backup archive: a pruned copy of the general-data file, a pruned
// copy of the attachment file and the attachment files outside it, each an
// enciphered member of one zip.
//
// The copies are made with VACUUM INTO from connections of this worker (a
// consistent snapshot, never a copy of a file being written) into a private
// temporary folder, pruned there, compacted, and added last. The archive is
// written to a file of its own beside the target, created exclusively, and renamed
// over the target only once it is complete: a failed or cancelled export
// leaves any older archive as it was and removes what it wrote.
#include "exchange/MergeDB.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "data/CompackDatabase.h"
#include "data/FileStore.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "exchange/Zipper.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Paths.h"

namespace {

const char* const kFunction = "CMergeDB::Export";
// The partial archive: "<target>.XXXXXX.part".
const char* const kPartialSuffix = ".part";

// Removes what killed exports to target left beside it: files of our own
// pattern ("<target>.XXXXXX.part", and "<target>.tmp" of earlier versions)
// that no running export holds locked. Anything that is not a plain file of
// ours stays. True when none of ours is left there (none is being written).
bool RemoveStalePartials(const QString& target)
{
    bool cleared = true;
    const QFileInfo info(target);
    QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    const QString escaped = QRegularExpression::escape(name);
    const QStringList found =
        EntriesMatching(folder.path(), escaped + QStringLiteral("\\.") + QLatin1StringView(kRandomPartPattern)
                                           + QRegularExpression::escape(QLatin1StringView(kPartialSuffix))
                                           + u'|' + escaped + QStringLiteral("\\.tmp"));
    for (const QString& entry : found) {
        const QByteArray stale = QFile::encodeName(folder.filePath(entry));
        struct stat st {};
        if (::lstat(stale.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const int fd = OpenPlainFile(stale, O_RDONLY);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(stale.constData());
            theLog.LogW(kFunction, __LINE__, 2, QStringLiteral("Stale partial archive removed [") + entry + u']');
        } else {
            cleared = false;
        }
        ::close(fd);
    }
    return cleared;
}

// The targets of exports begun and not yet ended, one a line, in the
// per-user settings folder: a part file that a killed export left beside
// its target (a name of that day, a folder chosen once) is found by the
// next export, whatever its own target.
std::mutex g_underWayLock;

QString ExportsUnderWayPath()
{
    return QFileInfo(GetRegistryStorePath()).absolutePath() + QStringLiteral("/exports-under-way");
}

QStringList ReadExportsUnderWay()
{
    QFile file(ExportsUnderWayPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList targets;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString target = QString::fromUtf8(line);
        if (QDir::isAbsolutePath(target) && !targets.contains(target))
            targets << target;
    }
    return targets;
}

void WriteExportsUnderWay(const QStringList& targets)
{
    const QString path = ExportsUnderWayPath();
    if (targets.isEmpty()) {
        QFile::remove(path);
        return;
    }
    MakePrivateFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        theLog.LogW(kFunction, __LINE__, 2, QStringLiteral("Cannot note the exports under way [") + path + u']');
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((targets.join(u'\n') + u'\n').toUtf8());
    if (!file.commit())
        theLog.LogW(kFunction, __LINE__, 2, QStringLiteral("Cannot note the exports under way [") + path + u']');
}

// What killed exports left, wherever their targets were; the targets whose
// part files are gone are no longer noted.
void RemovePartialsOfKilledExports()
{
    const std::lock_guard lock(g_underWayLock);
    const QStringList noted = ReadExportsUnderWay();
    QStringList left;
    for (const QString& target : noted) {
        if (!RemoveStalePartials(target))
            left << target;
    }
    if (left != noted)
        WriteExportsUnderWay(left);
}

void NoteExportUnderWay(const QString& target, bool underWay)
{
    const std::lock_guard lock(g_underWayLock);
    QStringList targets = ReadExportsUnderWay();
    const QStringList before = targets;
    targets.removeAll(target);
    if (underWay)
        targets << target;
    if (targets != before)
        WriteExportsUnderWay(targets);
}

bool Run(CQDDatabase& db, const QString& sql, const CSqlParams& params = {})
{
    return db.QueryExecute(sql, params) != 0;
}

// The keys a statement selects; false when it failed.
bool Keys(CQDDatabase& db, const QString& sql, const CSqlParams& params, QStringList& keys)
{
    CQDRecordsetPtr rs = db.Select(sql, params);
    if (!rs)
        return false;
    for (; !rs->IsEOF(); rs->MoveNext())
        keys << rs->GetString("GUIDKey");
    return true;
}

} // namespace

QString CMergeDB::AddEntryName(const QString& filePath)
{
    const QString base = SafeBaseName(filePath);
    QString name = base;
    const qsizetype dot = base.lastIndexOf(u'.');
    const QString stem = dot > 0 ? base.left(dot) : base;
    const QString extension = dot > 0 ? base.mid(dot) : QString();
    for (int n = 2; m_entryNames.contains(name, Qt::CaseInsensitive); ++n)
        name = stem + u'(' + QString::number(n) + u')' + extension;
    m_entryNames << name;
    return name;
}

bool CMergeDB::PruneCopy(CQDDatabase& a, int mask, int firstDay, int lastDay)
{
    const bool range = firstDay != 0;
    const CSqlParams bounds{firstDay, lastDay};

    // Repeating records of one kind outside the range go with their
    // exception rows (whose own failures do not stop the export).
    auto pruneRepeats = [&](const QString& table, const QString& startColumn, int maskKind) {
        const QString where = QStringLiteral(" Where Repeat > 0 And (RepeatEndDate < ? or ") + startColumn
                              + QStringLiteral(" > ?)");
        QStringList keys;
        if (!Keys(a, QStringLiteral("Select GUIDKey From ") + table + where, bounds, keys))
            return false;
        for (const QString& key : keys)
            Run(a, QStringLiteral("Delete From Mask Where DataType = ? and RepeatFK = ?"), {maskKind, key});
        return Run(a, QStringLiteral("Delete From ") + table + where, bounds);
    };

    // 1: primary tasks.
    if (!IsMaskBit(mask, 1)) {
        if (!Run(a, QStringLiteral("Delete From Primarytask"))
            || !Run(a, QStringLiteral("Delete From Mask Where DataType = 1")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "Primarytask");
        if (range
            && (!Run(a, QStringLiteral("Delete From Primarytask Where Repeat = 0 And (TaskDate < ? or TaskDate > ?)"),
                     bounds)
                || !pruneRepeats(QStringLiteral("Primarytask"), QStringLiteral("TaskDate"), MASK_PRIMARYTASK)))
            return false;
    }
    // 2: schedules.
    if (!IsMaskBit(mask, 2)) {
        if (!Run(a, QStringLiteral("Delete From Schedule")) || !Run(a, QStringLiteral("Delete From Mask Where DataType = 2")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "Schedule");
        if (range
            && (!Run(a, QStringLiteral("Delete From Schedule Where Repeat = 0 And (EndTime < ? or StartTime > ?)"), bounds)
                || !pruneRepeats(QStringLiteral("Schedule"), QStringLiteral("StartTime"), MASK_SCHEDULE)))
            return false;
    }
    // 3: daily records (their attachments are prepared separately).
    if (!IsMaskBit(mask, 3)) {
        if (!Run(a, QStringLiteral("Delete From Plog")) || !Run(a, QStringLiteral("Delete From PlogGroup")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "Plog");
        if (range && !Run(a, QStringLiteral("Delete From Plog Where CreateTime < ? or CreateTime > ?"), bounds))
            return false;
    }
    // 4: weekly plans.
    if (!IsMaskBit(mask, 4)) {
        if (!Run(a, QStringLiteral("Delete From WeeklyVellicor")) || !Run(a, QStringLiteral("Delete From WLRole")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "WeeklyVellicor");
        if (range) {
            const QString where = QStringLiteral(" Where (StartDate < ? or EndDate > ?)");
            QStringList keys;
            if (!Keys(a, QStringLiteral("Select GUIDKey From WeeklyVellicor") + where, bounds, keys))
                return false;
            // Roles are not keyed by their weeks in this layout: the first
            // failure ends the loop and the roles stay in the copy.
            for (const QString& key : keys) {
                if (!Run(a, QStringLiteral("Delete From WLRole Where RoleGUIDKey = ?"), {key})) {
                    theLog.Log(kFunction, __LINE__, 2, "The roles of pruned weeks stay");
                    break;
                }
            }
            if (!Run(a, QStringLiteral("Delete From WeeklyVellicor") + where, bounds))
                return false;
        }
    }
    // 5-8: the tables without dates.
    if (!IsMaskBit(mask, 5)) {
        if (!Run(a, QStringLiteral("Delete From MainTask")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "MainTask");
    }
    if (!IsMaskBit(mask, 6)) {
        if (!Run(a, QStringLiteral("Delete From Goal")) || !Run(a, QStringLiteral("Delete From GoalMiddleStep")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "Goal");
    }
    if (!IsMaskBit(mask, 7)) {
        if (!Run(a, QStringLiteral("Delete From Mission")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "Mission");
    }
    // Contact groups stay either way.
    if (!IsMaskBit(mask, 8)) {
        if (!Run(a, QStringLiteral("Delete From AddressBook")))
            return false;
    } else {
        theLog.Log(kFunction, __LINE__, 1, "AddressBook");
    }
    return true;
}

bool CMergeDB::PrepareAttachments(CQDDatabase& liveFiles, CQDDatabase& a, const QString& pathB, bool range,
                                  QList<QPair<QString, QString>>& members)
{
    if (!range) {
        if (!Run(liveFiles, QStringLiteral("VACUUM INTO ?"), {pathB}))
            return false;
    } else if (!CopyToNewFile(QCoreApplication::applicationDirPath() + QStringLiteral("/KVEFile.vdb"), pathB)) {
        theLog.Log(kFunction, __LINE__, 3, "The blank attachment file cannot be copied");
        return false;
    }
    CQDDatabase b;
    b.SetStopFlag(m_cancel);
    if (!b.OpenFile(pathB, QString::fromLatin1(CTrellaneDoc::kDatabasePassword)))
        return false;

    // An attachment whose file lies on disk goes in as a member; its row then
    // names the member. A row holding its body keeps it.
    auto member = [&](const QString& storedPath) -> QString {
        const QString path = ::ConvertSpecialChars(storedPath, 1);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return QString();
        const QString entry = AddEntryName(path);
        members.append({path, entry});
        return entry;
    };

    if (!range) {
        CQDRecordsetPtr rs =
            b.Select(QStringLiteral("Select FilePath, GUIDKey, FileStream Is Not Null As HasBody From PlogFile"));
        if (!rs)
            return false;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            // A body in the row travels in the row, once; a file at the
            // row's path is not its body then.
            if (rs->GetInt("HasBody") != 0)
                continue;
            const QString entry = member(rs->GetString("FilePath"));
            if (!entry.isEmpty()
                && !Run(b, QStringLiteral("Update PlogFile Set FilePath=? Where GUIDKey=?"),
                        {::ConvertSpecialChars(entry, 0), rs->GetString("GUIDKey")}))
                return false;
        }
        return true;
    }

    QStringList plogs;
    if (!Keys(a, QStringLiteral("Select GUIDKey From Plog"), {}, plogs))
        return false;
    for (const QString& plog : plogs) {
        CQDRecordsetPtr rs = liveFiles.Select(
            QStringLiteral("Select * From PlogFile Where PlogGUID = ? And IsDelete = 0 Order By FileOrder Limit 4"), {plog});
        if (!rs)
            return false;
        const int pathColumn = rs->FindColumn("FilePath");
        const int bodyColumn = rs->FindColumn("FileStream");
        for (; !rs->IsEOF(); rs->MoveNext()) {
            CSqlParams row;
            QString marks;
            for (int c = 0; c < rs->GetColumnCount(); ++c) {
                row.append(rs->GetValueAt(c));
                marks += c == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
            }
            const bool hasBody = bodyColumn >= 0 && !rs->GetValueAt(bodyColumn).IsNull();
            const QString entry = hasBody ? QString() : member(rs->GetString("FilePath"));
            if (!entry.isEmpty() && pathColumn >= 0)
                row[pathColumn] = CSqlValue(::ConvertSpecialChars(entry, 0));
            if (!Run(b, QStringLiteral("Insert Into PlogFile Values (") + marks + u')', row))
                return false;
        }
    }
    return true;
}

int CMergeDB::Export(int mask, const QString& path, int firstDay, int lastDay)
{
    if (m_passwordPrompt && !m_passwordPrompt(QString()))
        return ResultRefused;
    if (path.isEmpty())
        return ResultFailed;
    // An archive into a data folder this planner no longer holds is not
    // made: the claim's message has told the user.
    if (!CDataFolderWriteGate::MayWrite(path))
        return ResultRefused;

    const QString password = QString::fromLatin1(CTrellaneDoc::kDatabasePassword);
    QTemporaryDir work(GetPrivateTempFolder() + QStringLiteral("/export-XXXXXX"));
    if (!work.isValid()) {
        theLog.Log(kFunction, __LINE__, 3, "No temporary folder");
        return ResultFailed;
    }
    const QString pathA = work.filePath(QStringLiteral("KVEBack.bvdb"));
    const QString pathB = work.filePath(QStringLiteral("KVEFBack.bvdb"));

    // The archive is made under a name of its own beside the target, held
    // locked while it is written, so that what a killed export left can be
    // told from one still running and removed: here, and beside the target
    // of any export killed before (noted until it ends).
    RemovePartialsOfKilledExports();
    RemoveStalePartials(path);
    NoteExportUnderWay(path, true);
    const auto ended = qScopeGuard([&path] { NoteExportUnderWay(path, false); });
    QByteArray partialName = QFile::encodeName(path + QStringLiteral(".XXXXXX") + QLatin1StringView(kPartialSuffix));
    const int fd = ::mkostemps(partialName.data(), int(std::strlen(kPartialSuffix)), O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("Cannot create [") + QFile::decodeName(partialName) + u']');
        if (fd >= 0) {
            ::unlink(partialName.constData());
            ::close(fd);
        }
        return ResultFailed;
    }
    const QString partial = QFile::decodeName(partialName);
    const std::unique_ptr<int, void (*)(int*)> lock(new int(fd), [](int* held) {
        ::close(*held);
        delete held;
    });

    m_entryNames.clear();
    m_done = 0;
    m_total = 0;
    const auto fail = [&]() {
        m_zipper.reset();
        ::unlink(partialName.constData());
        return Cancelled() ? int(ResultRefused) : int(ResultFailed);
    };

    m_zipper = std::make_unique<CZipper>();
    if (!m_zipper->OpenZip(partial, QStringLiteral(""), false))
        return fail();
    m_zipper->SetCancelFlag(m_cancel);
    m_zipper->SetProgress([this](qint64 bytes) { Step(bytes); });

    const CDocPaths& paths = m_doc.GetPaths();
    // Every connection of the run ends its statement at once when the run
    // is called off (the user's cancel, the end of the session): a whole
    // file's copy would otherwise run to its end first.
    CQDDatabase live;
    live.SetStopFlag(m_cancel);
    if (!m_doc.OpenHeldConnection(live, paths.dataFilePath) || !Run(live, QStringLiteral("VACUUM INTO ?"), {pathA}))
        return fail();
    live.Close();

    const int raisedLast = firstDay != 0 ? lastDay + 1 : lastDay;
    QList<QPair<QString, QString>> members;
    {
        CQDDatabase a;
        a.SetStopFlag(m_cancel);
        if (!a.OpenFile(pathA, password) || !Run(a, QStringLiteral("Drop Table If Exists Holiday"))
            || !a.DeleteWhere(QStringLiteral("Primarytask"), QStringLiteral("IsDelete = 1"))
            || !PruneCopy(a, mask, firstDay, raisedLast))
            return fail();
        if (IsMaskBit(mask, 3)) {
            CQDDatabase liveFiles;
            liveFiles.SetStopFlag(m_cancel);
            if (!m_doc.OpenHeldConnection(liveFiles, paths.fileDataFilePath)
                || !PrepareAttachments(liveFiles, a, pathB, firstDay != 0, members))
                return fail();
        }
    }
    if (Cancelled())
        return fail();

    // Compaction keeps the archive small after the pruning. A copy from
    // which nothing was pruned is compact already (VACUUM INTO wrote it):
    // it has no free page, and a second rewrite would only cost time.
    for (const QString& copy : {pathA, pathB}) {
        if (copy == pathB && !IsMaskBit(mask, 3))
            continue;
        CQDDatabase db;
        db.SetStopFlag(m_cancel);
        if (!db.OpenFile(copy, password))
            return fail();
        if (CCompackDatabase::IsWorthCompacting(copy, 0.0) && !Run(db, QStringLiteral("VACUUM")))
            return fail();
    }

    for (const auto& m : std::as_const(members))
        m_total += QFileInfo(m.first).size();
    m_total += QFileInfo(pathA).size() + (IsMaskBit(mask, 3) ? QFileInfo(pathB).size() : 0);
    Step(0);

    for (const auto& m : std::as_const(members)) {
        if (!m_zipper->AddFileToZip(m.first, m.second, true)) {
            theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("Not added [") + m.second + u']');
            return fail();
        }
    }
    if (!m_zipper->AddFileToZip(pathA, QString(), true)
        || (IsMaskBit(mask, 3) && !m_zipper->AddFileToZip(pathB, QString(), true)))
        return fail();
    const bool closed = m_zipper->CloseZip();
    m_zipper.reset();
    if (!closed || Cancelled())
        return fail();
    // Asked again at the step that changes the target's folder: the zipping
    // may have outlasted the claim. The part file, this export's own, goes.
    if (!CDataFolderWriteGate::MayWrite(path)) {
        fail();
        theLog.LogW(kFunction, __LINE__, 3,
                    QStringLiteral("Export not put in place, the data is another planner's now [") + path + u']');
        return ResultRefused;
    }
    if (std::rename(partialName.constData(), QFile::encodeName(path).constData()) != 0) {
        theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("Cannot replace [") + path + u']');
        return fail();
    }
    return ResultDone;
}
