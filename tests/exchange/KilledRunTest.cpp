// Exports, restores, merges, the close-time compaction and the start-time
// recovery from the backup killed (SIGKILL) at random moments: after the
// next start no temporary file or folder is left, both data files pass
// integrity_check, no attachment row is without its record, a restore or
// merge arrived whole or not at all, and a compaction or recovery lost no
// row. The killed runs are this test program itself, started again on one
// of its disabled cases.
#include "ExchangeKit.h"
#include "OldEditionKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <dlfcn.h>
#include <signal.h>

#include "data/DataBackup.h"
#include "data/Plog.h"
#include "data/QDTransaction.h"
#include "data/PlogFile.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "support/LogTail.h"
#include "support/TestSupport.h"
#include "ui/ShellHooks.h"

using namespace exchangetest;

// A run killed at one exact moment: when the checked copy of the backup is
// renamed onto the general-data file's path, the last step of the recovery.
// Every rename of this program passes here; only the killed run sets the
// flag.
namespace {
std::atomic<bool> g_killAtPlacingTheCopy{false};

void KillWhenPlacingTheCopy(const char* from, const char* to)
{
    if (g_killAtPlacingTheCopy && from && to && QByteArray(from).endsWith(".tmp")
        && QByteArray(to).endsWith("/KVEData.vdb"))
        ::raise(SIGKILL);
}
} // namespace

extern "C" int rename(const char* from, const char* to) noexcept
{
    KillWhenPlacingTheCopy(from, to);
    using Rename = int (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept
{
    KillWhenPlacingTheCopy(from, to);
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    return next(fromFolder, from, toFolder, to, flags);
}

namespace {

const char* const kKilledOp = "TRELLANE_KILLED_OP";
const char* const kKilledDir = "TRELLANE_KILLED_DIR";
const char* const kKilledSource = "TRELLANE_KILLED_SOURCE";
const char* const kKilledTemp = "TRELLANE_KILLED_TMP";
const char* const kKilledAt = "TRELLANE_KILLED_AT";
// The settings folder the killed run shares with the next run, as a
// planner's runs share the user's.
const char* const kKilledConfig = "TRELLANE_KILLED_CONFIG";

constexpr int kRecords = 30;
constexpr int kFilesPerRecord = 2;
// Records already in the folder a restore into taken names goes to, each
// with one attachment of the archive's name ("page.bin", "page(2).bin" ...).
constexpr int kTaken = 40;
constexpr int kOldTasks = 3000;

class KilledRun : public ExchangeFixture
{
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        if (!qEnvironmentVariableIsEmpty(kKilledOp))
            return; // the killed run itself: its folder is made by the parent
        // A data folder worth exporting: daily records with files kept in
        // the attachment folder, and its archive.
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
        QByteArray body(256 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(11);
        gen.fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
        for (int r = 0; r < kRecords; ++r) {
            const QString key = QStringLiteral("KILLED-PLOG-%1").arg(r, 3, 10, QLatin1Char('0'));
            const COleDateTime at = At(2025, 3, 1 + r % 28, 9);
            AddEntry(*m_doc, key, at);
            for (int f = 0; f < kFilesPerRecord; ++f) {
                const QString folder = m_dir.path() + QStringLiteral("/src/%1-%2").arg(r).arg(f);
                QDir().mkpath(folder);
                const QString path = folder + QStringLiteral("/page.bin");
                body[0] = char(r);
                body[1] = char(f);
                ASSERT_TRUE(WriteBytes(path, body));
                CPlogFile file;
                file.PlogGUID = key;
                file.FileName = QStringLiteral("page.bin");
                file.FilePath = path;
                file.FileOrder = f;
                file.State = CPlogFile::StateNew;
                file.SetModifyTime(at);
                ASSERT_EQ(m_doc->SetFileData(&file), 1);
            }
        }
        m_archive = m_dir.path() + QStringLiteral("/seed.mbk");
        CMergeDB merge(*m_doc);
        ASSERT_EQ(merge.Export(kAllCategories, m_archive, 0, 0), 1);
        // The other edition's file, big enough that a merge takes a while.
        m_oldPath = m_dir.path() + QStringLiteral("/QDData.vdb");
        OldFile old(m_oldPath);
        old.Exec(QStringLiteral("Begin"));
        for (int i = 1; i <= kOldTasks; ++i)
            old.Task(i, QString(), At(2024, 5, 1 + i % 28, 8), QStringLiteral("old task %1").arg(i));
        old.Exec(QStringLiteral("Commit"));
        old.Close();
        m_temp = QDir::tempPath();
    }

    // A journal entry of key, written at.
    static void AddEntry(CTrellaneDoc& doc, const QString& key, const COleDateTime& at)
    {
        CPlog plog;
        plog.Content = key;
        plog.SetCreateTime(at);
        plog.SetModifyTime(at);
        EXPECT_EQ(doc.NewData(&plog, key), 0) << key.toStdString();
    }

    // A fresh data folder for one killed run: the live files of the fixture
    // (to export) or blank ones (to restore or merge into).
    QString Folder(const QString& op, int run)
    {
        const QString folder = m_dir.path() + QStringLiteral("/%1-%2").arg(op).arg(run);
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
        if (op == QLatin1String("export") || op == QLatin1String("compact")) {
            const bool compact = op == QLatin1String("compact");
            EXPECT_TRUE(QFile::copy(compact ? m_compactData : m_dataPath, folder + QStringLiteral("/KVEData.vdb")));
            EXPECT_TRUE(QFile::copy(m_filePath, folder + QStringLiteral("/KVEFile.vdb")));
        } else if (op.startsWith(QLatin1String("recover"))) {
            // The backup holds the rows; the data file is damaged, or gone.
            EXPECT_TRUE(QFile::copy(m_recoverBackup, folder + QStringLiteral("/KVEBack.bvdb")));
            EXPECT_TRUE(QFile::copy(m_filePath, folder + QStringLiteral("/KVEFile.vdb")));
            if (op == QLatin1String("recover")) {
                QByteArray damaged(64 * 1024, Qt::Uninitialized);
                QRandomGenerator(run).fillRange(reinterpret_cast<quint32*>(damaged.data()), damaged.size() / 4);
                EXPECT_TRUE(WriteBytes(folder + QStringLiteral("/KVEData.vdb"), damaged));
            }
        } else if (op == QLatin1String("convert")) {
            // The Windows edition's pair, to be converted at the start.
            for (const char* name : {"KVEData.vdb", "KVEFile.vdb"}) {
                EXPECT_TRUE(QFile::copy(WindowsPair(name), folder + u'/' + QLatin1String(name)));
                QFile::setPermissions(folder + u'/' + QLatin1String(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
        } else {
            EXPECT_FALSE(CopyTemplate("KVEData.vdb", folder).isEmpty());
            EXPECT_FALSE(CopyTemplate("KVEFile.vdb", folder).isEmpty());
            if (op == QLatin1String("restore-taken"))
                TakeTheArchivesNames(folder);
        }
        return folder;
    }

    // Records whose attachments hold every name the archive's attachments
    // would take first.
    void TakeTheArchivesNames(const QString& folder)
    {
        const QString source = m_dir.path() + QStringLiteral("/taken/page.bin");
        QDir().mkpath(QFileInfo(source).path());
        EXPECT_TRUE(WriteBytes(source, "taken"));
        CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
        ASSERT_TRUE(doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
        for (int r = 0; r < kTaken; ++r) {
            const QString key = QStringLiteral("TAKEN-PLOG-%1").arg(r, 3, 10, QLatin1Char('0'));
            const COleDateTime at = At(2024, 3, 1 + r % 28, 9);
            AddEntry(doc, key, at);
            CPlogFile file;
            file.PlogGUID = key;
            file.FileName = QStringLiteral("page.bin");
            file.FilePath = source;
            file.State = CPlogFile::StateNew;
            file.SetModifyTime(at);
            ASSERT_EQ(doc.SetFileData(&file), 1);
        }
    }

    // Starts this program on the killed-run case; its process.
    std::unique_ptr<QProcess> Start(const QString& op, const QString& folder)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kKilledOp), op);
        env.insert(QLatin1String(kKilledDir), folder);
        env.insert(QLatin1String(kKilledSource), op == QLatin1String("merge") ? m_oldPath : m_archive);
        env.insert(QLatin1String(kKilledTemp), m_temp);
        env.insert(QLatin1String(kKilledConfig), qEnvironmentVariable("XDG_CONFIG_HOME"));
        if (!m_killAt.isEmpty())
            env.insert(QLatin1String(kKilledAt), m_killAt);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(folder + QStringLiteral("/out.log"));
        const QString killedCase = op == QLatin1String("compact") ? QStringLiteral("KilledRun.DISABLED_Close")
                                   : op.startsWith(QLatin1String("recover")) ? QStringLiteral("KilledRun.DISABLED_Recover")
                                                                              : QStringLiteral("KilledRun.DISABLED_Run");
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + killedCase, QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    // Waits for the killed run to begin its operation (its database work).
    static bool WaitBegun(QProcess& p, const QString& folder)
    {
        const QString begun = folder + QStringLiteral("/begun");
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(begun)) {
            if (p.state() == QProcess::NotRunning || t.elapsed() > 60000)
                return false;
            QThread::usleep(200);
        }
        return true;
    }

    // After the killed process: its own private root goes (the next start
    // of the planner would not know it: it belongs to the test program).
    static void RemoveChildRoot(const QString& folder)
    {
        const QString root = QString::fromUtf8(FileBytes(folder + QStringLiteral("/root")));
        if (root.startsWith(QStringLiteral("/tmp/trellane-test-")))
            QDir(root).removeRecursively();
    }

    static QString WindowsPair(const char* name)
    {
        return QStringLiteral(TRELLANE_JET_SAMPLES "/windows/v2000/") + QLatin1String(name);
    }

    // A killed conversion leaves each file of the pair either the Windows
    // original or converted with the original beside it: never neither.
    static void CheckConversionLeft(const QString& folder)
    {
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"}) {
            const QString path = folder + u'/' + QLatin1String(name);
            const QByteArray original = FileBytes(WindowsPair(name));
            if (FileBytes(path) == original)
                continue;
            EXPECT_TRUE(FileBytes(path).startsWith("SQLite format 3")) << name;
            EXPECT_EQ(FileBytes(path + QStringLiteral(".jet")), original) << name;
        }
    }

    // The next start, and what it must find.
    void CheckNextStart(const QString& op, const QString& folder)
    {
        if (op == QLatin1String("convert"))
            CheckConversionLeft(folder);
        const bool recover = op.startsWith(QLatin1String("recover"));
        if (recover) {
            PlaceAsTheStartDoes(folder);
            if (!QFileInfo::exists(folder + QStringLiteral("/KVEData.vdb")))
                testsupport::Prompt().QueueAnswer(IDOK, IDS_19047);
        }
        {
            CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
            // The files a killed restore placed go beside the start.
            WaitForWorkBeside();
            CQDDatabase& general = doc.GetGeneralDatabase();
            CQDDatabase& files = doc.GetFileDatabase();
            ASSERT_TRUE(general.IsOpen() && files.IsOpen());
            EXPECT_EQ(ValueIn(general, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            EXPECT_EQ(ValueIn(files, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));

            // No attachment row without its record, no placed file without its row.
            QSet<QString> plogs;
            for (CQDRecordsetPtr rs = general.Select(QStringLiteral("Select GUIDKey From Plog")); rs && !rs->IsEOF();
                 rs->MoveNext())
                plogs.insert(rs->GetString("GUIDKey"));
            QSet<QString> named;
            int fileRows = 0;
            for (CQDRecordsetPtr rs = files.Select(QStringLiteral("Select PlogGUID, FilePath From PlogFile"));
                 rs && !rs->IsEOF(); rs->MoveNext()) {
                ++fileRows;
                EXPECT_TRUE(plogs.contains(rs->GetString("PlogGUID"))) << rs->GetString("PlogGUID").toStdString();
                const QString path = rs->GetString("FilePath");
                named.insert(QFileInfo(path).fileName());
                if (op.startsWith(QLatin1String("restore"))) {
                    EXPECT_TRUE(QFileInfo(path).isFile()) << "a row without its file: " << path.toStdString();
                }
            }
            const QString attachments = folder + QStringLiteral("/KVEData");
            for (const QString& name : FilesIn(attachments))
                EXPECT_TRUE(named.contains(name)) << "left in the attachment folder: " << name.toStdString();

            // A restore or a merge arrives whole or not at all.
            if (op.startsWith(QLatin1String("restore"))) {
                const int taken = op == QLatin1String("restore") ? 0 : kTaken;
                EXPECT_TRUE(plogs.size() == taken || plogs.size() == taken + kRecords) << plogs.size();
                const bool whole = plogs.size() == taken + kRecords;
                EXPECT_EQ(fileRows, taken + (whole ? kRecords * kFilesPerRecord : 0));
                // The names the restore gave are the lowest free: page.bin,
                // then page(2).bin, page(3).bin ... after the taken ones.
                QStringList expected;
                for (int n = 1; n <= fileRows; ++n)
                    expected << (n == 1 ? QStringLiteral("page.bin") : QStringLiteral("page(%1).bin").arg(n));
                QStringList present = FilesIn(attachments);
                expected.sort();
                present.sort();
                EXPECT_EQ(present.join(u','), expected.join(u','));
            } else if (op == QLatin1String("merge")) {
                const int tasks = ValueIn(general, QStringLiteral("Select count(*) From Primarytask")).toInt();
                EXPECT_TRUE(tasks == 0 || tasks == kOldTasks) << tasks;
            } else if (op == QLatin1String("convert")) {
                // The next start finished what the killed one began.
                EXPECT_EQ(ValueIn(general, QStringLiteral("Select count(*) From Primarytask")), QStringLiteral("162"));
                EXPECT_EQ(ValueIn(files, QStringLiteral("Select count(*) From PlogFile")), QStringLiteral("9"));
                for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
                    EXPECT_EQ(FileBytes(folder + u'/' + QLatin1String(name) + QStringLiteral(".jet")),
                              FileBytes(WindowsPair(name)));
            } else if (op == QLatin1String("compact")) {
                EXPECT_EQ(ValueIn(general, QLatin1String(kCompactRows)), m_compactRows);
            } else if (recover) {
                // The backup's rows, and the backup as it was.
                EXPECT_EQ(ValueIn(general, QLatin1String(kCompactRows)), m_compactRows);
                EXPECT_EQ(FileBytes(folder + QStringLiteral("/KVEBack.bvdb")), FileBytes(m_recoverBackup));
            }

            // Nothing temporary beside the data files, nor in the temporary folder.
            QStringList left = FilesIn(folder);
            for (const char* ours : {"KVEData.vdb", "KVEFile.vdb", "root", "begun", "out.log"})
                left.removeAll(QLatin1String(ours));
            if (recover) {
                // The backup, and the damaged files kept under dated names.
                left.removeAll(QStringLiteral("KVEBack.bvdb"));
                left = left.filter(QRegularExpression(QStringLiteral("^(?![0-9]+KVEBack(\\([0-9]+\\))?\\.bvdb$)")));
            }
            if (op == QLatin1String("convert")) {
                for (const char* ours : {"KVEData.vdb.jet", "KVEFile.vdb.jet"})
                    left.removeAll(QLatin1String(ours));
                left = left.filter(QRegularExpression(QStringLiteral("^(?!converted\\.)")));
            }
            EXPECT_EQ(left.join(u','), QString()) << "left beside the data files";
            const QString own = QDir(GetPrivateTempFolder()).dirName();
            QStringList temps = QDir(m_temp).entryList({QStringLiteral("trellane-*")}, QDir::AllEntries | QDir::Hidden);
            temps.removeAll(own);
            EXPECT_EQ(temps.join(u','), QString()) << "left in the temporary folder";

            if (op == QLatin1String("export")) {
                // The next export, to another name in another folder (the
                // default name is the day's), removes what the killed one
                // left beside its target; the next export to the same name
                // succeeds and leaves its archive alone.
                CMergeDB merge(doc);
                ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/elsewhere")));
                EXPECT_EQ(merge.Export(kAllCategories, folder + QStringLiteral("/elsewhere/y.mbk"), 0, 0), 1);
                const QStringList killedLeft = FilesIn(folder + QStringLiteral("/out"));
                EXPECT_TRUE(killedLeft.isEmpty() || killedLeft == QStringList{QStringLiteral("x.mbk")})
                    << killedLeft.join(u',').toStdString();
                EXPECT_EQ(merge.Export(kAllCategories, folder + QStringLiteral("/out/x.mbk"), 0, 0), 1);
                EXPECT_EQ(FilesIn(folder + QStringLiteral("/out")).join(u','), QStringLiteral("x.mbk"));
            }
        }
        QDir(folder).removeRecursively();
    }

    // What the start does before the document opens the folder: a blank
    // general-data file where none is, unless the backup is there.
    static void PlaceAsTheStartDoes(const QString& folder)
    {
        PlaceBlankDataFile(QCoreApplication::applicationDirPath() + QStringLiteral("/KVEData.vdb"),
                           folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEBack.bvdb"),
                           "KilledRun");
    }

    // A general file holding many rows, compact, as the backup of each run.
    void MakeRowsFile()
    {
        m_compactData = m_dir.path() + QStringLiteral("/compact-source.vdb");
        ASSERT_TRUE(QFile::copy(m_dataPath, m_compactData));
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(m_compactData, QString()));
        CQDTransaction tx(db);
        const QString text(400, u'c');
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(db.QueryExecute(QStringLiteral("Insert Into Schedule (GUIDKey, Content, IsDelete) Values (?, ?, 0)"),
                                        {QStringLiteral("COMPACT-%1").arg(i), text}));
        // The first half as written: whole pages come free, so the close
        // finds enough free room to compact.
        ASSERT_TRUE(db.QueryExecute(QStringLiteral("Delete From Schedule Where rowid In (Select rowid From Schedule "
                                                   "Where GUIDKey Like 'COMPACT-%' Order By rowid Limit 10000)")));
        ASSERT_TRUE(tx.Commit());
        m_compactRows = ValueIn(db, QLatin1String(kCompactRows));
    }

    static int Runs(int runs)
    {
        return qEnvironmentVariableIsSet("TRELLANE_KILLED_RUNS") ? qEnvironmentVariableIntValue("TRELLANE_KILLED_RUNS")
                                                                 : runs;
    }

    // One run of op to its end (how long it takes, and that it works), then
    // runs killed at random moments of that span, each followed by the next
    // start and its checks.
    void RunThenKill(const QString& name, int runs, QRandomGenerator& gen)
    {
        const QString whole = Folder(name, 0);
        std::unique_ptr<QProcess> p = Start(name, whole);
        QElapsedTimer t;
        ASSERT_TRUE(WaitBegun(*p, whole)) << name.toStdString();
        t.start();
        ASSERT_TRUE(p->waitForFinished(120000));
        const qint64 span = std::max<qint64>(t.elapsed(), 1);
        ASSERT_EQ(p->exitCode(), 0) << name.toStdString() << ": "
                                    << FileBytes(whole + QStringLiteral("/out.log")).toStdString();
        m_lastWholeSize = QFileInfo(whole + QStringLiteral("/KVEData.vdb")).size();
        RemoveChildRoot(whole);
        CheckNextStart(name, whole);

        for (int run = 1; run <= runs; ++run) {
            const qint64 delay = qint64(gen.bounded(double(span)) * 1000); // microseconds
            SCOPED_TRACE(QStringLiteral("%1 run %2 killed after %3 us of %4 ms").arg(name).arg(run).arg(delay).arg(span).toStdString());
            const QString folder = Folder(name, run);
            p = Start(name, folder);
            ASSERT_TRUE(WaitBegun(*p, folder));
            QThread::usleep(static_cast<unsigned long>(delay));
            p->kill();
            ASSERT_TRUE(p->waitForFinished(60000));
            RemoveChildRoot(folder);
            CheckNextStart(name, folder);
            if (HasFailure())
                return;
        }
    }

    // What a compaction must keep: every row, every byte of their texts.
    static constexpr const char* kCompactRows =
        "Select count(*) || ':' || count(distinct GUIDKey) || ':' || total(length(Content)) From Schedule";

    QString m_archive;
    QString m_oldPath;
    QString m_temp;
    QString m_compactData;
    QString m_compactRows;
    QString m_recoverBackup;
    QString m_killAt;
    qint64 m_lastWholeSize = 0;
};

TEST_F(KilledRun, EveryKilledRunLeavesNothingBehind)
{
    // Each operation with the number of kills it takes.
    const struct
    {
        const char* op;
        int runs;
    } cases[] = {
        {"export", 50},
        {"restore", 50},
        // A restore whose attachments' names the folder holds already.
        {"restore-taken", 30},
        {"merge", 50},
        // The start-up conversion of the Windows edition's pair.
        {"convert", 30},
    };
    QRandomGenerator gen(20261213);
    for (const auto& c : cases) {
        const QString name = QLatin1String(c.op);
        if (name == QLatin1String("convert") && !QFileInfo::exists(WindowsPair("KVEData.vdb")))
            continue;
        const int runs = qEnvironmentVariableIsSet("TRELLANE_KILLED_RUNS")
                             ? qEnvironmentVariableIntValue("TRELLANE_KILLED_RUNS")
                             : c.runs;
        RunThenKill(name, runs, gen);
        if (HasFailure())
            return;
    }
}

TEST_F(KilledRun, ACompactionKilledAtAnyMomentLosesNothing)
{
    // A general file with room to give back: many rows, half of them gone.
    MakeRowsFile();
    QRandomGenerator gen(20261214);
    RunThenKill(QStringLiteral("compact"), Runs(30), gen);
    // The run to its end did compact the file.
    EXPECT_LT(m_lastWholeSize, QFileInfo(m_compactData).size());
}

// The start-time recovery of a damaged or missing general-data file from a
// backup holding rows, killed at random moments and at the moment its copy
// takes the data file's place: the next start has every row of the backup,
// and the backup as it was.
TEST_F(KilledRun, ARecoveryKilledAtAnyMomentLosesNothing)
{
    MakeRowsFile();
    m_recoverBackup = m_dir.path() + QStringLiteral("/backup-source.bvdb");
    {
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(m_compactData, QString()));
        ASSERT_TRUE(db.QueryExecute(QStringLiteral("VACUUM INTO ?"), {m_recoverBackup}));
    }
    const struct {
        const char* op;
        const char* killedAt; // empty: killed by the parent at a random moment
        int runs;
    } cases[] = {
        {"recover", "placing the copy", 3},
        {"recover-missing", "placing the copy", 3},
        {"recover", "", 15},
        {"recover-missing", "", 10},
    };
    QRandomGenerator gen(20261215);
    for (const auto& c : cases) {
        const QString op = QLatin1String(c.op);
        m_killAt = QLatin1String(c.killedAt);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(op, m_killAt).toStdString());
        if (m_killAt.isEmpty()) {
            RunThenKill(op, Runs(c.runs), gen);
        } else {
            for (int run = 1; run <= Runs(c.runs); ++run) {
                const QString folder = Folder(op, run);
                std::unique_ptr<QProcess> p = Start(op, folder);
                ASSERT_TRUE(p->waitForFinished(60000));
                EXPECT_EQ(p->exitStatus(), QProcess::CrashExit) << "not killed where it should be";
                RemoveChildRoot(folder);
                CheckNextStart(op, folder);
            }
        }
        if (HasFailure())
            return;
    }
}

// The close that is killed: the document's end, which compacts both files.
TEST_F(KilledRun, DISABLED_Close)
{
    const QString folder = qEnvironmentVariable(kKilledDir);
    ASSERT_FALSE(folder.isEmpty());
    qputenv("TMPDIR", qgetenv(kKilledTemp));
    qputenv("XDG_CONFIG_HOME", qgetenv(kKilledConfig));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/root"), testsupport::PrivateRoot().toUtf8()));
    CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
    ASSERT_TRUE(doc.GetGeneralDatabase().IsOpen() && doc.GetFileDatabase().IsOpen());
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/begun"), "1"));
}

// The start that is killed: the placing step and the document's open,
// which recovers the general-data file from the backup.
TEST_F(KilledRun, DISABLED_Recover)
{
    const QString folder = qEnvironmentVariable(kKilledDir);
    ASSERT_FALSE(folder.isEmpty());
    qputenv("TMPDIR", qgetenv(kKilledTemp));
    qputenv("XDG_CONFIG_HOME", qgetenv(kKilledConfig));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/root"), testsupport::PrivateRoot().toUtf8()));
    g_killAtPlacingTheCopy = !qEnvironmentVariableIsEmpty(kKilledAt);
    const bool missing = !QFileInfo::exists(folder + QStringLiteral("/KVEData.vdb"));
    if (missing)
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19047);
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/begun"), "1"));
    PlaceAsTheStartDoes(folder);
    CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
    EXPECT_TRUE(doc.IsDatabaseOpen(0) && doc.GetFileDatabase().IsOpen());
    EXPECT_TRUE(doc.IsRestoredFromBackup());
}

// Two planners started at once on a folder holding the Windows pair: one
// converts, the other waits for it and opens what it left; no second
// ".jet" name, no file of a session under one.
TEST_F(KilledRun, TwoStartsAtOnceConvertOnce)
{
    if (!QFileInfo::exists(WindowsPair("KVEData.vdb")))
        GTEST_SKIP() << "no Windows layout fixtures";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString folder = Folder(QStringLiteral("convert"), 100 + round);
        std::unique_ptr<QProcess> first = Start(QStringLiteral("convert"), folder);
        std::unique_ptr<QProcess> second = Start(QStringLiteral("convert"), folder);
        for (QProcess* p : {first.get(), second.get()}) {
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0) << FileBytes(folder + QStringLiteral("/out.log")).toStdString();
        }
        RemoveChildRoot(folder);
        QStringList files = FilesIn(folder);
        for (const char* ours : {"root", "begun", "out.log"})
            files.removeAll(QLatin1String(ours));
        EXPECT_EQ(files.filter(QStringLiteral("converted.")).size(), 1) << files.join(u',').toStdString();
        files = files.filter(QRegularExpression(QStringLiteral("^(?!converted\\.)")));
        EXPECT_EQ(files.join(u','), QStringLiteral("KVEData.vdb,KVEData.vdb.jet,KVEFile.vdb,KVEFile.vdb.jet"));
        CheckNextStart(QStringLiteral("convert"), folder);
    }
}

// The run that is killed: one operation on the folder the parent made.
TEST_F(KilledRun, DISABLED_Run)
{
    const QString op = qEnvironmentVariable(kKilledOp);
    const QString folder = qEnvironmentVariable(kKilledDir);
    const QString source = qEnvironmentVariable(kKilledSource);
    ASSERT_FALSE(op.isEmpty() || folder.isEmpty());
    // Its work folders go where the next start looks for them.
    qputenv("TMPDIR", qgetenv(kKilledTemp));
    qputenv("XDG_CONFIG_HOME", qgetenv(kKilledConfig));
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/root"), testsupport::PrivateRoot().toUtf8()));
    if (op == QLatin1String("convert")) {
        // The start itself: the document converts the pair it finds, and
        // says so beside it when it did.
        ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/begun"), "1"));
        testsupport::LogTail log;
        CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
        EXPECT_TRUE(doc.IsDatabaseOpen(0) && doc.GetFileDatabase().IsOpen());
        if (log.Text().contains(QStringLiteral("Converted the Windows data file [")))
            WriteBytes(folder + QStringLiteral("/converted.") + QString::number(QCoreApplication::applicationPid()), "1");
        return;
    }
    CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
    ASSERT_TRUE(doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
    ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
    testsupport::Prompt().QueueAnswer(IDOK); // the merge's closing notice
    CMergeDB merge(doc);
    ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/begun"), "1"));
    int result = -1;
    if (op == QLatin1String("export"))
        result = merge.Export(kAllCategories, folder + QStringLiteral("/out/x.mbk"), 0, 0);
    else if (op.startsWith(QLatin1String("restore")))
        result = merge.ImportBackup(kAllCategories, source);
    else
        result = merge.MergeDatabase(source, &doc.GetGeneralDatabase(), 1, kAllCategories);
    ShellHooks().checkProgramPassword = nullptr;
    EXPECT_EQ(result, 1) << op.toStdString();
}

} // namespace
