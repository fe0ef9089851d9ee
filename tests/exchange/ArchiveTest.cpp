// Backup archives: what the export writes (checked with unzip, openssl and
// sqlite3 too), the pruning by category and date range, the older archive
// that survives a failed export, and the restore with its failures, crafted
// members and all-or-nothing merge.
#include "ExchangeKit.h"
#include "support/ExclusiveHold.h"
#include "support/FifoGuard.h"
#include "support/JetStandIn.h"

#include <QCryptographicHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>

#include "common/QDRegistry.h"
#include "data/FileStore.h"
#include "data/BlobStream.h"
#include "data/Schedule.h"
#include "data/MainTask.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "exchange/Unzipper.h"
#include "exchange/Zipper.h"
#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"
#include "platform/Ids.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "ui/ShellHooks.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace exchangetest;

namespace {

const char* const kKeyHex = "687a6b777472626d6c71786a76736121687a6b777472626d6c71786a76736121";
const char* const kIvHex = "5A1F93C407E26B38D14C8E25B760F90A";

// Runs a shell command; its standard output (exit code checked).
QByteArray Sh(const QString& command, int* exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

QString Quote(const QString& path)
{
    return u'\'' + QString(path).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

class ArchiveTest : public ExchangeFixture
{
protected:
    void SetUp() override
    {
        ExchangeFixture::SetUp();
        m_out = m_dir.path() + QStringLiteral("/out/");
        ASSERT_TRUE(QDir().mkpath(m_out));
        m_archive = m_out + QStringLiteral("x.mbk");
        m_attachments = m_dir.path() + QStringLiteral("/KVEData/");
    }
    void Storage(int type)
    {
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QString::number(type)));
    }
    void FolderStorage() { Storage(2); }
    // A data folder of blank files held by this process's claim, as the
    // start holds it, and the document on it.
    static std::unique_ptr<CTrellaneDoc> HeldDocument(const QString& folder)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString data = CopyTemplate("KVEData.vdb", folder);
        const QString files = CopyTemplate("KVEFile.vdb", folder);
        EXPECT_EQ(CDataFolderLock::Process().Hold({folder}, {data, files}), CDataFolderLock::Held);
        return std::make_unique<CTrellaneDoc>(data, files);
    }

    QString Source(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QString dir = m_dir.path() + QStringLiteral("/src/") + folder;
        QDir().mkpath(dir);
        const QString path = dir + u'/' + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    // A daily record of that day with the given files attached, in order.
    void Plog(const QString& key, const COleDateTime& created, const QStringList& files)
    {
        CPlog plog;
        plog.Content = key;
        plog.SetCreateTime(created);
        plog.SetModifyTime(created);
        ASSERT_EQ(m_doc->NewData(&plog, key), 0);
        int order = 0;
        for (const QString& path : files) {
            CPlogFile file;
            file.PlogGUID = key;
            file.FileName = QFileInfo(path).fileName();
            file.FilePath = path;
            file.FileOrder = order++;
            file.State = CPlogFile::StateNew;
            file.SetModifyTime(created);
            ASSERT_EQ(m_doc->SetFileData(&file), 1) << path.toStdString();
        }
    }
    int Export(int mask, int first = 0, int last = 0)
    {
        CMergeDB merge(*m_doc);
        return merge.Export(mask, m_archive, first, last);
    }
    int Restore(int mask, const QString& path = QString())
    {
        CMergeDB merge(*m_doc);
        return merge.ImportBackup(mask, path.isEmpty() ? m_archive : path);
    }
    // The archive's general-data copy, deciphered into a file of its own.
    QString Unpack(const QString& member = QStringLiteral("KVEBack.bvdb"))
    {
        const QString target = m_dir.path() + QStringLiteral("/unpacked-") + QString::number(++m_unpacked);
        CUnzipper unzipper(m_archive);
        EXPECT_TRUE(unzipper.UnzipFile(member, target));
        return target;
    }
    QStringList Members()
    {
        CUnzipper unzipper(m_archive);
        QStringList names;
        UZ_FileInfo info;
        for (bool more = unzipper.GotoFirstFile(); more; more = unzipper.GotoNextFile()) {
            unzipper.GetFileInfo(info);
            names << info.name + u':' + QString::number(info.uncompressedSize);
        }
        return names;
    }
    // Every live row of the tables a restore writes (to show nothing moved).
    QString LiveState()
    {
        QString state;
        for (const char* table : {"Primarytask", "Schedule", "Plog", "PlogGroup", "MainTask", "Mask", "Goal",
                                  "AddressBook", "WeeklyVellicor"})
            state += Value(QStringLiteral("Select group_concat(GUIDKey || ModifyTime || IsDelete) From ")
                           + QLatin1StringView(table))
                     + u'|';
        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select group_concat(GUIDKey) From PlogFile"));
        state += rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QString();
        return state + u'|' + FilesIn(m_attachments).join(u',');
    }
    QString PrivateTempLeft()
    {
        return QDir(GetPrivateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',');
    }
    void LiveTask(const QString& key, const QString& content, const COleDateTime& modified, int isDelete = 0)
    {
        Put<CMainTask>(nullptr, key, content, modified, isDelete);
    }

    QString m_out;
    QString m_archive;
    QString m_attachments;
    int m_unpacked = 0;
};

const COleDateTime kT = COleDateTime(2025, 2, 1, 10, 0, 0);

TEST_F(ArchiveTest, TheArchiveHoldsEncipheredMembersOthersCanRead)
{
    FolderStorage();
    const QByteArray first(100, 'f');
    Plog(QStringLiteral("P1"), kT, {Source(QStringLiteral("1"), QStringLiteral("a.txt"), first)});
    Plog(QStringLiteral("P2"), kT,
         {Source(QStringLiteral("2"), QStringLiteral("a.txt"), "other"),
          Source(QStringLiteral("2"), QStringLiteral("empty.txt"), QByteArray()),
          Source(QStringLiteral("2"), QStringLiteral("full.bin"), QByteArray(2032, 'x')),
          Source(QStringLiteral("2"), QStringLiteral("more.bin"), QByteArray(2033, 'y'))});
    Exec(QStringLiteral("Insert Into Primarytask (GUIDKey, Content, IsDelete) Values ('GONE', 'x', 1)"));

    ASSERT_EQ(Export(kAllCategories), 1);
    const QStringList members = Members();
    ASSERT_EQ(members.size(), 7);
    EXPECT_EQ(members.mid(0, 5), (QStringList{QStringLiteral("a.txt:112"), QStringLiteral("a(2).txt:16"),
                                              QStringLiteral("empty.txt:0"), QStringLiteral("full.bin:2048"),
                                              QStringLiteral("more.bin:2064")}));
    EXPECT_TRUE(members[5].startsWith(QStringLiteral("KVEBack.bvdb:")));
    EXPECT_TRUE(members[6].startsWith(QStringLiteral("KVEFBack.bvdb:")));
    // The archive's rows name the members.
    const QString files = Unpack(QStringLiteral("KVEFBack.bvdb"));
    EXPECT_EQ(Shell(files, QStringLiteral("select group_concat(FilePath, ',') from PlogFile")),
              QStringLiteral("a.txt,a(2).txt,empty.txt,full.bin,more.bin"));

    // Tools we did not write read what the export wrote.
    int code = -1;
    Sh(QStringLiteral("unzip -t ") + Quote(m_archive), &code);
    EXPECT_EQ(code, 0);
    // Deflated at the fastest level: ciphertext does not shrink.
    const QByteArray listing = Sh(QStringLiteral("zipinfo ") + Quote(m_archive));
    EXPECT_EQ(listing.count("defS"), 7) << listing.constData();
    // Every member deflated (method 8), and sound to python's reader too.
    EXPECT_EQ(Sh(QStringLiteral("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                "print(z.testzip(), sorted({i.compress_type for i in z.infolist()}))' ")
                 + Quote(m_archive)),
              QByteArray("None [8]\n"));
    const QString openssl = QStringLiteral("openssl enc -d -aes-256-cbc -K %1 -iv %2")
                                .arg(QLatin1StringView(kKeyHex), QLatin1StringView(kIvHex));
    EXPECT_EQ(Sh(QStringLiteral("unzip -p ") + Quote(m_archive) + QStringLiteral(" a.txt | ") + openssl), first);
    const QString pieces = m_dir.path() + QStringLiteral("/pieces");
    const QString whole = m_dir.path() + QStringLiteral("/whole.db");
    Sh(QStringLiteral("mkdir -p %1 && cd %1 && unzip -p %2 KVEBack.bvdb | split -b 2048 - p && for f in p*; do %3 -in "
                      "$f; done > %4")
           .arg(Quote(pieces), Quote(m_archive), openssl, Quote(whole)));
    EXPECT_EQ(Shell(whole, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_FALSE(Shell(whole, QStringLiteral(".tables")).contains(QStringLiteral("Holiday")));
    EXPECT_EQ(Shell(whole, QStringLiteral("select count(*) from Primarytask where IsDelete=1")), QStringLiteral("0"));
    EXPECT_EQ(PrivateTempLeft(), QString());
}

TEST_F(ArchiveTest, ARangeKeepsWhatLiesInsideIt)
{
    const int d1 = 45717; // 2025-03-01
    const int d2 = 45726; // 2025-03-10
    const QString task = QStringLiteral(
        "Insert Into Primarytask (GUIDKey, Content, TaskDate, Repeat, RepeatEndDate, IsDelete) Values (?, 'x', ?, ?, ?, 0)");
    Exec(task, {QStringLiteral("ON_D2"), d2, 0, 0});
    Exec(task, {QStringLiteral("ON_D2_1"), d2 + 1, 0, 0});
    Exec(task, {QStringLiteral("ON_D2_2"), d2 + 2, 0, 0});
    Exec(task, {QStringLiteral("ENDED"), d1 - 30, 1, d1 - 1});
    Exec(task, {QStringLiteral("RUNNING"), d1 - 30, 1, d1 + 100});
    Exec(QStringLiteral("Insert Into Mask (GUIDKey, DataType, RepeatFK, IsDelete) Values ('M1', 1, 'ENDED', 0)"));
    Exec(QStringLiteral("Insert Into Mask (GUIDKey, DataType, RepeatFK, IsDelete) Values ('M2', 1, 'RUNNING', 0)"));
    Plog(QStringLiteral("IN"), COleDateTime(double(d2) + 0.5), {});
    Plog(QStringLiteral("AFTER"), COleDateTime(double(d2 + 1) + 10.0 / 24.0), {});

    ASSERT_EQ(Export(kAllCategories, d1, d2), 1);
    const QString copy = Unpack();
    EXPECT_EQ(Shell(copy, QStringLiteral("select group_concat(GUIDKey) from (select GUIDKey from Primarytask order by "
                                         "GUIDKey)")),
              QStringLiteral("ON_D2,ON_D2_1,RUNNING"));
    EXPECT_EQ(Shell(copy, QStringLiteral("select group_concat(GUIDKey) from Mask")), QStringLiteral("M2"));
    EXPECT_EQ(Shell(copy, QStringLiteral("select group_concat(GUIDKey) from Plog")), QStringLiteral("IN"));
    // What the range pruned is compacted away.
    EXPECT_EQ(Shell(copy, QStringLiteral("PRAGMA freelist_count")), QStringLiteral("0"));
}

TEST_F(ArchiveTest, ClearedCategoriesAreLeftOut)
{
    Put<CMainTask>(nullptr, QStringLiteral("M"), QStringLiteral("x"), kT);
    Exec(QStringLiteral("Insert Into AddressBook (GUIDKey, Name, IsDelete) Values ('A', '김', 0)"));
    ASSERT_EQ(Export(kAllCategories & ~(1 << 3) & ~(1 << 8)), 1);
    EXPECT_FALSE(Members().join(u',').contains(QStringLiteral("KVEFBack.bvdb")));
    const QString copy = Unpack();
    EXPECT_EQ(Shell(copy, QStringLiteral("select count(*) from AddressBook")), QStringLiteral("0"));
    EXPECT_NE(Shell(copy, QStringLiteral("select count(*) from AddressGroup")), QStringLiteral("0"));
    EXPECT_EQ(Shell(copy, QStringLiteral("select count(*) from MainTask")), QStringLiteral("1"));
}

TEST_F(ArchiveTest, ARangedExportInFolderStorageCopiesNothingAndRestoresTheAttachment)
{
    FolderStorage();
    const QByteArray body("Irish names");
    Plog(QStringLiteral("P"), kT, {Source(QStringLiteral("1"), QStringLiteral("O'Brien.txt"), body)});
    const QStringList before = FilesIn(m_attachments);
    ASSERT_EQ(before, QStringList{QStringLiteral("O'Brien.txt")});

    ASSERT_EQ(Export(kAllCategories, int(kT.m_dt) - 1, int(kT.m_dt) + 1), 1);
    EXPECT_EQ(FilesIn(m_attachments), before);
    EXPECT_TRUE(Members().first().startsWith(QStringLiteral("O'Brien.txt:")));

    // Gone from the live store, the attachment comes back from the archive.
    ASSERT_TRUE(QFile::remove(m_attachments + QStringLiteral("O'Brien.txt")));
    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(FilesIn(m_attachments), before);
    EXPECT_EQ(FileBytes(m_attachments + QStringLiteral("O'Brien.txt")), body);
    CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select FileName, PlogGUID From PlogFile"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetString("FileName"), QStringLiteral("O'Brien.txt"));
    EXPECT_EQ(rs->GetString("PlogGUID"), QStringLiteral("P"));
}

TEST_F(ArchiveTest, AFailedOrCancelledExportLeavesTheOlderArchive)
{
    ASSERT_TRUE(WriteBytes(m_archive, "the older archive"));

    // A statement failing on the copy.
    Exec(QStringLiteral("Create Trigger refuse Before Delete On MainTask Begin Select Raise(Abort, 'no'); End"));
    Put<CMainTask>(nullptr, QStringLiteral("M"), QStringLiteral("x"), kT);
    EXPECT_EQ(Export(kAllCategories & ~(1 << 5)), 0);
    EXPECT_EQ(FileBytes(m_archive), QByteArray("the older archive"));
    Exec(QStringLiteral("Drop Trigger refuse"));

    std::atomic<bool> cancel{true};
    CMergeDB merge(*m_doc);
    merge.SetCancelFlag(&cancel);
    EXPECT_EQ(merge.Export(kAllCategories, m_archive, 0, 0), 2);
    EXPECT_EQ(FileBytes(m_archive), QByteArray("the older archive"));
    EXPECT_EQ(FilesIn(m_out), QStringList{QStringLiteral("x.mbk")});
    EXPECT_EQ(PrivateTempLeft(), QString());
}

TEST_F(ArchiveTest, ARestoreMergesByTheRule)
{
    LiveTask(QStringLiteral("KEPT"), QStringLiteral("backup"), kT);
    LiveTask(QStringLiteral("OLDER"), QStringLiteral("backup"), kT);
    LiveTask(QStringLiteral("DELETED"), QStringLiteral("backup"), kT, 1);
    ASSERT_EQ(Export(kAllCategories), 1);

    // Later live edit wins; a live row older than the backup's loses; a row
    // gone since comes back deleted.
    Exec(QStringLiteral("Update MainTask Set Content = 'live', ModifyTime = ? Where GUIDKey = 'KEPT'"),
         {CSqlValue(kT + COleDateTimeSpan(1, 0, 0, 0))});
    Exec(QStringLiteral("Update MainTask Set Content = 'live', ModifyTime = ? Where GUIDKey = 'OLDER'"),
         {CSqlValue(kT - COleDateTimeSpan(1, 0, 0, 0))});
    Exec(QStringLiteral("Delete From MainTask Where GUIDKey = 'DELETED'"));

    EXPECT_EQ(Restore(0), 1);
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey = 'OLDER'")), QStringLiteral("live"));
    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey = 'KEPT'")), QStringLiteral("live"));
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey = 'OLDER'")), QStringLiteral("backup"));
    EXPECT_NEAR(Value(QStringLiteral("Select ModifyTime From MainTask Where GUIDKey = 'OLDER'")).toDouble(),
                TestNow().m_dt, 1e-9);
    EXPECT_EQ(Value(QStringLiteral("Select IsDelete From MainTask Where GUIDKey = 'DELETED'")), QStringLiteral("1"));
    EXPECT_EQ(PrivateTempLeft(), QString());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ArchiveTest, RestoredAttachmentsTakeNamesOfTheirOwn)
{
    FolderStorage();
    Plog(QStringLiteral("P"), kT, {Source(QStringLiteral("1"), QStringLiteral("x.txt"), "body")});
    ASSERT_EQ(Export(kAllCategories), 1);
    EXPECT_EQ(Restore(kAllCategories & ~(1 << 3)), 1);
    EXPECT_EQ(FilesIn(m_attachments), QStringList{QStringLiteral("x.txt")});
    // The same attachment with the same bytes is there: not copied again.
    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(FilesIn(m_attachments), QStringList{QStringLiteral("x.txt")});
    // x.txt is no attachment of the store any more, only a file of that name.
    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(FilesIn(m_attachments), (QStringList{QStringLiteral("x(2).txt"), QStringLiteral("x.txt")}));
    EXPECT_EQ(FileBytes(m_attachments + QStringLiteral("x(2).txt")), QByteArray("body"));
}

TEST_F(ArchiveTest, AFailingOrCancelledRestoreChangesNothing)
{
    FolderStorage();
    LiveTask(QStringLiteral("T"), QStringLiteral("backup"), kT);
    Exec(QStringLiteral("Insert Into Schedule (GUIDKey, ModifyTime, Content, IsDelete) Values ('S', ?, 'x', 0)"),
         {CSqlValue(kT)});
    Plog(QStringLiteral("P"), kT, {Source(QStringLiteral("1"), QStringLiteral("x.txt"), "body")});
    ASSERT_EQ(Export(kAllCategories), 1);
    // Everything gone from the live store, so a restore writes every kind.
    for (const char* table : {"MainTask", "Schedule", "Plog"})
        Exec(QStringLiteral("Delete From ") + QLatin1StringView(table));
    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
    const QString before = LiveState();

    for (const char* table : {"Schedule", "MainTask"}) {
        SCOPED_TRACE(table);
        Exec(QStringLiteral("Create Trigger refuse Before Insert On ") + QLatin1StringView(table)
             + QStringLiteral(" Begin Select Raise(Abort, 'refused'); End"));
        testsupport::Prompt().QueueAnswer(IDOK); // the store's own message of the failed insert
        EXPECT_EQ(Restore(kAllCategories), 0);
        EXPECT_EQ(LiveState(), before);
        Exec(QStringLiteral("Drop Trigger refuse"));
        testsupport::Prompt().Reset();
    }

    std::atomic<bool> cancel{false};
    CMergeDB merge(*m_doc);
    merge.SetCancelFlag(&cancel);
    merge.SetProgress([&](qint64 done, qint64 total) {
        if (total > 0 && done * 2 >= total)
            cancel.store(true);
    });
    EXPECT_EQ(merge.ImportBackup(kAllCategories, m_archive), 2);
    EXPECT_EQ(LiveState(), before);
    EXPECT_EQ(PrivateTempLeft(), QString());
}

TEST_F(ArchiveTest, CraftedMemberNamesStayInsideTheirFolders)
{
    FolderStorage();
    // The backup copy and an attachment file whose rows name members by
    // paths that lead elsewhere.
    const QString work = m_dir.path() + QStringLiteral("/craft/");
    QDir().mkpath(work);
    ASSERT_TRUE(Db().QueryExecute(QStringLiteral("VACUUM INTO ?"), {work + QStringLiteral("KVEBack.bvdb")}));
    const QString files = CopyTemplate("KVEFile.vdb", work.chopped(1));
    ASSERT_TRUE(QFile::rename(files, work + QStringLiteral("KVEFBack.bvdb")));
    {
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(work + QStringLiteral("KVEFBack.bvdb"), QString()));
        int n = 0;
        for (const char* path : {"../evil.txt", "/tmp/evil.txt", "..\\evil.txt", "../../nothing.txt", "evil.txt"}) {
            ASSERT_TRUE(db.QueryExecute(QStringLiteral("Insert Into PlogFile Values (?, 'P', 2.0, ?, ?, 4, null, ?, 0)"),
                                        {QStringLiteral("F%1").arg(n), QString::fromLatin1(path),
                                         QString::fromLatin1(path), n}));
            ++n;
        }
    }
    const QString payload = Source(QStringLiteral("c"), QStringLiteral("evil.txt"), "evil");
    {
        CZipper zipper(m_archive);
        for (const char* name : {"../evil.txt", "/tmp/evil.txt", "..\\evil.txt", "evil.txt"})
            ASSERT_TRUE(zipper.AddFileToZip(payload, QLatin1StringView(name), false));
        ASSERT_TRUE(zipper.AddFileToZip(work + QStringLiteral("KVEBack.bvdb"), QString(), true));
        ASSERT_TRUE(zipper.AddFileToZip(work + QStringLiteral("KVEFBack.bvdb"), QString(), true));
    }
    QFile::remove(payload);
    EXPECT_EQ(Restore(kAllCategories), 1);

    QStringList outside;
    for (const QString& root : {m_dir.path(), QDir::tempPath(), QStringLiteral("/tmp")}) {
        for (const QString& found : FindFiles(root, QStringLiteral("evil.txt")))
            if (!found.startsWith(m_attachments))
                outside << found;
    }
    EXPECT_EQ(outside, QStringList());
    // Only the bare name the export gives names a member: a row carrying a
    // path takes no member's bytes.
    EXPECT_EQ(FilesIn(m_attachments), QStringList{QStringLiteral("evil.txt")});
    EXPECT_EQ(FileBytes(m_attachments + QStringLiteral("evil.txt")), QByteArray("evil"));
    EXPECT_EQ(m_doc->GetFileDatabase().Select(QStringLiteral("Select * From PlogFile"))->GetRecordCount(), 1);
}

TEST_F(ArchiveTest, ABadArchiveFailsWithTheLiveFilesUntouched)
{
    Put<CMainTask>(nullptr, QStringLiteral("M"), QStringLiteral("x"), kT);
    ASSERT_EQ(Export(kAllCategories), 1);
    const QByteArray good = FileBytes(m_archive);
    Db().Close();
    m_doc->GetFileDatabase().Close();
    const QByteArray live = FileBytes(m_dataPath) + FileBytes(m_filePath);

    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"missing file", [&] { QFile::remove(m_archive); }},
        {"not a zip", [&] { WriteBytes(m_archive, "just text"); }},
        {"cut short", [&] { WriteBytes(m_archive, good.left(good.size() / 2)); }},
        {"no KVEBack.bvdb",
         [&] {
             QFile::remove(m_archive);
             CZipper zipper(m_archive);
             zipper.AddFileToZip(Source(QStringLiteral("n"), QStringLiteral("other.txt"), "x"), QString(), true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_archive, good);
        c.make();
        EXPECT_EQ(Restore(kAllCategories), 0);
        EXPECT_EQ(FileBytes(m_dataPath) + FileBytes(m_filePath), live);
        EXPECT_EQ(PrivateTempLeft(), QString());
    }
    {
        // Another key.
        WriteBytes(m_archive, good);
        CQDRegistry registry;
        registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
        registry.SetString(QStringLiteral("CipherKey"), QStringLiteral("another key of thirty-two bytes!"));
        EXPECT_EQ(Restore(kAllCategories), 0);
        registry.DeleteValue(QStringLiteral("CipherKey"));
    }
    // An unopenable live file.
    const QString kept = m_dataPath + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(m_dataPath, kept));
    EXPECT_EQ(Restore(kAllCategories), 0);
    ASSERT_TRUE(QFile::rename(kept, m_dataPath));
    EXPECT_EQ(FileBytes(m_dataPath) + FileBytes(m_filePath), live);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ArchiveTest, AWindowsDataFileOrARefusedPasswordIsNotRestored)
{
    const QString work = m_dir.path() + QStringLiteral("/jet/");
    QDir().mkpath(work);
    QByteArray jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    ASSERT_TRUE(WriteBytes(work + QStringLiteral("KVEBack.bvdb"), jet));
    {
        CZipper zipper(m_archive);
        ASSERT_TRUE(zipper.AddFileToZip(work + QStringLiteral("KVEBack.bvdb"), QString(), true));
    }
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19025);
    EXPECT_EQ(Restore(kAllCategories), 2);
    EXPECT_EQ(Messages(), QList<int>{IDS_19025});

    ASSERT_EQ(Export(kAllCategories), 1);
    CMergeDB merge(*m_doc);
    QString asked;
    merge.SetPasswordPrompt([&](const QString& path) {
        asked = path;
        EXPECT_TRUE(QFile::exists(path));
        return FALSE;
    });
    EXPECT_EQ(merge.ImportBackup(kAllCategories, m_archive), 2);
    EXPECT_TRUE(asked.endsWith(QStringLiteral("KVEBack.bvdb")));
    EXPECT_FALSE(QFile::exists(asked));
    EXPECT_EQ(PrivateTempLeft(), QString());
}

// A Windows edition's backup: its data member is a Jet file, whose rows
// take the road of our own backups, by the rule against the live rows.
TEST_F(ArchiveTest, AWindowsBackupIsRestoredThroughItsRows)
{
    LiveTask(QStringLiteral("K-LATER"), QStringLiteral("live, later"), kT + COleDateTimeSpan(1, 0, 0, 0));
    Put<CMainTask>(&m_in, QStringLiteral("K-LATER"), QStringLiteral("backup, older"), kT);
    Put<CMainTask>(&m_in, QStringLiteral("K-NEW"), QStringLiteral("from Windows"), kT);
    // A time the Windows program stored off the whole second arrives as it
    // was stored.
    ASSERT_TRUE(m_in.QueryExecute(QStringLiteral("Update MainTask Set CreateTime = 39334.583333 Where GUIDKey='K-NEW'")));
    m_in.Close();
    testsupport::CJetStandIn standIn;
    const QString work = m_dir.path() + QStringLiteral("/jet/");
    QDir().mkpath(work);
    ASSERT_FALSE(standIn.Write(work + QStringLiteral("KVEBack.bvdb"), m_inPath).isEmpty());
    {
        CZipper zipper(m_archive);
        ASSERT_TRUE(zipper.AddFileToZip(work + QStringLiteral("KVEBack.bvdb"), QString(), true));
    }
    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey='K-NEW'")),
              QStringLiteral("from Windows"));
    EXPECT_EQ(Value(QStringLiteral("Select CreateTime = 39334.583333 From MainTask Where GUIDKey='K-NEW'")),
              QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey='K-LATER'")),
              QStringLiteral("live, later"));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(PrivateTempLeft(), QString());
}

TEST_F(ArchiveTest, AKilledExportDoesNotBlockTheNextOne)
{
    // What killed exports left beside the target (the older fixed name and
    // the partial files of our own pattern) goes; a partial that a running
    // export holds, and anything not a plain file, stay.
    ASSERT_TRUE(WriteBytes(m_archive + QStringLiteral(".tmp"), "left by an older version"));
    ASSERT_TRUE(WriteBytes(m_archive + QStringLiteral(".Ab12Cd.part"), "left by a killed export"));
    const QString running = m_archive + QStringLiteral(".Zz99Yy.part");
    ASSERT_TRUE(WriteBytes(running, "being written"));
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(QDir().mkpath(m_archive + QStringLiteral(".Dir123.part")));

    ASSERT_EQ(Export(kAllCategories), 1);
    EXPECT_EQ(FilesIn(m_out), (QStringList{QStringLiteral("x.mbk"), QStringLiteral("x.mbk.Zz99Yy.part")}));
    EXPECT_TRUE(QFileInfo(m_archive + QStringLiteral(".Dir123.part")).isDir());
    ::close(held);
    // The same name again, the same day.
    ASSERT_EQ(Export(kAllCategories), 1);
    EXPECT_EQ(FilesIn(m_out), QStringList{QStringLiteral("x.mbk")});
    EXPECT_EQ(Restore(kAllCategories), 1);
}

// The live attachments by key: sha256 of the body, wherever it is kept.
QMap<QString, QByteArray> AttachmentDigests(CTrellaneDoc& doc)
{
    QMap<QString, QByteArray> digests;
    CQDRecordsetPtr rs = doc.GetFileDatabase().Select(
        QStringLiteral("Select GUIDKey, FilePath, FileStream, FileStream Is Null As NoBody From PlogFile"));
    for (; rs && !rs->IsEOF(); rs->MoveNext()) {
        const QByteArray body = rs->GetInt("NoBody") ? FileBytes(rs->GetString("FilePath")) : rs->GetBlob("FileStream");
        const bool present = !rs->GetInt("NoBody") || QFileInfo(rs->GetString("FilePath")).isFile();
        digests.insert(rs->GetString("GUIDKey"),
                       present ? QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + u':'
                                     + QByteArray::number(body.size())
                               : QByteArray("missing"));
    }
    return digests;
}

TEST_F(ArchiveTest, ARoundTripGivesEveryAttachmentItsOwnBytesInEitherStorage)
{
    QByteArray big(5 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    for (const int storage : {0, 2}) {
        SCOPED_TRACE(storage);
        const QString n = QString::number(storage);
        Storage(storage);
        const QString plog = QStringLiteral("P") + n;
        Plog(plog, kT,
             {Source(QStringLiteral("a") + n, QStringLiteral("empty.txt"), QByteArray()),
              Source(QStringLiteral("a") + n, QStringLiteral("same.txt"), "first folder"),
              Source(QStringLiteral("b") + n, QStringLiteral("same.txt"), "second folder, same name"),
              Source(QStringLiteral("c") + n, QStringLiteral("노래.mp3"), QByteArray(2032, 's'))});
        Plog(plog + QStringLiteral("B"), kT, {Source(QStringLiteral("d") + n, QStringLiteral("big.bin"), big)});
        // Two rows whose files were gone when the backup was made.
        for (const char* key : {"GONE1", "GONE2"})
            ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(
                QStringLiteral("Insert Into PlogFile Values (?, ?, ?, '노래.mp3', ?, 2032, null, 9, 0)"),
                {QLatin1StringView(key) + n, plog, CSqlValue(kT), m_dir.path() + QStringLiteral("/gone/노래.mp3")}));
        // In the database the bodies no longer need their sources.
        if (storage == 0)
            QDir(m_dir.path() + QStringLiteral("/src")).removeRecursively();
        QMap<QString, QByteArray> expected = AttachmentDigests(*m_doc);
        ASSERT_EQ(expected.size(), 7);

        ASSERT_EQ(Export(kAllCategories), 1);
        // Into a blank store.
        ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
        Exec(QStringLiteral("Delete From Plog"));
        QDir(m_attachments).removeRecursively();
        EXPECT_EQ(Restore(kAllCategories), 1);
        for (const char* key : {"GONE1", "GONE2"})
            expected.remove(QLatin1StringView(key) + n);
        EXPECT_EQ(AttachmentDigests(*m_doc), expected);
        const QStringList files = FilesIn(m_attachments);
        EXPECT_EQ(files.size(), storage == 0 ? 0 : 5);

        // Restored again: nothing already there is copied twice.
        EXPECT_EQ(Restore(kAllCategories), 1);
        EXPECT_EQ(AttachmentDigests(*m_doc), expected);
        EXPECT_EQ(FilesIn(m_attachments), files);
        EXPECT_EQ(PrivateTempLeft(), QString());

        ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
        Exec(QStringLiteral("Delete From Plog"));
        QDir(m_attachments).removeRecursively();
    }
}

TEST_F(ArchiveTest, ABodyInTheDatabaseIsArchivedOnceNeverTakenFromItsPath)
{
    // Stored in the database, the row keeps the path it came from; a file
    // there now is not its body and is no business of the backup.
    const QString source = Source(QStringLiteral("s"), QStringLiteral("secret.txt"), "the stored body");
    Plog(QStringLiteral("P"), kT, {source});
    ASSERT_TRUE(WriteBytes(source, "somebody else's file now"));
    ASSERT_EQ(Export(kAllCategories), 1);
    QStringList names;
    for (const QString& m : Members())
        names << m.section(u':', 0, 0);
    EXPECT_EQ(names, (QStringList{QStringLiteral("KVEBack.bvdb"), QStringLiteral("KVEFBack.bvdb")}));

    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Plog")), QStringLiteral("1"));
    CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select FilePath, FileStream From PlogFile"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetBlob("FileStream"), QByteArray("the stored body"));
    // The restored row names no outside file a later backup could take.
    EXPECT_EQ(rs->GetString("FilePath"), QString());
}

TEST_F(ArchiveTest, RestoredRecordsJoinTheLiveGroupOfTheirGroupsName)
{
    // The live store has groups of the backup's names under other keys.
    Exec(QStringLiteral("Insert Into PlogGroup (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) Values ('BG', 2, 2, "
                        "'업무', 0)"));
    Exec(QStringLiteral("Insert Into AddressGroup (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) Values ('BA', "
                        "2, 2, '동호회', 0)"));
    Exec(QStringLiteral("Insert Into Plog (GUIDKey, CreateTime, ModifyTime, Content, GroupGUID, IsDelete) Values "
                        "('PL', 2, 2, 'x', 'BG', 0)"));
    Exec(QStringLiteral("Insert Into AddressBook (GUIDKey, Name, GroupGUID, IsDelete) Values ('AB', '김', 'BA', 0)"));
    ASSERT_EQ(Export(kAllCategories), 1);
    Exec(QStringLiteral("Delete From Plog"));
    Exec(QStringLiteral("Delete From AddressBook"));
    Exec(QStringLiteral("Update PlogGroup Set GUIDKey = 'LG' Where GUIDKey = 'BG'"));
    Exec(QStringLiteral("Update AddressGroup Set GUIDKey = 'LA' Where GUIDKey = 'BA'"));

    EXPECT_EQ(Restore(kAllCategories), 1);
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"Select GroupGUID From Plog Where GUIDKey = 'PL'", "LG"},
        {"Select GroupGUID From AddressBook Where GUIDKey = 'AB'", "LA"},
        {"Select count(*) From PlogGroup Where Content = '업무'", "1"},
        {"Select count(*) From AddressGroup Where Content = '동호회'", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(QString::fromUtf8(c.sql)), QLatin1StringView(c.expected)) << c.sql;
}

TEST_F(ArchiveTest, AnArchiveThisProgramCannotReadWhollyIsRefusedWithTheLiveDataAsItWas)
{
    FolderStorage();
    LiveTask(QStringLiteral("M"), QStringLiteral("the text"), kT);
    Plog(QStringLiteral("P"), kT, {Source(QStringLiteral("1"), QStringLiteral("x.txt"), QByteArray(5000, 'x'))});
    const QString work = m_dir.path() + QStringLiteral("/craft/");
    QDir().mkpath(work);
    const QString copy = work + QStringLiteral("KVEBack.bvdb");
    const QString files = work + QStringLiteral("KVEFBack.bvdb");
    // The archive's copy is later than the live rows, so a merge would
    // write every row.
    const auto make = [&](const QString& change, const QString& filesChange) {
        QFile::remove(copy);
        QFile::remove(files);
        QFile::remove(m_archive);
        EXPECT_TRUE(Db().QueryExecute(QStringLiteral("VACUUM INTO ?"), {copy}));
        EXPECT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("VACUUM INTO ?"), {files}));
        {
            // The row names its member, as the export writes it.
            CQDDatabase db;
            EXPECT_TRUE(db.OpenFile(files, QString()));
            EXPECT_TRUE(db.QueryExecute(QStringLiteral("Update PlogFile Set FilePath = 'x.txt'")));
        }
        for (const auto& [path, sql] : {std::pair{copy, change}, std::pair{files, filesChange}}) {
            if (sql.isEmpty())
                continue;
            CQDDatabase db;
            EXPECT_TRUE(db.OpenFile(path, QString()));
            for (const QString& statement : sql.split(u';'))
                EXPECT_TRUE(db.QueryExecute(statement)) << statement.toStdString();
        }
        {
            CQDDatabase db;
            EXPECT_TRUE(db.OpenFile(copy, QString()));
            EXPECT_TRUE(db.QueryExecute(QStringLiteral("Update MainTask Set ModifyTime = ModifyTime + 10")));
        }
        CZipper zipper(m_archive);
        EXPECT_TRUE(zipper.AddFileToZip(m_attachments + QStringLiteral("x.txt"), QStringLiteral("x.txt"), true));
        EXPECT_TRUE(zipper.AddFileToZip(copy, QString(), true));
        EXPECT_TRUE(zipper.AddFileToZip(files, QString(), true));
    };
    const QString before = LiveState() + Value(QStringLiteral("Select group_concat(Content) From MainTask"));
    const QByteArray attachment = FileBytes(m_attachments + QStringLiteral("x.txt"));

    struct Case {
        const char* name;
        const char* change;
        const char* filesChange;
        int result;
        int message;
    } cases[] = {
        {"a dropped column", "Alter Table MainTask Drop Column Content", "", 0, 0},
        {"an attachment column dropped", "", "Alter Table PlogFile Drop Column FileOrder", 0, 0},
        {"a newer version", "Update UserInfo Set Content = '999' Where VariableName = 'DatabaseVersion'", "", 2,
         IDS_19026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(QLatin1StringView(c.change), QLatin1StringView(c.filesChange));
        testsupport::Prompt().Reset();
        if (c.message)
            testsupport::Prompt().QueueAnswer(IDOK, c.message);
        EXPECT_EQ(Restore(kAllCategories), c.result);
        EXPECT_EQ(LiveState() + Value(QStringLiteral("Select group_concat(Content) From MainTask")), before);
        EXPECT_EQ(FileBytes(m_attachments + QStringLiteral("x.txt")), attachment);
        EXPECT_EQ(Messages(), c.message ? QList<int>{c.message} : QList<int>());
        EXPECT_EQ(PrivateTempLeft(), QString());
    }

    // A member that inflates past what the archive declares for it, and one
    // that declares more than any deflate stream of its size can give.
    make(QString(), QString());
    const QByteArray good = FileBytes(m_archive);
    const auto patchSizes = [&](const QByteArray& member, qint64 declared) {
        QByteArray bytes = good;
        for (const QByteArray& signature : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
            const int nameOffset = signature[2] == 3 ? 30 : 46;
            const int sizeOffset = signature[2] == 3 ? 22 : 24;
            for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
                if (bytes.mid(at + nameOffset, member.size()) != member)
                    continue;
                for (int i = 0; i < 4; ++i)
                    bytes[at + sizeOffset + i] = char((declared >> (8 * i)) & 0xFF);
            }
        }
        return bytes;
    };
    for (const auto& [member, declared] : {std::pair{QByteArray("KVEBack.bvdb"), qint64(4096)},
                                           std::pair{QByteArray("x.txt"), qint64(16)},
                                           std::pair{QByteArray("KVEBack.bvdb"), qint64(0x7FFFFFFF)}}) {
        SCOPED_TRACE(member.toStdString() + " " + std::to_string(declared));
        ASSERT_TRUE(WriteBytes(m_archive, patchSizes(member, declared)));
        EXPECT_EQ(Restore(kAllCategories), 0);
        EXPECT_EQ(LiveState() + Value(QStringLiteral("Select group_concat(Content) From MainTask")), before);
        EXPECT_EQ(PrivateTempLeft(), QString());
    }

    // With no live row of its key, a body is written straight into its
    // place: a damaged member leaves nothing there, in either storage.
    QByteArray flipped = good;
    const qsizetype header = flipped.indexOf(QByteArray("PK\x03\x04", 4));
    for (qsizetype at = header; at >= 0; at = flipped.indexOf(QByteArray("PK\x03\x04", 4), at + 4)) {
        const int nameLength = uchar(flipped[at + 26]) | uchar(flipped[at + 27]) << 8;
        const int extraLength = uchar(flipped[at + 28]) | uchar(flipped[at + 29]) << 8;
        if (flipped.mid(at + 30, nameLength) == "x.txt") {
            flipped[at + 30 + nameLength + extraLength + 40] ^= 0x55;
            break;
        }
    }
    ASSERT_NE(flipped, good);
    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
    QDir(m_attachments).removeRecursively();
    const QString blank = LiveState() + Value(QStringLiteral("Select group_concat(Content) From MainTask"));
    for (const int storage : {2, 0}) {
        Storage(storage);
        for (const auto& [name, archive] :
             {std::pair{"a size below the body", patchSizes("x.txt", 16)}, std::pair{"a changed byte", flipped}}) {
            SCOPED_TRACE(std::to_string(storage) + " " + name);
            ASSERT_TRUE(WriteBytes(m_archive, archive));
            EXPECT_EQ(Restore(kAllCategories), 0);
            EXPECT_EQ(LiveState() + Value(QStringLiteral("Select group_concat(Content) From MainTask")), blank);
            EXPECT_EQ(FilesIn(m_attachments), QStringList());
            EXPECT_EQ(PrivateTempLeft(), QString());
        }
    }
    // The archive unharmed restores the body.
    ASSERT_TRUE(WriteBytes(m_archive, good));
    EXPECT_EQ(Restore(kAllCategories), 1);
    CQDRecordsetPtr body = m_doc->GetFileDatabase().Select(QStringLiteral("Select length(FileStream) From PlogFile"));
    ASSERT_TRUE(body && !body->IsEOF());
    EXPECT_EQ(body->GetValueAt(0).ToInt64(), 5000);
}

TEST_F(ArchiveTest, ARolledBackRestoreLeavesNoAlarmOfItsRows)
{
    const COleDateTime soon = TestNow() + COleDateTimeSpan(0, 2, 0, 0);
    Exec(QStringLiteral("Insert Into Schedule (GUIDKey, CreateTime, ModifyTime, Content, StartTime, EndTime, Alarm, "
                        "Repeat, IsDelete) Values ('S', ?, ?, 'meeting', ?, ?, 1, 0, 0)"),
         {CSqlValue(kT), CSqlValue(kT), CSqlValue(soon), CSqlValue(soon + COleDateTimeSpan(0, 1, 0, 0))});
    LiveTask(QStringLiteral("M"), QStringLiteral("x"), kT);
    ASSERT_EQ(Export(kAllCategories), 1);
    Exec(QStringLiteral("Delete From Schedule"));
    Exec(QStringLiteral("Delete From MainTask"));
    m_doc->GetAlarmData();
    ASSERT_EQ(m_doc->GetAlarmList().GetCount(), 0);

    // The schedules come in, then a later table fails.
    Exec(QStringLiteral("Create Trigger refuse Before Insert On MainTask Begin Select Raise(Abort, 'refused'); End"));
    testsupport::Prompt().QueueAnswer(IDOK);
    EXPECT_EQ(Restore(kAllCategories), 0);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Schedule")), QStringLiteral("0"));
    EXPECT_EQ(m_doc->GetAlarmList().GetCount(), 0);
}

// A line of the restore's list of placed files: the file's inode and path.
QByteArray PlacedLine(const QString& path, const QByteArray& tail = QByteArray())
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return QByteArray::number(quint64(st.st_ino)) + '\t' + path.toUtf8() + tail + '\n';
}

TEST_F(ArchiveTest, APlacedListRemovesNothingOutsideTheAttachmentFolder)
{
    // A crafted or damaged list: every line that does not name a file
    // directly in the attachment folder by its inode, or that names a data
    // file, is ignored. Only the one sound line acts.
    FolderStorage();
    ASSERT_TRUE(QDir().mkpath(m_attachments));
    const QString data = m_doc->GetPaths().dataFilePath;
    const QString files = m_doc->GetPaths().fileDataFilePath;
    const QString outside = m_dir.path() + QStringLiteral("/outside.txt");
    const QString climbed = m_dir.path() + QStringLiteral("/climbed.txt");
    const QString pathOnly = m_attachments + QStringLiteral("path-only.txt");
    const QString relative = m_attachments + QStringLiteral("relative.txt");
    const QString cut = m_attachments + QStringLiteral("cut.txt");
    const QString orphan = m_attachments + QStringLiteral("orphan.txt");
    for (const QString& path : {outside, climbed, pathOnly, relative, cut, orphan})
        ASSERT_TRUE(WriteBytes(path, "bytes"));
    // The attachment folder holding same-named copies of the data files.
    const QString dataName = m_attachments + QFileInfo(data).fileName();
    ASSERT_TRUE(WriteBytes(dataName, "named like a data file"));
    QByteArray list;
    list += PlacedLine(outside);
    list += PlacedLine(climbed).replace(m_dir.path().toUtf8() + '/', m_attachments.toUtf8() + "../");
    list += pathOnly.toUtf8() + '\n';
    list += PlacedLine(relative).replace(m_attachments.toUtf8(), QByteArray());
    list += PlacedLine(cut, QByteArray("\0.suffix", 8));
    list += PlacedLine(data) + PlacedLine(files) + PlacedLine(dataName);
    list += PlacedLine(orphan);
    ASSERT_TRUE(WriteBytes(m_dir.path() + QStringLiteral("/KVERestore.placed"), list));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_attachments));

    CMergeDB(*m_doc).ClearLeftByKilledRestore();
    WaitForWorkBeside();
    QDir::setCurrent(previous);

    for (const QString& path : {outside, climbed, pathOnly, relative, cut, data, files, dataName})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_EQ(Value(QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
}

// A stopped restore's list as an older build wrote it, a line for every
// name tried (here 30 files after 200 taken names: 6,465 lines): the start
// reads the attachment rows once, whatever the number of lines, and removes
// only the placed files. Of a file's lines only the last names where it is,
// but the hidden bodies listed between two files' lines each count.
TEST_F(ArchiveTest, AStoppedRestoresListIsClearedWithOneReadOfTheRows)
{
    constexpr int kTaken = 200;
    constexpr int kPlaced = 30;
    FolderStorage();
    ASSERT_TRUE(QDir().mkpath(m_attachments));
    const auto name = [this](int n) {
        return m_attachments + (n == 1 ? QStringLiteral("att.bin") : QStringLiteral("att(%1).bin").arg(n));
    };
    const QStringList bodies{m_attachments + QStringLiteral(".placing-Aa1111"),
                             m_attachments + QStringLiteral(".placing-Bb2222")};
    QByteArray list;
    for (int n = 1; n <= kTaken + kPlaced; ++n) {
        ASSERT_TRUE(WriteBytes(name(n), "bytes"));
        for (int tried = 1; n > kTaken && tried <= n; ++tried)
            list += PlacedLine(name(n)).replace(name(n).toUtf8(), name(tried).toUtf8());
        if (n == kTaken + 1) {
            for (const QString& body : bodies) {
                ASSERT_TRUE(WriteBytes(body, "half written"));
                list += "0\t" + body.toUtf8() + '\n';
            }
        }
    }
    ASSERT_TRUE(WriteBytes(m_dir.path() + QStringLiteral("/KVERestore.placed"), list));

    int statements = 0;
    sqlite3* const files = m_doc->GetFileDatabase().GetConnection();
    ASSERT_NE(files, nullptr);
    sqlite3_trace_v2(files, SQLITE_TRACE_STMT, [](unsigned, void* count, void*, void*) {
        ++*static_cast<int*>(count);
        return 0;
    }, &statements);
    CMergeDB(*m_doc).ClearLeftByKilledRestore();
    sqlite3_trace_v2(files, 0, nullptr, nullptr);
    WaitForWorkBeside();

    EXPECT_EQ(statements, 1);
    EXPECT_EQ(FilesIn(m_attachments).size(), kTaken);
    for (const QString& body : bodies)
        EXPECT_FALSE(QFileInfo::exists(body)) << body.toStdString();
    EXPECT_FALSE(QFileInfo::exists(name(kTaken + 1)));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/KVERestore.placed")));
}

TEST_F(ArchiveTest, AFifoInPlaceOfThePlacedListIsLeftAlone)
{
    CFifoGuard fifo(m_dir.path() + QStringLiteral("/KVERestore.placed"));
    ASSERT_TRUE(fifo.Made());
    CMergeDB(*m_doc).ClearLeftByKilledRestore();
    EXPECT_FALSE(fifo.HadToUnblock());
    EXPECT_TRUE(QFileInfo(m_dir.path() + QStringLiteral("/KVERestore.placed")).exists());
}

TEST_F(ArchiveTest, ExportSweepsOnlyItsOwnNamesForTheTarget)
{
    // Partial files are "<target>.XXXXXX.part" exactly: names that differ
    // in case, or that a wildcard reading of the target would match, are
    // the user's.
    struct Case {
        const char* target;
        QStringList users;
    };
    const Case cases[] = {
        {"backup.mbk", {QStringLiteral("BACKUP.MBK.stuvwx.part"), QStringLiteral("Backup.mbk.tmp"),
                        QStringLiteral("backup.mbk.stuvwx.PART"), QStringLiteral("backup.mbk.stuvw.part")}},
        {"plan[1].mbk", {QStringLiteral("plan1.mbk.tmp"), QStringLiteral("plan1.mbk.abcdef.part")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const QString folder = m_dir.path() + QStringLiteral("/sweep-") + QString::number(&c - cases) + u'/';
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : c.users)
            ASSERT_TRUE(WriteBytes(folder + name, "the user's"));
        const QString target = folder + QLatin1StringView(c.target);
        ASSERT_TRUE(WriteBytes(target + QStringLiteral(".Ab12Cd.part"), "left by a killed export"));
        CMergeDB merge(*m_doc);
        ASSERT_EQ(merge.Export(kAllCategories, target, 0, 0), 1);
        QStringList expected = c.users;
        expected << QLatin1StringView(c.target);
        expected.sort();
        QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        found.sort();
        EXPECT_EQ(found, expected);
    }
}

TEST_F(ArchiveTest, FilesAKilledRestorePlacedAreRemovedByTheNext)
{
    FolderStorage();
    Plog(QStringLiteral("P"), kT, {Source(QStringLiteral("1"), QStringLiteral("kept.txt"), "named by a row")});
    ASSERT_EQ(Export(kAllCategories), 1);
    // A restore killed before its commit: its files are in the folder and
    // in its list, no row names them. A file of the user's is not listed.
    const QString orphan = m_attachments + QStringLiteral("placed.txt");
    const QString users = m_attachments + QStringLiteral("mine.txt");
    ASSERT_TRUE(WriteBytes(orphan, "placed, never committed"));
    ASSERT_TRUE(WriteBytes(users, "the user's own"));
    const QString list = m_dir.path() + QStringLiteral("/KVERestore.placed");
    const QString kept = m_attachments + QStringLiteral("kept.txt");
    // What it placed once its folder was renamed aside (the folder back at
    // its path since), named by the folder's other name: a file, and a
    // body under a hidden name of another kind.
    const QString away = QDir::cleanPath(m_dir.path()) + QStringLiteral(".c/KVEData/");
    const QString placedAway = m_attachments + QStringLiteral("placed-away.txt");
    const QString hiddenAway = m_attachments + QStringLiteral(".placing-Ab12Cd");
    ASSERT_TRUE(WriteBytes(placedAway, "placed while away"));
    ASSERT_TRUE(WriteBytes(hiddenAway, "half written while away"));
    ASSERT_TRUE(WriteBytes(list, PlacedLine(orphan) + PlacedLine(kept)
                                     + PlacedLine(placedAway).replace(m_attachments.toUtf8(), away.toUtf8())
                                     + "0\t" + away.toUtf8() + ".placing-Ab12Cd\n"));
    // The file it was writing under its own hidden name, which its list
    // names by being itself; the body of another run's list is not its own.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &st), 0);
    const QString body = m_attachments + PlacingNameOf(quint64(st.st_dev), quint64(st.st_ino));
    const QString others = m_attachments + PlacingNameOf(quint64(st.st_dev), quint64(st.st_ino) + 1);
    ASSERT_TRUE(WriteBytes(body, "half written"));
    ASSERT_TRUE(WriteBytes(others, "another run's, in flight"));

    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_FALSE(QFileInfo::exists(body));
    EXPECT_FALSE(QFileInfo::exists(placedAway));
    EXPECT_FALSE(QFileInfo::exists(hiddenAway));
    EXPECT_EQ(FileBytes(others), QByteArray("another run's, in flight"));
    EXPECT_FALSE(QFileInfo::exists(list));
    EXPECT_EQ(FileBytes(users), QByteArray("the user's own"));
    EXPECT_EQ(FileBytes(m_attachments + QStringLiteral("kept.txt")), QByteArray("named by a row"));
}

// The data folder a planner holds renamed aside while it runs (a copy of its
// files put at its path, or nothing there), and a backup with attachments
// restored. Renamed before the restore, with bodies kept in the data the
// restore goes where the data is held, its list of placed files beside it;
// with bodies kept as files in the folder it is refused, saying why, for
// their rows would name the place the folder left once it is back. Renamed
// while the restore runs (its transaction open, its journal there, files
// placed), the restore fails and leaves nothing of it in the held folder:
// no journal is taken from its transaction while it is open, and its
// journals, list, placed files and hidden body go where the folder is now.
// Either way nothing is made, changed or removed at the path, and no row
// names the place the folder was renamed to. A copy made of hard links to
// the held files (cp -al) breaks a running restore as a move does: its data
// files at the path are the held ones, but not through the held folder.
TEST_F(ArchiveTest, ARestoreWhileTheDataFolderIsAwayWritesOnlyWhereItIsHeld)
{
    FolderStorage();
    Plog(QStringLiteral("P"), kT,
         {Source(QStringLiteral("1"), QStringLiteral("a.txt"), "attached"),
          Source(QStringLiteral("1"), QStringLiteral("b.txt"), "attached")});
    Plog(QStringLiteral("Q"), kT, {Source(QStringLiteral("2"), QStringLiteral("c.txt"), "attached")});
    ASSERT_EQ(Export(kAllCategories), 1);
    enum AtPath { Nothing, Copy, HardLinks };
    const struct {
        const char* name;
        AtPath copyAtPath;
        bool filesInFolder;
        bool whileRunning;
    } cases[] = {
        {"a copy at the path, bodies in the data", Copy, false, false},
        {"nothing at the path, bodies in the data", Nothing, false, false},
        {"a copy at the path, bodies as files", Copy, true, false},
        {"nothing at the path, bodies as files", Nothing, true, false},
        {"moved while it runs, a copy at the path, bodies as files", Copy, true, true},
        {"moved while it runs, nothing at the path, bodies as files", Nothing, true, true},
        {"moved while it runs, nothing at the path, bodies in the data", Nothing, false, true},
        {"moved while it runs, a copy of hard links at the path, bodies as files", HardLinks, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.path() + QStringLiteral("/held-%1/").arg(&c - cases);
        const QString aside = QDir::cleanPath(folder) + QStringLiteral(".c/");
        const auto release = qScopeGuard([] { CDataFolderLock::Process().Release(); });
        auto doc = HeldDocument(folder);
        const QString data = doc->GetPaths().dataFilePath;
        const QString files = doc->GetPaths().fileDataFilePath;
        ASSERT_TRUE(doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), c.filesInFolder ? "2" : "0"));

        // The names at the path and what they hold. A copy of hard links
        // shares its files with the held folder, so only its names are
        // the path's own: none may be made there (SQLite's rollback takes
        // a journal by the name it made it under, so one may go).
        const auto atPath = [&] {
            QStringList state;
            if (c.copyAtPath == HardLinks) {
                state = FilesIn(folder);
                for (const QString& name : FilesIn(folder + QStringLiteral("KVEData")))
                    state << QStringLiteral("KVEData/") + name;
                return state;
            }
            for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                state << name + u':' + QString::fromLatin1(QCryptographicHash::hash(FileBytes(folder + name),
                                                                                     QCryptographicHash::Sha1).toHex());
            struct stat st {};
            if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
                state << QStringLiteral("changed at %1").arg(st.st_mtim.tv_sec);
            return state;
        };
        QStringList before;
        const auto moveAside = [&] {
            ASSERT_TRUE(QDir().rename(folder, aside));
            if (c.copyAtPath == HardLinks) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                            {QStringLiteral("-al"), QDir::cleanPath(aside), QDir::cleanPath(folder)}),
                          0);
                ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("KVEData.vdb-journal")));
            } else if (c.copyAtPath == Copy) {
                ASSERT_TRUE(QDir().mkpath(folder));
                for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
                    ASSERT_TRUE(QFile::copy(aside + QLatin1String(name), folder + QLatin1String(name)));
                // Any name made or removed there, even for a moment, shows.
                const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), past, 0), 0);
            }
            before = atPath();
        };
        CMergeDB merge(*doc);
        bool moved = !c.whileRunning;
        if (c.whileRunning) {
            // Past the restore's start check, its transaction's journal
            // there: with bodies as files, once the first of them is placed.
            merge.SetProgress([&](qint64, qint64) {
                if (moved || !QFileInfo::exists(folder + QStringLiteral("KVEData.vdb-journal"))
                    || (c.filesInFolder && FilesIn(folder + QStringLiteral("KVEData")).isEmpty()))
                    return;
                moved = true;
                moveAside();
            });
        } else {
            moveAside();
        }
        const LogSince log;
        // An attachment row the moved file cannot take is said at once.
        testsupport::Prompt().Reset();
        if (c.whileRunning && !c.filesInFolder)
            testsupport::Prompt().QueueAnswer(IDOK, IDS_10187);

        const int result = merge.ImportBackup(kAllCategories, m_archive);
        EXPECT_EQ(result, c.filesInFolder || c.whileRunning ? CMergeDB::ResultFailed : CMergeDB::ResultDone);
        EXPECT_EQ(AskedMessages(), c.whileRunning && !c.filesInFolder ? QList<int>{IDS_10187} : QList<int>{});
        EXPECT_TRUE(moved);
        if (c.copyAtPath == HardLinks) {
            QStringList made = atPath();
            for (const QString& name : std::as_const(before))
                made.removeAll(name);
            EXPECT_TRUE(made.isEmpty()) << made.join(u' ').toStdString();
        } else {
            EXPECT_EQ(atPath().join(u' ').toStdString(), before.join(u' ').toStdString());
        }
        EXPECT_FALSE(log.Text().contains(QStringLiteral("Another restore is running"))) << log.Text().toStdString();
        EXPECT_EQ(log.Text().contains(QStringLiteral("No attachment files are placed while the data folder is away")),
                  c.filesInFolder && !c.whileRunning)
            << log.Text().toStdString();
        EXPECT_FALSE(log.Text().contains(QStringLiteral("Left by a killed process"))) << log.Text().toStdString();
        // Nothing of it is left where the folder is held now.
        QStringList left = FilesIn(aside);
        left.removeAll(QStringLiteral("KVEData.vdb"));
        left.removeAll(QStringLiteral("KVEFile.vdb"));
        left.removeAll(QStringLiteral("TolvaranPlannerForMobile.log"));
        // The claim's own record stays with the held folder.
        left.removeAll(QLatin1String(claimrecord::kName));
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_TRUE(FilesIn(aside + QStringLiteral("KVEData")).isEmpty())
            << FilesIn(aside + QStringLiteral("KVEData")).join(u' ').toStdString();
        doc.reset();

        // The folder back at its path: its rows name nothing elsewhere, and
        // the attachments restored with their bodies, or nothing of a
        // restore that failed.
        if (c.copyAtPath) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        ASSERT_TRUE(QDir().rename(aside, folder));
        const bool restored = !c.filesInFolder && !c.whileRunning;
        EXPECT_EQ(Shell(data, QStringLiteral("select count(*) from Plog where GUIDKey in ('P', 'Q')")),
                  restored ? "2" : "0");
        EXPECT_EQ(Shell(files, QStringLiteral("select count(*) from PlogFile where FilePath like '%.c/%'")), "0");
        EXPECT_EQ(Shell(files, QStringLiteral("select group_concat(f) from (select FileName || ':' || "
                                              "length(FileStream) f from PlogFile order by 1)")),
                  restored ? "a.txt:8,b.txt:8,c.txt:8" : "");
        for (const QString& file : {data, files})
            EXPECT_EQ(Shell(file, QStringLiteral("pragma integrity_check")), "ok");
    }
}

// A planner killed while its data folder is renamed aside under a running
// restore or record write, the transaction's journal there: the journal is
// still there for the next opening, which rolls the transaction back, and
// the data file is sound. The killed run is a child of the test.
TEST_F(ArchiveTest, AKillWhileTheDataFolderIsAwayLeavesTheTransactionRolledBack)
{
    // More than the page cache holds, so that the transaction writes into
    // the data file before it ends and only its journal can undo that.
    const auto bulk = [this](CQDDatabase& db, const char* prefix) {
        EXPECT_TRUE(db.QueryExecute(
            QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 400) "
                           "Insert Into Plog (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) "
                           "Select printf('%s%04d', ?, i), ?, ?, hex(randomblob(4096)), 0 From n"),
            {CSqlValue(QString::fromLatin1(prefix)), CSqlValue(kT), CSqlValue(kT)}));
    };
    bulk(Db(), "BULK");
    ASSERT_EQ(Export(kAllCategories), 1);
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "a restore" : "a record write");
        const QString folder = m_dir.path() + QStringLiteral("/killed-%1/").arg(restore);
        const QString aside = QDir::cleanPath(folder) + QStringLiteral(".c/");
        const auto release = qScopeGuard([] { CDataFolderLock::Process().Release(); });
        auto doc = HeldDocument(folder);
        const QString data = doc->GetPaths().dataFilePath;
        const QString files = doc->GetPaths().fileDataFilePath;
        const QString rows = ValueIn(doc->GetGeneralDatabase(), QStringLiteral("Select count(*) From Plog"));

        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            // Moved aside with the transaction's journal there, the data
            // opened again where it is now; then the parent kills it.
            const auto moveThenWait = [&] {
                if (!QFileInfo::exists(folder + QStringLiteral("KVEData.vdb-journal"))
                    || !QDir().rename(folder, aside))
                    ::_exit(2);
                CQDDatabase reader;
                doc->OpenHeldConnection(reader, data);
                doc->GetGeneralDatabase().Select(QStringLiteral("Select count(*) From Plog"));
                if (::write(pipeFds[1], "m", 1) != 1)
                    ::_exit(3);
                for (;;)
                    ::pause();
            };
            if (restore) {
                CMergeDB merge(*doc);
                merge.SetProgress([&](qint64 done, qint64) {
                    if (done == 300)
                        moveThenWait();
                });
                merge.ImportBackup(kAllCategories, m_archive);
            } else {
                CQDTransaction transaction(doc->GetGeneralDatabase());
                bulk(doc->GetGeneralDatabase(), "WRITE");
                moveThenWait();
            }
            ::_exit(4);
        }
        ::close(pipeFds[1]);
        char said = 0;
        const bool moved = ::read(pipeFds[0], &said, 1) == 1;
        ::close(pipeFds[0]);
        EXPECT_TRUE(moved);
        // The transaction still open: its journal is there.
        EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("KVEData.vdb-journal")));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        doc.reset();
        // The killed restore's work folder stays in the private temp folder
        // the child shared with this process: it goes with the case.
        for (const QString& left : QDir(GetPrivateTempFolder()).entryList({QStringLiteral("restore-*")}, QDir::Dirs))
            QDir(GetPrivateTempFolder() + left).removeRecursively();

        CQDDatabase reopened;
        ASSERT_TRUE(reopened.OpenFile(aside + QStringLiteral("KVEData.vdb"), QString()));
        EXPECT_EQ(ValueIn(reopened, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_EQ(ValueIn(reopened, QStringLiteral("Select count(*) From Plog")), rows);
    }
}

// Peak resident memory since the last reset, in bytes (Linux).
TEST_F(ArchiveTest, ARestoreLargerThanThePageCacheStoresAttachmentsWhereTheSettingsSay)
{
    // Daily records of more than SQLite's default page cache (about 2 MB):
    // merging them makes the restore's transaction spill and lock the file
    // before the attachments come.
    Exec(QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 400) "
                        "Insert Into Plog (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) "
                        "Select printf('BULK%04d', i), ?, ?, hex(randomblob(4096)), 0 From n"),
         {CSqlValue(kT), CSqlValue(kT)});
    Storage(0);
    Plog(QStringLiteral("P"), kT,
         {Source(QStringLiteral("1"), QStringLiteral("a.txt"), "first"),
          Source(QStringLiteral("1"), QStringLiteral("b.txt"), "second")});
    ASSERT_EQ(Export(kAllCategories), 1);
    const auto clearLive = [&] {
        Exec(QStringLiteral("Delete From Plog"));
        ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
        ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("VACUUM")));
        Exec(QStringLiteral("VACUUM"));
    };
    clearLive();
    FolderStorage();

    const QString before = LiveState();
    // Settings that cannot be read are no default: nothing is restored.
    Exec(QStringLiteral("Alter Table UserInfo Rename To UserInfoAside"));
    EXPECT_EQ(Restore(kAllCategories), 0);
    Exec(QStringLiteral("Alter Table UserInfoAside Rename To UserInfo"));
    EXPECT_EQ(LiveState(), before);

    // The folder cannot take files: nothing of the restore stays.
    ASSERT_TRUE(WriteBytes(m_dir.path() + QStringLiteral("/KVEData"), "a file where the folder goes"));
    testsupport::Prompt().QueueAnswer(IDOK);
    EXPECT_EQ(Restore(kAllCategories), 0);
    EXPECT_EQ(LiveState(), before);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Plog")), QStringLiteral("0"));
    testsupport::Prompt().Reset();
    ASSERT_TRUE(QFile::remove(m_dir.path() + QStringLiteral("/KVEData")));

    EXPECT_EQ(Restore(kAllCategories), 1);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Plog")), QStringLiteral("401"));
    EXPECT_EQ(FilesIn(m_attachments), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(ValueIn(m_doc->GetFileDatabase(), QStringLiteral("Select count(*) From PlogFile Where FileStream Is Null "
                                                               "And FilePath Like ?"),
                      {m_attachments + u'%'}),
              QStringLiteral("2"));
    EXPECT_EQ(FileBytes(m_attachments + QStringLiteral("b.txt")), QByteArray("second"));
}

qint64 PeakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

TEST_F(ArchiveTest, ARestoreStreamsA64MiBAttachmentInEitherStorage)
{
    constexpr qint64 kSize = 64 << 20;
    for (const int storage : {0, 2}) {
        SCOPED_TRACE(storage);
        Storage(storage);
        const QString source = Source(QStringLiteral("big") + QString::number(storage), QStringLiteral("big.bin"), {});
        {
            // Written in pieces: the test itself must not hold it.
            QFile out(source);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            QByteArray piece(1 << 20, Qt::Uninitialized);
            QRandomGenerator gen(7);
            for (qint64 done = 0; done < kSize; done += piece.size()) {
                gen.fillRange(reinterpret_cast<quint32*>(piece.data()), piece.size() / 4);
                ASSERT_EQ(out.write(piece), piece.size());
            }
        }
        const BodyDigest expected = DigestFile(source);
        Plog(QStringLiteral("P") + QString::number(storage), kT, {source});
        ASSERT_EQ(Export(kAllCategories), 1);
        ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
        QDir(m_attachments).removeRecursively();
        QFile::remove(source);

        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
            GTEST_SKIP() << "the peak cannot be reset here";
        reset.close();
        const qint64 before = PeakResident();
        ASSERT_EQ(Restore(kAllCategories), 1);
        // SQLite assembles a row whole, so a blob that is not the row's last
        // column is once in memory when its room is made; nothing more may be.
        const qint64 growth = PeakResident() - before;
        EXPECT_LT(growth, kSize + (qint64(40) << 20)) << "peak grew by " << (growth >> 20) << " MiB";

        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(
            QStringLiteral("Select rowid As BodyRow, FilePath, FileStream Is Null As NoBody From PlogFile"));
        ASSERT_TRUE(rs && !rs->IsEOF());
        const BodyDigest restored =
            rs->GetInt("NoBody") ? DigestFile(rs->GetString("FilePath"))
                                 : DigestBlob(m_doc->GetFileDatabase().GetConnection(), "PlogFile", "FileStream",
                                              rs->GetInt64("BodyRow"));
        EXPECT_TRUE(restored == expected);
        EXPECT_EQ(restored.size, kSize);
        ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral("Delete From PlogFile")));
        Exec(QStringLiteral("Delete From Plog"));
        QDir(m_attachments).removeRecursively();
    }
}

// From its first write to its end a restore holds the live files, and a
// read through the document's connection would wait out its busy time
// behind it. The window's reads that can wait (the hourly alarm rescan,
// the frame's settings reads) return at once and run when it has ended.
TEST_F(ArchiveTest, TheWindowsReadsWaitForTheEndOfARestoreInsteadOfBlocking)
{
    // Enough rows that the restore's transaction spills pages into the
    // file, which shuts every reader out until it ends.
    constexpr int kTasks = 12000;
    Exec(QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < ?) "
                        "Insert Into Primarytask (GUIDKey, CreateTime, ModifyTime, Content, Status, Priority, "
                        "TaskDate, IsDelete) Select 'T' || i, ?, ?, printf('%.400c', 'x') || i, 0, 0, ?, 0 From n"),
         {kTasks, CSqlValue(kT), CSqlValue(kT), CSqlValue(kT)});
    const COleDateTime soon = TestNow() + COleDateTimeSpan(0, 2, 0, 0);
    Exec(QStringLiteral("Insert Into Schedule (GUIDKey, CreateTime, ModifyTime, Content, StartTime, EndTime, Alarm, "
                        "Repeat, IsDelete) Values ('S', ?, ?, 'meeting', ?, ?, 1, 0, 0)"),
         {CSqlValue(kT), CSqlValue(kT), CSqlValue(soon), CSqlValue(soon + COleDateTimeSpan(0, 1, 0, 0))});
    ASSERT_EQ(Export(kAllCategories), 1);
    Exec(QStringLiteral("Delete From Primarytask"));
    Exec(QStringLiteral("Delete From Schedule"));
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("TrayLock"), QStringLiteral("0")));
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("IncompletePrimaryTaskImport"), QStringLiteral("1")));
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("IncompletePrimaryTaskImportLastDate"), QStringLiteral("0")));

    CFakeScreenList screens;
    screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
    CScreenList::Install(&screens);
    ShellHooks() = CShellHooks{};
    ShellHooks().trayAvailable = [] { return true; };
    int carryOvers = 0;
    ShellHooks().runIncompleteTaskImport = [&carryOvers](QWidget*, int, BOOL) {
        ++carryOvers;
        return IDCANCEL;
    };
    auto frame = std::make_unique<CTrellaneFrame>();
    frame->Create(); // hidden; the carry-over check is due in 10 ms
    // An entry the next rescan drops: the sign that it has run.
    auto* stale = new CSchedule;
    m_doc->GetAlarmList().AddTail(stale);

    // The restore, held once its tasks are in.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool go = false;
    CMergeDB merge(*m_doc);
    merge.SetProgress([&](qint64 done, qint64) {
        std::unique_lock lock(mutex);
        if (held || done <= kTasks)
            return;
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
    });
    int result = -1;
    std::thread worker([&] { result = merge.ImportBackup(kAllCategories, m_archive); });
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::minutes(2), [&] { return held; });
    }
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        changed.notify_all();
        worker.join();
    };
    if (!held) {
        release();
        FAIL() << "the restore never came to its tasks' end";
    }

    // A reader of its own really is shut out now.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_dataPath).constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const int readRc = sqlite3_exec(reader, "Select count(*) From UserInfo", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    sqlite3* const general = m_doc->GetGeneralDatabase().GetConnection();
    int waited = 0;
    {
        const testsupport::CBusyWaits waits({general});
        m_doc->GetAlarmData();
        frame->ShowGuarded();
        m_clock->Advance(20);
        waited = waits.Count();
    }
    const bool staleKept = m_doc->GetAlarmList().GetCount() == 1 && m_doc->GetAlarmList().GetHead() == stale;
    const bool shownMeanwhile = frame->isVisible();
    const int carryOversMeanwhile = carryOvers;
    release();

    EXPECT_EQ(readRc, SQLITE_BUSY);
    // None of them waited out the busy time.
    EXPECT_NE(general, nullptr);
    EXPECT_EQ(waited, 0);
    EXPECT_TRUE(staleKept);
    EXPECT_FALSE(shownMeanwhile);
    EXPECT_EQ(carryOversMeanwhile, 0);
    ASSERT_EQ(result, 1);

    // Once it has ended, each runs.
    QCoreApplication::processEvents();
    m_clock->Advance(20);
    QCoreApplication::processEvents();
    QStringList listed;
    for (const CBaseData* entry : m_doc->GetAlarmList())
        listed << entry->GetGUIDKey();
    EXPECT_EQ(listed, QStringList{QStringLiteral("S")});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(carryOvers, 1);
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("IncompletePrimaryTaskImportLastDate")),
              QString::number(int(TestNow().m_dt)));
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Primarytask")), QString::number(kTasks));

    frame.reset();
    ShellHooks() = CShellHooks{};
    CScreenList::Install(nullptr);
}

} // namespace
