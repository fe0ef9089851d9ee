// The Windows editions' data files at start-up: a Jet "KVEData.vdb" (and
// "KVEFile.vdb") is converted once into an SQLite file, its original kept
// beside it unchanged; one that cannot be read leaves everything as it was.
// Real Jet files are the public samples; the product's layout comes through
// the row-source interface (no tool here writes a Jet file of that layout).
#include <QCryptographicHash>

#include "DocKit.h"
#include "data/ForeignDataFile.h"
#include "data/JetDatabase.h"
#include "data/MainTask.h"
#include "data/PlogFile.h"
#include "platform/FakeClock.h"
#include "support/JetStandIn.h"

using namespace doctest;

namespace {

QByteArray Sha256Of(const QString& path)
{
    return QCryptographicHash::hash(FileBytes(path), QCryptographicHash::Sha256);
}

QString JetSampleFile(const char* name)
{
    return QStringLiteral(TRELLANE_JET_SAMPLES "/") + QString::fromLatin1(name);
}

class WindowsDataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + u'/';
        m_data = m_folder + QStringLiteral("KVEData.vdb");
        m_file = m_folder + QStringLiteral("KVEFile.vdb");
        testsupport::Prompt().Reset();
    }
    // An SQLite file of the product's layout, as a Windows edition at
    // version 107 keeps it, with a main task whose text holds a katakana
    // token and a PlogFile row with a body.
    QString WindowsRows(SchemaFile file)
    {
        const QString path = m_folder + (file == SchemaGeneralFile ? QStringLiteral("rows-data.db")
                                                                   : QStringLiteral("rows-file.db"));
        QFile::remove(path);
        EXPECT_TRUE(WriteTemplateFile(path, file));
        CQDDatabase db;
        EXPECT_TRUE(db.OpenFile(path, QString()));
        if (file == SchemaGeneralFile) {
            EXPECT_TRUE(db.QueryExecute(QStringLiteral("Insert Into MainTask Values (?, ?, ?, ?, 0)"),
                                        {QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"), 45000.25,
                                         45001.5, QStringLiteral("from Windows $#4%01#")}));
        } else {
            EXPECT_TRUE(db.QueryExecute(
                QStringLiteral("Insert Into PlogFile (GUIDKey, PlogGUID, ModifyTime, FileName, FilePath, "
                               "FileLength, FileStream, FileOrder, IsDelete) Values (?, ?, ?, ?, '', 3, ?, 0, 0)"),
                {QStringLiteral("F1"), QStringLiteral("P1"), 45001.5, QStringLiteral("a.txt"), QByteArray("abc")}));
            // Kept in the Windows program's attachment folder.
            EXPECT_TRUE(db.QueryExecute(
                QStringLiteral("Insert Into PlogFile (GUIDKey, PlogGUID, ModifyTime, FileName, FilePath, "
                               "FileLength, FileStream, FileOrder, IsDelete) Values (?, ?, ?, ?, ?, 5, NULL, 1, 0)"),
                {QStringLiteral("F2"), QStringLiteral("P1"), 45001.5, QStringLiteral("사진.jpg"),
                 QStringLiteral("C:\\Users\\kim\\AppData\\Roaming\\TolvaranPlanner\\KVEData\\사진.jpg")}));
        }
        return path;
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 3, 7, 9, 0, 0)};
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_data;
    QString m_file;
};

// Converted once: the rows as stored, the original kept byte for byte
// under ".jet", one Info line with the counts; the next start finds SQLite
// and does nothing.
TEST_F(WindowsDataFileTest, AJetDataFileIsConvertedOnceAndItsOriginalKept)
{
    testsupport::CJetStandIn standIn;
    ASSERT_FALSE(standIn.Write(m_data, WindowsRows(SchemaGeneralFile)).isEmpty());
    ASSERT_FALSE(standIn.Write(m_file, WindowsRows(SchemaFileDataFile)).isEmpty());
    const QByteArray dataHash = Sha256Of(m_data);
    const QByteArray fileHash = Sha256Of(m_file);

    LogSince log;
    {
        CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
        ASSERT_TRUE(doc.IsDatabaseOpen(0));
        CRecordPtrList list;
        ASSERT_EQ(doc.GetData(DT_MAINTASK, list), 0);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetHead()->GetGUIDKey(), QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
        EXPECT_EQ(*list.GetHead()->GetString(0), QStringLiteral("from Windows ") + QChar(0x30AC));
        EXPECT_EQ(list.GetHead()->GetModifyTime().m_dt, 45001.5);
    }
    EXPECT_TRUE(AskedMessages().isEmpty());
    EXPECT_EQ(Shell(m_data, QStringLiteral("Select Content From MainTask")), QStringLiteral("from Windows $#4%01#"));
    EXPECT_EQ(Shell(m_file, QStringLiteral("Select FileName, length(FileStream), FilePath From PlogFile Order By GUIDKey")),
              QStringLiteral("a.txt|3|\n사진.jpg||") + m_folder + QStringLiteral("KVEData/사진.jpg"));
    EXPECT_EQ(Sha256Of(m_data + QStringLiteral(".jet")), dataHash);
    EXPECT_EQ(Sha256Of(m_file + QStringLiteral(".jet")), fileHash);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Converted the Windows data file [") + m_data)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MainTask=1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PlogFile=2"))) << text.toStdString();

    const QStringList after = FilesIn(m_folder);
    LogSince second;
    {
        CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
        EXPECT_TRUE(doc.IsDatabaseOpen(0));
    }
    EXPECT_EQ(FilesIn(m_folder), after);
    EXPECT_FALSE(second.Text().contains(QStringLiteral("Converted")));
    EXPECT_EQ(Sha256Of(m_data + QStringLiteral(".jet")), dataHash);
}

// Files that cannot be converted: a Jet file cut short, a Jet file of
// another program (no UserInfo table), a Jet header with nothing behind
// it. The message says why, nothing is set aside or recovered, and the
// file stays byte for byte.
TEST_F(WindowsDataFileTest, AnUnreadableJetFileLeavesEverythingAsItWas)
{
    if (!QFileInfo::exists(JetSampleFile("nwind.mdb")))
        GTEST_SKIP() << "no Jet samples";
    QByteArray header(4096, '\0');
    header.replace(4, 15, "Standard Jet DB");
    const QByteArray nwind = FileBytes(JetSampleFile("nwind.mdb"));
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"cut short", nwind.left(nwind.size() / 5), ""},
        {"another program's file", nwind, "a table of the layout is missing (table [UserInfo])"},
        {"a header only", header, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        for (const QString& entry : FilesIn(m_folder))
            QFile::remove(m_folder + entry);
        ASSERT_FALSE(CopyTemplate("KVEFile.vdb", m_dir.path()).isEmpty());
        ASSERT_FALSE(CopyTemplate("KVEData.vdb", m_dir.path()).isEmpty());
        ASSERT_TRUE(QFile::rename(m_data, m_folder + QStringLiteral("KVEBack.bvdb")));
        ASSERT_TRUE(WriteBytes(m_data, c.bytes));
        const QStringList before = FilesIn(m_folder);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19025);
        LogSince log;
        {
            CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
            EXPECT_FALSE(doc.IsDatabaseOpen(0));
            EXPECT_FALSE(doc.IsRestoredFromBackup());
        }
        EXPECT_EQ(AskedMessages(), QList<int>{IDS_19025});
        EXPECT_EQ(FilesIn(m_folder), before);
        EXPECT_EQ(FileBytes(m_data), c.bytes);
        const QString text = log.Text();
        EXPECT_TRUE(text.contains(QStringLiteral("Cannot convert the Windows data file [") + m_data))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
    }
}

// Columns of a kind no reader here gives right (an Access 2019 "Date/Time
// Extended", an attachment, a calculated column) refuse the file only where
// the layout needs them; elsewhere they, and tables of the user's own, are
// left out and named in the log.
TEST_F(WindowsDataFileTest, ColumnsNoReaderGivesRightAreLeftOutUnlessTheLayoutNeedsThem)
{
    const struct
    {
        const char* name;
        const char* column;
        ForeignColumnKind kind;
        const char* logged; // "" when it converts
    } cases[] = {
        {"a layout date of an unknown type", "Schedule.StartTime", ForeignColumnKind::Unsupported,
         "(table [Schedule], column [StartTime])"},
        {"a calculated column beside the layout's", "MainTask.Total", ForeignColumnKind::Calculated,
         "left out Budget, MainTask.Total"},
        {"an attachment column in a table of the user's", "Budget.Receipt", ForeignColumnKind::Unsupported,
         "left out Budget, MainTask.Total"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        for (const QString& entry : FilesIn(m_folder))
            QFile::remove(m_folder + entry);
        const QString rows = WindowsRows(SchemaGeneralFile);
        {
            CQDDatabase db;
            ASSERT_TRUE(db.OpenFile(rows, QString()));
            ASSERT_TRUE(db.QueryExecute(QStringLiteral("Alter Table MainTask Add Column Total")));
            ASSERT_TRUE(db.QueryExecute(QStringLiteral("Create Table Budget (Item TEXT, Receipt BLOB)")));
        }
        testsupport::CJetStandIn standIn;
        standIn.m_kinds.insert(QString::fromLatin1(c.column), c.kind);
        const QByteArray bytes = standIn.Write(m_data, rows);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_FALSE(standIn.Write(m_file, WindowsRows(SchemaFileDataFile)).isEmpty());
        const bool refused = QByteArray(c.logged).startsWith('(');
        if (refused)
            testsupport::Prompt().QueueAnswer(IDOK, IDS_19025);
        LogSince log;
        {
            CTrellaneDoc doc(CDocPaths::InFolder(m_dir.path()));
            EXPECT_EQ(doc.IsDatabaseOpen(0), !refused);
        }
        EXPECT_TRUE(log.Text().contains(QString::fromLatin1(c.logged))) << log.Text().toStdString();
        if (refused) {
            EXPECT_EQ(FileBytes(m_data), bytes);
            EXPECT_FALSE(QFileInfo::exists(m_data + QStringLiteral(".jet")));
        } else {
            EXPECT_EQ(Shell(m_data, QStringLiteral("Select count(*) From MainTask")), QStringLiteral("1"));
            EXPECT_EQ(Shell(m_data, QStringLiteral("Select count(*) From sqlite_master Where name = 'Budget'")),
                      QStringLiteral("0"));
        }
    }
}

// The merges read a Windows file through an SQLite copy of all its tables:
// every row of the samples arrives, the long binaries whole.
TEST_F(WindowsDataFileTest, TheSamplesAreCopiedWhole)
{
    if (!QFileInfo::exists(JetSampleFile("nwind.mdb")))
        GTEST_SKIP() << "no Jet samples";
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
        SCOPED_TRACE(name);
        const QString path = JetSampleFile(name);
        const QByteArray before = Sha256Of(path);
        QString reason;
        const QString staged = StageWindowsDataFile(path, reason);
        ASSERT_FALSE(staged.isEmpty()) << reason.toStdString();
        CJetDatabase jet;
        ASSERT_TRUE(jet.Open(path));
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(staged, QString(), CQDDatabase::ReadOnlyUntrusted));
        for (const QString& table : jet.GetTableNames()) {
            CQDRecordsetPtr rs = db.Select(QStringLiteral("Select count(*) From \"") + table + u'"');
            ASSERT_TRUE(rs) << table.toStdString();
            EXPECT_EQ(rs->GetValueAt(0).ToInt64(), jet.ReadTable(table)->GetRecordCount()) << table.toStdString();
        }
        db.Close();
        QFile::remove(staged);
        EXPECT_EQ(Sha256Of(path), before);
    }
    QString reason;
    const QString staged = StageWindowsDataFile(JetSampleFile("nwind.mdb"), reason);
    EXPECT_EQ(Shell(staged, QStringLiteral("Select sum(length(Photo)) > 100000, count(*) From Employees")),
              QStringLiteral("1|9"));
    QFile::remove(staged);
}

} // namespace
