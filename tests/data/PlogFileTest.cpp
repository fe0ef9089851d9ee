// Attached files: taking a file by the storage mode, writing it out, opening
// it through the desktop with the edit-back, and storing a slot by its state.
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>
#include <sys/types.h>

#include "DocKit.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "platform/Paths.h"

using namespace doctest;

namespace {

// Records what would go to the desktop; can rewrite the file it is handed,
// as the user's program would.
class RecordingOpener : public IPlogFileOpener
{
public:
    // Counts each call and answers with showImages. Left at 0, the picture case reads this as the
    // image window declining, and the file then goes on to OpenLocalPath.
    int ShowImage(CPlogFile&, QPointer<QWidget>&, QWidget*) override
    {
        ++images;
        return showImages;
    }
    // Records every path in order, so cases can compare the exact list. When rewriteWith is set,
    // it overwrites the handed file before answering, as a user's editor would.
    bool OpenLocalPath(const QString& path) override
    {
        opened << path;
        // Only a null array means no rewrite. A non-null empty array would still be written and
        // leave an empty file.
        if (!rewriteWith.isNull())
            WriteBytes(path, rewriteWith);
        return answer;
    }
    // Every path handed to the desktop, in order. TearDown also walks it to delete the temporary
    // copies.
    QStringList opened;
    int images = 0;
    int showImages = 0;
    // Set to false to make the desktop refuse the file, which the last opening case expects to
    // surface as IDS_19027.
    bool answer = true;
    QByteArray rewriteWith;
};

// Builds on KitFixture, whose m_doc, m_dir, m_filePath, Expect and Messages the cases use. Source
// files live in m_outside, away from the document's folder.
class PlogFileTest : public KitFixture
{
protected:
    // The recording opener is installed for CPlogFile, so each case can inspect what an Open hands
    // to the desktop and to the image window.
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(m_outside.isValid());
        CPlogFile::InstallOpener(&m_opener);
    }
    void TearDown() override
    {
        // m_opener is a member that dies with the fixture, so the installed pointer is cleared
        // before anything else.
        CPlogFile::InstallOpener(nullptr);
        // The copies a case kept in the process's private temp folder go
        // with it: the next case (or this one again) would find their names
        // taken.
        const QString temp = QFileInfo(GetPrivateTempFolder()).canonicalFilePath() + u'/';
        // Both sides are canonical paths: the copies reach the opener under the canonical temp
        // folder (checked in the edited-copy case), so a symlinked temp location would otherwise
        // miss the prefix.
        for (const QString& opened : std::as_const(m_opener.opened))
            if (opened.startsWith(temp))
                QFile::remove(opened);
        KitFixture::TearDown();
    }
    // Byte i is char(i * 31 + 7), so index 0 is 7 and index 1 is 38. The content is fixed for a
    // given size, and a size of 0 gives an empty file, which the mode-9 case uses.
    QString Make(const QString& name, qint64 size)
    {
        const QString path = m_outside.filePath(name);
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 31 + 7);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    QString Row(const QString& key)
    {
        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(
            QStringLiteral("Select ifnull(length(FileStream), 'null') || '|' || IsDelete From PlogFile Where GUIDKey = ?"),
            {key});
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QStringLiteral("<none>");
    }
    QTemporaryDir m_outside;
    RecordingOpener m_opener;
};

// Hex SHA-256 of the file, in the same lowercase form that sha256sum prints in its first column.
QByteArray Sha(const QString& path)
{
    return QCryptographicHash::hash(FileBytes(path), QCryptographicHash::Sha256).toHex();
}

} // namespace

TEST_F(PlogFileTest, TheStorageModeDecidesBetweenPathAndContent)
{
    const qint64 MiB = 1024 * 1024;
    // Per row: mode, size, and whether the bytes are taken in. Mode 9 takes 5 MiB but not 12 MiB
    // or 0 bytes; mode 32 takes 12 MiB; modes 1 and 2 keep only the path.
    struct Case {
        int mode;
        qint64 size;
        bool content;
    } cases[] = {{1, 3 * MiB, false},  {9, 5 * MiB, true}, {9, 12 * MiB, false},
                 {9, 0, false},        {2, 3 * MiB, false}, {32, 12 * MiB, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.size);
        const QString path = Make(QStringLiteral("f.bin"), c.size);
        CPlogFile f;
        ASSERT_EQ(f.AttachFile(path, c.mode), 1);
        EXPECT_EQ(f.FileName, QStringLiteral("f.bin"));
        EXPECT_EQ(f.FileLength, c.size);
        EXPECT_EQ(f.HasContent(), c.content);
        EXPECT_EQ(f.FilePath, c.content ? QString() : path);
        // 2 means the bytes are held and 1 means only the path is. The device case below shows 0
        // for a file that counts as gone.
        EXPECT_EQ(f.GetStorageState(), c.content ? 2 : 1);
        // Mode 32 re-reads a file without making it a change.
        EXPECT_EQ(f.State, c.mode == 32 ? CPlogFile::StateNone : CPlogFile::StateNew);
    }

    // Replacing a stored attachment under bit 16 remembers the old path.
    CPlogFile stored;
    // The state is set by hand so AttachFile sees an attachment that is already stored and is
    // being replaced.
    stored.State = CPlogFile::StateStored;
    stored.FilePath = Make(QStringLiteral("old.txt"), 3);
    ASSERT_EQ(stored.AttachFile(Make(QStringLiteral("new.txt"), 4), 1 | 16), 1);
    EXPECT_EQ(stored.State, CPlogFile::StateReplaced);
    EXPECT_EQ(stored.OldFilePath, m_outside.filePath(QStringLiteral("old.txt")));
}

TEST_F(PlogFileTest, OnlyAReadableRegularFileIsTaken)
{
    const QString fifo = m_outside.filePath(QStringLiteral("pipe"));
    // A named pipe has no regular content; opening it for reading would wait for a writer, so it
    // must be refused before any read.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {m_outside.filePath(QStringLiteral("gone.txt")), m_outside.path(), fifo,
                                QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        CPlogFile f;
        EXPECT_EQ(f.AttachFile(path, 8), 0);
        EXPECT_EQ(f.State, CPlogFile::StateNone);
        EXPECT_FALSE(f.HasContent());
    }

    // A link asks first: no keeps the link, yes takes its target.
    const QString target = Make(QStringLiteral("target.txt"), 10);
    const QString link = m_outside.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    CPlogFile f;
    // The IDCANCEL given for IDS_10295 stands for the user's no, so the link path itself is kept.
    // The later IDOK resolves the link to its canonical target.
    Expect(IDS_10295, IDCANCEL);
    ASSERT_EQ(f.AttachFile(link, 1), 1);
    EXPECT_EQ(f.FilePath, link);
    Expect(IDS_10295, IDOK);
    ASSERT_EQ(f.AttachFile(link, 1), 1);
    EXPECT_EQ(f.FilePath, QFileInfo(target).canonicalFilePath());
    // A Windows shortcut is an ordinary file here.
    EXPECT_EQ(f.AttachFile(Make(QStringLiteral("old.lnk"), 5), 1), 1);
    // Only the two link prompts were shown; the .lnk file raised none.
    EXPECT_EQ(Messages().size(), 2);
}

TEST_F(PlogFileTest, OnlyJpgAndBmpEndingsArePictures)
{
    // The ending is matched as written: "jpg" with no dot counts, "a.JPEG" does not because it
    // ends in jpeg, while "BMP" in capitals still does.
    const struct {
        const char* name;
        int type;
    } cases[] = {{"a.JPEG", -1}, {"b.BMP", 1}, {"c.png", -1}, {"d.jpg", 0}, {"jpg", 0}, {"", -1}};
    for (const auto& c : cases) {
        CPlogFile f;
        f.FileName = QString::fromLatin1(c.name);
        EXPECT_EQ(f.GetImageType(), c.type) << c.name;
    }
}

TEST_F(PlogFileTest, ExportKeepsToItsFolderAndNeverOverwritesUnasked)
{
    CPlogFile f;
    f.FileName = QStringLiteral("../../evil.txt");
    f.FileStream = QByteArray("held");
    f.FileLength = 4;
    QTemporaryDir out;
    QString target = out.path() + u'/';
    // target is both input and output. A folder with a trailing '/' gets the bare file name, so
    // the "../../" parts are dropped and the file lands inside out.
    ASSERT_NE(f.OutputFile(target, FALSE), 0);
    EXPECT_EQ(target, out.filePath(QStringLiteral("evil.txt")));
    target = out.filePath(QStringLiteral("evil.txt"));
    // With FALSE an existing name is not overwritten; the call picks evil(2).txt and reports it
    // through target.
    ASSERT_NE(f.OutputFile(target, FALSE), 0);
    EXPECT_EQ(target, out.filePath(QStringLiteral("evil(2).txt")));
    EXPECT_EQ(FileBytes(target), QByteArray("held"));

    // A path-only attachment is copied from its file; a name that is no name
    // and an empty attachment give nothing.
    CPlogFile byPath;
    ASSERT_EQ(byPath.AttachFile(Make(QStringLiteral("p.bin"), 100), 1), 1);
    target = out.filePath(QStringLiteral("evil.txt"));
    // With TRUE the existing evil.txt is written over, here with the 100 bytes read from the
    // attached file's path.
    ASSERT_NE(byPath.OutputFile(target, TRUE), 0);
    EXPECT_EQ(FileBytes(target).size(), 100);
    f.FileName = QStringLiteral("..");
    target = out.path() + u'/';
    EXPECT_EQ(f.OutputFile(target, FALSE), 0);
    CPlogFile empty;
    target = out.filePath(QStringLiteral("e"));
    EXPECT_EQ(empty.OutputFile(target, FALSE), 0);

    // A write that fails reports 10071 and logs; nothing is left behind.
    LogSince log;
    // IDS_10071 is expected without an answer. The final check confirms it was the only message of
    // this part.
    Expect(IDS_10071);
    target = out.path(); // a folder cannot be written as a file
    f.FileName = QStringLiteral("x.txt");
    EXPECT_EQ(f.OutputFile(target, TRUE), 0);
    EXPECT_TRUE(log.Text().contains(QLatin1String("CPlogFile::OutputFile")));
    EXPECT_EQ(Messages(), QList<int>{IDS_10071});
}

TEST_F(PlogFileTest, OpeningHandsOnlyPlainFilesToTheDesktop)
{
    // A device under a picture's name is never read; it counts as gone.
    CPlogFile device;
    device.FileName = QStringLiteral("a.jpg");
    device.FilePath = QStringLiteral("/dev/zero");
    device.FileLength = 10;
    // The length says 10 bytes, but a device path still counts as gone, so no picture window and
    // no desktop call follow.
    EXPECT_EQ(device.GetStorageState(), 0);
    QPointer<QWidget> window;
    Expect(IDS_10296);
    EXPECT_EQ(device.Open(&window, nullptr, FALSE, TRUE), 0);
    EXPECT_EQ(m_opener.images, 0);
    EXPECT_TRUE(m_opener.opened.isEmpty());

    // A script opens its folder instead of running.
    const QString script = Make(QStringLiteral("run.sh"), 20);
    // Execute bits make the script runnable. The expected opener list shows its folder handed out
    // instead, and the same happens to a .desktop file without them.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    CPlogFile runnable;
    ASSERT_EQ(runnable.AttachFile(script, 1), 1);
    EXPECT_EQ(runnable.Open(&window, nullptr, FALSE, FALSE), 1);
    CPlogFile launcher;
    ASSERT_EQ(launcher.AttachFile(Make(QStringLiteral("x.desktop"), 20), 1), 1);
    EXPECT_EQ(launcher.Open(&window, nullptr, FALSE, FALSE), 1);
    CPlogFile plain;
    ASSERT_EQ(plain.AttachFile(Make(QStringLiteral("doc.pdf"), 20), 1), 1);
    EXPECT_EQ(plain.Open(&window, nullptr, FALSE, FALSE), 1);
    const QString folder = QFileInfo(m_outside.path()).canonicalFilePath();
    // The two risky files each open the folder; only the PDF itself is handed out. Both sides use
    // canonical paths.
    EXPECT_EQ(m_opener.opened, (QStringList{folder, folder, folder + QStringLiteral("/doc.pdf")}));

    // A picture that the image window cannot show falls back to the desktop.
    CPlogFile picture;
    ASSERT_EQ(picture.AttachFile(Make(QStringLiteral("p.jpg"), 20), 1), 1);
    // ShowImage returns 0 here, so the same Open also hands the picture to the desktop, making the
    // fourth path.
    EXPECT_EQ(picture.Open(&window, nullptr, FALSE, TRUE), 1);
    EXPECT_EQ(m_opener.images, 1);
    EXPECT_EQ(m_opener.opened.size(), 4);
    // With FALSE as the last argument, the same picture returns 0 and nothing more reaches the
    // opener.
    EXPECT_EQ(picture.Open(&window, nullptr, FALSE, FALSE), 0);
    EXPECT_EQ(m_opener.opened.size(), 4);

    // A type no program opens is said so, not passed over in silence.
    m_opener.answer = false;
    Expect(IDS_19027);
    EXPECT_EQ(plain.Open(&window, nullptr, FALSE, FALSE), 0);
    EXPECT_EQ(Messages().last(), IDS_19027);
}

TEST_F(PlogFileTest, AnEditedTemporaryCopyIsStoredAtOnce)
{
    // Setting "0" keeps the bytes in the database, which Row later shows as "7|0".
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("0")));
    CPlogFile f;
    f.PlogGUID = QStringLiteral("P1");
    f.FileName = QStringLiteral("../note.txt");
    f.FileStream = QByteArray("before");
    f.FileLength = 6;
    f.FileOrder = 0;
    f.State = CPlogFile::StateNew;
    // After storing, the state is StateStored, so later Opens work on a stored attachment with no
    // FilePath.
    ASSERT_EQ(m_doc->SetFileData(&f), 1);
    ASSERT_EQ(f.State, CPlogFile::StateStored);

    // Left as it was: nothing to store, the copy is kept after a yes.
    QPointer<QWidget> window;
    Expect(IDS_10297, IDOK);
    Expect(IDS_10298);
    ASSERT_EQ(f.Open(&window, nullptr, FALSE, FALSE), 1);
    ASSERT_EQ(m_opener.opened.size(), 1);
    const QString copy = m_opener.opened.at(0);
    EXPECT_TRUE(copy.startsWith(QFileInfo(GetPrivateTempFolder()).canonicalFilePath()));
    EXPECT_TRUE(copy.endsWith(QLatin1String("note.txt")));
    EXPECT_TRUE(QFileInfo::exists(copy));
    // The copy must carry no owner execute bit and no read bit for others.
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ExeOwner | QFile::ReadOther), 0);
    EXPECT_TRUE(f.FilePath.isEmpty());
    EXPECT_EQ(f.State, CPlogFile::StateStored);

    // Rewritten (in the same second): the new bytes are stored at once.
    m_opener.rewriteWith = QByteArray("after!!");
    Expect(IDS_10297, IDOK);
    ASSERT_EQ(f.Open(&window, nullptr, FALSE, FALSE), 1);
    EXPECT_EQ(f.FileStream, QByteArray("after!!"));
    EXPECT_EQ(Row(f.GetGUIDKey()), QStringLiteral("7|0"));
    EXPECT_TRUE(f.FilePath.isEmpty());

    // No: the copy goes.
    Expect(IDS_10297, IDCANCEL);
    ASSERT_EQ(f.Open(&window, nullptr, FALSE, FALSE), 1);
    EXPECT_FALSE(QFileInfo::exists(m_opener.opened.last()));
}

TEST_F(PlogFileTest, ARemovedSlotIsStoredByWhatTheUserChose)
{
    // Setting "2" stores copies under m_dir/KVEData/, which the stored lambda checks through
    // FilePath.
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
    const QString folder = m_dir.path() + QStringLiteral("/KVEData/");
    auto stored = [&](const QString& name) {
        CPlogFile f;
        f.PlogGUID = QStringLiteral("P1");
        EXPECT_EQ(f.AttachFile(Make(name, 50), 1), 1);
        f.FileOrder = 0;
        EXPECT_EQ(StorePlogFileSlot(*m_doc, f, 2), 1);
        EXPECT_TRUE(f.FilePath.startsWith(folder));
        return f;
    };
    const struct {
        int state;
        int mode;
        bool fileKept;
    } cases[] = {{5, 2, true}, {5, 2 | 16, false}, {12, 2 | 16, true}, {11, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.mode);
        CPlogFile f = stored(QStringLiteral("r.bin"));
        const QString copy = f.FilePath;
        f.SetRemoved(c.state);
        ASSERT_EQ(StorePlogFileSlot(*m_doc, f, c.mode), 1);
        EXPECT_EQ(Row(f.GetGUIDKey()), QStringLiteral("null|1"));
        EXPECT_EQ(QFileInfo::exists(copy), c.fileKept);
    }

    // A path-only attachment elsewhere is never deleted, even when asked.
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("0")));
    CPlogFile outside;
    outside.PlogGUID = QStringLiteral("P1");
    const QString source = Make(QStringLiteral("mine.txt"), 5);
    ASSERT_EQ(outside.AttachFile(source, 1), 1);
    outside.FileOrder = 0;
    ASSERT_EQ(StorePlogFileSlot(*m_doc, outside, 1), 1);
    LogSince log;
    outside.SetRemoved(CPlogFile::StateRemovedWithFile);
    ASSERT_EQ(StorePlogFileSlot(*m_doc, outside, 1), 1);
    EXPECT_EQ(Row(outside.GetGUIDKey()), QStringLiteral("null|1"));
    EXPECT_TRUE(QFileInfo::exists(source));
    // The single log line is the only trace of the refused delete.
    EXPECT_EQ(log.Text().count(QLatin1String("outside the attachment folder")), 1);

    // Added and removed before saving: nothing is stored.
    CPlogFile fresh;
    ASSERT_EQ(fresh.AttachFile(Make(QStringLiteral("n.txt"), 5), 1), 1);
    fresh.SetRemoved(CPlogFile::StateRemoved);
    // An attachment never stored falls back to StateNone, and storing it then assigns no key.
    EXPECT_EQ(fresh.State, CPlogFile::StateNone);
    EXPECT_EQ(StorePlogFileSlot(*m_doc, fresh, 1), 1);
    EXPECT_TRUE(fresh.GetGUIDKey().isEmpty());
}

// The bytes of a stored attachment, seen from outside the program: the
// blob through sqlite3, the folder copy, and both exports after reloading.
TEST_F(PlogFileTest, StoredAttachmentsAreByteIdenticalToTheirSource)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("sha256sum")).isEmpty())
        GTEST_SKIP() << "sqlite3 or sha256sum missing";
    const QString source = m_outside.filePath(QStringLiteral("random.bin"));
    QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same 3 MiB on each run. fillRange counts quint32 values, hence size /
    // 4.
    QRandomGenerator gen(20);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    ASSERT_TRUE(WriteBytes(source, bytes));

    // An empty type leaves the current FileSaveLocationType as it is. The first call's key is then
    // read back as a database blob through sqlite3.
    auto store = [&](const QString& type) {
        if (!type.isEmpty()) {
            EXPECT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), type));
        }
        CPlogFile f;
        f.PlogGUID = QStringLiteral("P1");
        EXPECT_EQ(f.AttachFile(source, 1), 1);
        f.FileOrder = 0;
        EXPECT_EQ(StorePlogFileSlot(*m_doc, f, 1), 1);
        return f.GetGUIDKey();
    };
    const QString blobKey = store(QString());
    const QString copyKey = store(QStringLiteral("2"));

    QProcess sqlite;
    sqlite.setWorkingDirectory(m_outside.path());
    // writefile is a function of the sqlite3 shell. It writes the blob to out.bin in m_outside,
    // the working directory.
    sqlite.start(QStringLiteral("sqlite3"),
                 {m_filePath, QStringLiteral("SELECT writefile('out.bin', FileStream) FROM PlogFile WHERE GUIDKey='%1'")
                                  .arg(blobKey)});
    ASSERT_TRUE(sqlite.waitForFinished(60000));

    QStringList files{source, m_outside.filePath(QStringLiteral("out.bin"))};
    // Reloaded from the store, each is exported.
    CPlog plog;
    plog.SetGUIDKey(QStringLiteral("P1"));
    CRecordPtrList list;
    // GetFileDataInfo lists both slots, and GetPlogFiles then fills the same list before the
    // exports.
    ASSERT_EQ(m_doc->GetFileDataInfo(&plog, list), 0);
    ASSERT_EQ(list.GetCount(), 2);
    ASSERT_EQ(m_doc->GetPlogFiles(&plog, list), 0);
    for (CBaseData* r : list) {
        auto* f = static_cast<CPlogFile*>(r);
        if (f->GetGUIDKey() == copyKey)
            files << f->FilePath;
        QString target = m_outside.filePath(QStringLiteral("export-") + f->GetGUIDKey());
        ASSERT_NE(f->OutputFile(target, TRUE), 0);
        files << target;
    }
    // The five files are the source, the sqlite3 dump, the folder copy, and the two exports after
    // reloading.
    ASSERT_EQ(files.size(), 5);
    QProcess sum;
    sum.start(QStringLiteral("sha256sum"), files);
    ASSERT_TRUE(sum.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(sum.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // Each line starts with the hash, then a space; every one must match the source's hash.
    for (const QString& line : lines)
        EXPECT_EQ(line.section(u' ', 0, 0).toLatin1(), Sha(source)) << line.toStdString();
}
