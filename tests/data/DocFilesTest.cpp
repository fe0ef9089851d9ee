// Attachments of daily records: blobs in the file-data file or new files in
// the attachment folder, the size question, unique names, moving, and the
// deletion that only ever removes the planner's own copies.
#include "DocKit.h"
#include "data/Plog.h"
#include "data/PlogFile.h"

using namespace doctest;

namespace {

class DocFilesTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        // The second temporary folder stands for files outside the document's folder.
        ASSERT_TRUE(m_outside.isValid());
        // The trailing slash lets the tests append file names directly.
        m_folder = m_dir.path() + QStringLiteral("/KVEData/");
    }
    void SetType(int type)
    {
        // The save mode is read from the user-info setting FileSaveLocationType; 0 keeps bodies in
        // the database, and the tests below show what 1, 2 and 4 do.
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QString::number(type)));
    }
    // A new attachment of the plog "P1" with a body or a path.
    static CPlogFile Body(const QString& name, const QByteArray& body, int state = CPlogFile::StateNew)
    {
        CPlogFile f;
        f.PlogGUID = QStringLiteral("P1");
        f.FileName = name;
        f.FileStream = body;
        // The length always matches the body, so a row's length and blob length agree.
        f.FileLength = int(body.size());
        f.FileOrder = 0;
        f.State = state;
        return f;
    }
    static CPlogFile Path(const QString& path, int state = CPlogFile::StateNew)
    {
        CPlogFile f;
        f.PlogGUID = QStringLiteral("P1");
        f.FileName = QFileInfo(path).fileName();
        f.FilePath = path;
        // For a missing file QFileInfo reports size 0.
        f.FileLength = int(QFileInfo(path).size());
        f.State = state;
        return f;
    }
    QString Outside(const QString& name, const QByteArray& bytes = "outside")
    {
        const QString path = m_outside.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    QString Row(const QString& key)
    {
        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(
            QStringLiteral("Select FileName || '|' || FilePath || '|' || FileLength || '|' || "
                           "ifnull(length(FileStream), 'null') || '|' || IsDelete From PlogFile Where GUIDKey = ?"),
            {key});
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QStringLiteral("<none>");
    }
    int Rows()
    {
        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select count(*) From PlogFile"));
        // A count of -1 means the query failed.
        return rs && !rs->IsEOF() ? int(rs->GetValueAt(0).ToInt64()) : -1;
    }

    QString m_folder;
    QTemporaryDir m_outside;
};

} // namespace

TEST_F(DocFilesTest, AnEditedFileOverTenMebibytesNeedsTheUsersWord)
{
    SetType(0);
    // 10485760 is exactly 10 MiB (10 × 1024 × 1024); at this size the body is still kept as a blob
    // and no question is asked.
    CPlogFile exact = Body(QStringLiteral("exact.bin"), QByteArray(10485760, 'x'), 7);
    ASSERT_EQ(m_doc->SetFileData(&exact), 1);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Shell(m_filePath, QStringLiteral("SELECT length(FileStream) FROM PlogFile")), QStringLiteral("10485760"));
    EXPECT_EQ(exact.State, CPlogFile::StateStored);

    // One byte over the limit triggers the size question.
    CPlogFile over = Body(QStringLiteral("over.bin"), QByteArray(10485761, 'y'), 7);
    Expect(IDS_10245, IDCANCEL);
    // Cancelling stores nothing: the count stays at one row and the attachment folder is never
    // created.
    EXPECT_EQ(m_doc->SetFileData(&over), 0);
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(QFileInfo::exists(m_folder));

    Expect(IDS_10245, IDOK);
    ASSERT_EQ(m_doc->SetFileData(&over), 1);
    // The two answers were both recorded as asked messages.
    EXPECT_EQ(Messages().size(), 2);
    EXPECT_EQ(FilesIn(m_folder), QStringList{QStringLiteral("over.bin")});
    EXPECT_EQ(QFileInfo(m_folder + QStringLiteral("over.bin")).size(), 10485761);
    // After the user agrees, the body goes to a file in the folder, and the row keeps its path
    // with no blob.
    EXPECT_EQ(Row(over.GetGUIDKey()),
              QStringLiteral("over.bin|") + m_folder + QStringLiteral("over.bin|10485761|null|0"));
}

TEST_F(DocFilesTest, InTheDatabaseABodyIsABlobAndNoFileIsMade)
{
    SetType(0);
    // The name holds a non-ASCII character; the row shows it in the stored form below.
    CPlogFile held = Body(QStringLiteral("memo \u30AC.txt"), QByteArray("hello"));
    ASSERT_EQ(m_doc->SetFileData(&held), 1);
    // Without a body the file at its path is read; without either nothing.
    const QString source = Outside(QStringLiteral("photo.jpg"), QByteArray("jpegbytes"));
    CPlogFile byPath = Path(source);
    ASSERT_EQ(m_doc->SetFileData(&byPath), 1);
    CPlogFile missing = Path(m_outside.filePath(QStringLiteral("gone.jpg")));
    // Without a body and without a file at the path, nothing is stored and 0 is returned.
    EXPECT_EQ(m_doc->SetFileData(&missing), 0);

    EXPECT_FALSE(QFileInfo::exists(m_folder));
    // In database mode the source is only read, so it stays in place.
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Row(held.GetGUIDKey()), QStringLiteral("memo $#4%01#.txt||5|5|0"));
    // The body read from the path (9 bytes) is stored as a blob, and the source path is kept as
    // well.
    EXPECT_EQ(Row(byPath.GetGUIDKey()), QStringLiteral("photo.jpg|") + source + QStringLiteral("|9|9|0"));
    EXPECT_EQ(Shell(m_filePath, QStringLiteral("SELECT group_concat(length(FileStream)) FROM PlogFile")),
              QStringLiteral("5,9"));

    // Read back: the list without bodies, then the bodies by key.
    CPlog plog;
    plog.SetGUIDKey(QStringLiteral("P1"));
    CRecordPtrList files;
    // GetFileDataInfo returns 0 on success and lists the files without their bodies; GetPlogFiles
    // fills them in.
    ASSERT_EQ(m_doc->GetFileDataInfo(&plog, files), 0);
    ASSERT_EQ(files.GetCount(), 2);
    for (CBaseData* r : files)
        EXPECT_FALSE(static_cast<CPlogFile*>(r)->HasContent());
    ASSERT_EQ(m_doc->GetPlogFiles(&plog, files), 0);
    QStringList bodies;
    for (CBaseData* r : files)
        bodies << QString::fromLatin1(static_cast<CPlogFile*>(r)->FileStream);
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("hello"), QStringLiteral("jpegbytes")}));
    QStringList names;
    for (CBaseData* r : files)
        names << static_cast<CPlogFile*>(r)->FileName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("memo \u30AC.txt")})); // by FileOrder

    // Codes that store nothing.
    for (int state : {0, 2, 3, 5, 6}) {
        CPlogFile f = Body(QStringLiteral("no.txt"), QByteArray("x"), state);
        EXPECT_EQ(m_doc->SetFileData(&f), 1);
    }
    EXPECT_EQ(Rows(), 2);
}

TEST_F(DocFilesTest, InTheFolderEveryFileIsNewAndKeepsToIt)
{
    SetType(2);
    CPlogFile first = Body(QStringLiteral("a.txt"), QByteArray("one"));
    CPlogFile second = Body(QStringLiteral("a.txt"), QByteArray("two"));
    // Directory parts, with / or \, are dropped, leaving only the last name inside the folder.
    CPlogFile climbing = Body(QStringLiteral("../../evil.txt"), QByteArray("evil"));
    CPlogFile windowsName = Body(QStringLiteral("C:\\Users\\me\\b.txt"), QByteArray("b"));
    ASSERT_EQ(m_doc->SetFileData(&first), 1);
    ASSERT_EQ(m_doc->SetFileData(&second), 1);
    ASSERT_EQ(m_doc->SetFileData(&climbing), 1);
    ASSERT_EQ(m_doc->SetFileData(&windowsName), 1);
    // An empty name, "..", or a name ending in "." after a slash leaves no usable file name, so 0
    // is returned.
    for (const QString& bad : {QString(), QStringLiteral(".."), QStringLiteral("x/.")}) {
        CPlogFile f = Body(bad, QByteArray("bad"));
        EXPECT_EQ(m_doc->SetFileData(&f), 0) << bad.toStdString();
    }

    // A second "a.txt" becomes "a(2).txt", with the counter before the extension.
    EXPECT_EQ(FilesIn(m_folder), (QStringList{QStringLiteral("a(2).txt"), QStringLiteral("a.txt"),
                                              QStringLiteral("b.txt"), QStringLiteral("evil.txt")}));
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("a.txt")), QByteArray("one"));
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("a(2).txt")), QByteArray("two"));
    EXPECT_EQ(second.FilePath, m_folder + QStringLiteral("a(2).txt"));
    // The row keeps the name as given and the path of the renamed file.
    EXPECT_EQ(Row(second.GetGUIDKey()), QStringLiteral("a.txt|") + m_folder + QStringLiteral("a(2).txt|3|null|0"));
    // 0x0077 covers Qt's group and other permission bits, so only the owner may use the file or
    // the folder.
    EXPECT_EQ(QFileInfo(m_folder + QStringLiteral("a.txt")).permissions().toInt() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(m_folder).permissions().toInt() & 0x0077, 0);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/../evil.txt")));

    // A row that cannot be stored leaves no file behind.
    ASSERT_TRUE(m_doc->GetFileDatabase().QueryExecute(QStringLiteral(
        "Create Trigger refuse Before Insert On PlogFile Begin Select Raise(Abort, 'refused'); End")));
    CPlogFile refused = Body(QStringLiteral("refused.txt"), QByteArray("r"));
    Expect(IDS_10187);
    EXPECT_EQ(m_doc->SetFileData(&refused), 0);
    // The file written before the insert failed is removed again.
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("refused.txt")));
}

TEST_F(DocFilesTest, TheSourceMovesOnlyUnderTheMoveBit)
{
    struct Case {
        int type;
        bool sourceStays;
        bool copied; // false: only the path is stored ("path only")
    };
    // Adding 4 moves the source into the folder, and adding 8 and 16 to it changes nothing; with 1
    // only the path is stored, with or without 8; 2 copies and leaves the source in place.
    for (const Case& c : {Case{2, true, true}, Case{4, false, true}, Case{4 + 8 + 16, false, true}, Case{1, true, false},
                          Case{1 + 8, true, false}}) {
        SetType(c.type);
        const QString source = Outside(QStringLiteral("doc%1.txt").arg(c.type), QByteArray("moving"));
        CPlogFile f = Path(source);
        ASSERT_EQ(m_doc->SetFileData(&f), 1);
        EXPECT_EQ(QFileInfo::exists(source), c.sourceStays) << c.type;
        EXPECT_EQ(f.FilePath, c.copied ? m_folder + QStringLiteral("doc%1.txt").arg(c.type) : source) << c.type;
        EXPECT_EQ(QFileInfo::exists(m_folder + QStringLiteral("doc%1.txt").arg(c.type)), c.copied) << c.type;
        // "moving" is 6 bytes; no blob is kept in any of these modes.
        EXPECT_EQ(Row(f.GetGUIDKey()),
                  QStringLiteral("doc%1.txt|%2|6|null|0").arg(QString::number(c.type), f.FilePath))
            << c.type;
        EXPECT_EQ(FileBytes(f.FilePath), QByteArray("moving"));
    }
}

TEST_F(DocFilesTest, DeletingAnAttachmentRemovesOnlyTheFolderCopy)
{
    SetType(2);
    CPlogFile own = Body(QStringLiteral("own.txt"), QByteArray("own"));
    ASSERT_EQ(m_doc->SetFileData(&own), 1);
    const QString victim = Outside(QStringLiteral("victim.txt"));
    const QString link = m_folder + QStringLiteral("link.txt");
    // A link inside the folder pointing to the outside file.
    ASSERT_TRUE(QFile::link(victim, link));
    // This path leaves the folder through ".." and reaches the same outside file, as the assert
    // checks.
    const QString climbing =
        m_folder + QStringLiteral("../../") + QFileInfo(m_outside.path()).fileName() + QStringLiteral("/victim.txt");
    ASSERT_TRUE(QFileInfo::exists(climbing));

    // Each path is stored on a new attachment and then deleted with State 3; the row is marked
    // deleted, yet the outside file keeps its bytes.
    for (const QString& path : {victim, climbing, link}) {
        CPlogFile f = Body(QStringLiteral("x.txt"), QByteArray("x"));
        ASSERT_EQ(m_doc->SetFileData(&f), 1);
        f.FilePath = path;
        f.State = 3;
        EXPECT_EQ(m_doc->UpdatePlogFile(&f), 0);
        EXPECT_TRUE(Row(f.GetGUIDKey()).endsWith(QStringLiteral("|null|1"))) << Row(f.GetGUIDKey()).toStdString();
        EXPECT_EQ(FileBytes(victim), QByteArray("outside")) << path.toStdString();
    }
    // Even the link itself, though inside the folder, is left in place.
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    own.State = 3;
    ASSERT_EQ(m_doc->UpdatePlogFile(&own), 0);
    // Only a file the planner wrote into its folder is removed.
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("own.txt")));
    EXPECT_TRUE(Row(own.GetGUIDKey()).endsWith(QStringLiteral("|null|1")));

    // In the database mode no file is ever deleted.
    SetType(0);
    CPlogFile kept = Body(QStringLiteral("k.txt"), QByteArray("k"));
    ASSERT_EQ(m_doc->SetFileData(&kept), 1);
    // x.txt was written into the folder by the first pass of the loop above, while the mode was
    // still 2.
    const QString inFolder = m_folder + QStringLiteral("x.txt");
    ASSERT_TRUE(QFileInfo::exists(inFolder));
    kept.FilePath = inFolder;
    kept.State = 3;
    ASSERT_EQ(m_doc->UpdatePlogFile(&kept), 0);
    EXPECT_TRUE(QFileInfo::exists(inFolder));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DocFilesTest, OrderAndNameChangesAreStored)
{
    SetType(0);
    CPlogFile f = Body(QStringLiteral("a.txt"), QByteArray("a"));
    ASSERT_EQ(m_doc->SetFileData(&f), 1);
    f.FileOrder = 3;
    // State 11 stores the new order, and State 13 below stores the new name and path.
    f.State = 11;
    ASSERT_EQ(m_doc->UpdatePlogFile(&f), 0);
    f.FileName = QStringLiteral("\u30D0.txt");
    f.FilePath = QStringLiteral("/home/u/\u30D0.txt");
    f.State = 13;
    ASSERT_EQ(m_doc->UpdatePlogFile(&f), 0);
    // The row holds the name and path in stored form; the length and blob length both stay 1.
    EXPECT_EQ(Row(f.GetGUIDKey()), QStringLiteral("$#4%16#.txt|/home/u/$#4%16#.txt|1|1|0"));
    CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select FileOrder From PlogFile"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetInt("FileOrder"), 3);
    EXPECT_EQ(f.FileName, QStringLiteral("\u30D0.txt")); // the record keeps its text
}
