// Backup archives: what the export writes (checked with unzip, openssl and
// sqlite3 too), the pruning by category and date range, the older archive
// that survives a failed export, and the restore with its failures, crafted
// members and all-or-nothing merge.
#include "ExchangeKit.h"
#include "support/JetStandIn.h"

#include <QProcess>
#include <QStandardPaths>

#include "common/QDRegistry.h"
#include "data/MainTask.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "exchange/Unzipper.h"
#include "exchange/Zipper.h"
#include "platform/Paths.h"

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
    void FolderStorage() { ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("1"))); }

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
    EXPECT_TRUE(Sh(QStringLiteral("zipinfo ") + Quote(m_archive)).contains("defN"));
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
    // A directory where the archive's temporary file goes.
    ASSERT_TRUE(QDir().mkpath(m_archive + QStringLiteral(".tmp")));
    EXPECT_EQ(Export(kAllCategories), 0);
    EXPECT_EQ(FileBytes(m_archive), QByteArray("the older archive"));
    ASSERT_TRUE(QDir(m_archive + QStringLiteral(".tmp")).removeRecursively());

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
        for (const char* path : {"../evil.txt", "/tmp/evil.txt", "..\\evil.txt", "../../nothing.txt"}) {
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
    // Each row whose base name has a member came in, inside the folder.
    for (const QString& name : FilesIn(m_attachments))
        EXPECT_EQ(FileBytes(m_attachments + name), QByteArray("evil")) << name.toStdString();
    EXPECT_EQ(FilesIn(m_attachments).size(), 3);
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
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey='K-LATER'")),
              QStringLiteral("live, later"));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(PrivateTempLeft(), QString());
}

} // namespace
