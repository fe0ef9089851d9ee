// The document's life and shell: the program-wide pointer, opening and
// closing, compaction at the end, the stored text form, keys and the
// deferred-change list.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "DocTestSupport.h"
#include "common/LogWriter.h"
#include "data/MainTask.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "data/QDTransaction.h"

#include <sys/stat.h>

using namespace doctest;

TEST(DocumentLife, TheDocumentOpensBothFilesAndCompactsThemAtTheEnd)
{
    // Time is held at TestNow() for the whole test, and every file is a copy in a temporary
    // directory, so destroying the document and compacting never touches the templates.
    testsupport::CFakeClockScope clock(TestNow());
    QTemporaryDir dir;
    const QString data = CopyTemplate("KVEData.vdb", dir.path());
    const QString file = CopyTemplate("KVEFile.vdb", dir.path());
    qint64 grown = 0;
    {
        CTrellaneDoc doc(data, file);
        EXPECT_EQ(theDoc, &doc);
        EXPECT_TRUE(doc.IsDatabaseOpen(0));
        EXPECT_TRUE(doc.IsDatabaseOpen(7)); // any non-zero value asks about the file connection

        // Rows come and go; compaction at the end gives the space back.
        const QString text(4000, u'x');
        {
            // All 200 rows of 4000 characters go in as one transaction, about 800,000 characters
            // in all, which is what lets the file grow past the 800000-byte check below.
            CQDTransaction transaction(doc.GetGeneralDatabase());
            for (int i = 0; i < 200; ++i) {
                CMainTask task;
                task.Content = text;
                ASSERT_EQ(doc.NewData(&task), 0);
            }
            ASSERT_TRUE(transaction.Commit());
        }
        // Deleting every row only frees pages inside the file, so its size stays at the grown
        // value until compaction.
        ASSERT_TRUE(doc.GetGeneralDatabase().QueryExecute(QStringLiteral("Delete From MainTask")));

        // The connection is closed on purpose, so the next read shows that a closed connection
        // reopens on demand.
        doc.CloseDatabase();
        EXPECT_FALSE(doc.IsDatabaseOpen(0));
        EXPECT_FALSE(doc.IsDatabaseOpen(1));
        // The next statement opens the connection again.
        EXPECT_EQ(doc.GetUserInfo(QStringLiteral("DatabaseVersion")), QStringLiteral("107"));
        // The size is taken while the document still lives, before its destruction compacts the
        // file.
        grown = QFileInfo(data).size();
        EXPECT_GT(grown, 800000);
    }
    EXPECT_EQ(theDoc, nullptr);
    // After destruction the data file is under half its grown size, the temporary file is gone and
    // both files still pass the integrity check.
    EXPECT_LT(QFileInfo(data).size(), grown / 2);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("QDdata.tmp"))));
    EXPECT_EQ(Shell(data, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Shell(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST(DocumentLife, AFileIsCompactedAtTheEndOnlyWhenATenthOfItIsFree)
{
    testsupport::CFakeClockScope clock(TestNow());
    struct Case {
        int deleted; // of 200 rows of about two pages each
        bool compacted;
    } const cases[] = {{0, false}, {10, false}, {60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        QTemporaryDir dir;
        const QString data = CopyTemplate("KVEData.vdb", dir.path());
        const QString file = CopyTemplate("KVEFile.vdb", dir.path());
        {
            // Seeding goes through a bare connection, not a document, so no compaction runs before
            // the open and close that are measured.
            CQDDatabase db;
            ASSERT_TRUE(db.OpenFile(data, QString()));
            CQDTransaction transaction(db);
            // hex(randomblob(2000)) gives each row 4000 random hex characters, and GUIDKey holds
            // the counter i.
            ASSERT_TRUE(db.QueryExecute(
                QStringLiteral("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 200) "
                               "Insert Into MainTask (GUIDKey, Content, IsDelete) Select i, hex(randomblob(2000)), 0 "
                               "From n")));
            // Casting GUIDKey back to a number lets one parameter delete exactly rows 1 to
            // c.deleted.
            ASSERT_TRUE(db.QueryExecute(QStringLiteral("Delete From MainTask Where CAST(GUIDKey As Integer) <= ?"),
                                        {c.deleted}));
            ASSERT_TRUE(transaction.Commit());
        }
        const QFileInfo logInfo(theLog.GetPath());
        // Only log text written after this offset is counted, so earlier output cannot change the
        // result.
        const qint64 logStart = logInfo.exists() ? logInfo.size() : 0;
        // The lambda returns inode 0 if stat fails; equal inodes before and after show that each
        // file was rewritten in place, not replaced.
        const auto inode = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t dataInode = inode(data);
        const ino_t fileInode = inode(file);
        const QByteArray dataBytes = FileBytes(data);
        {
            CTrellaneDoc doc(data, file);
        }
        // The file is compacted in place: it shrinks and stays the same file.
        EXPECT_EQ(FileBytes(data).size() < dataBytes.size(), c.compacted);
        EXPECT_EQ(inode(data), dataInode);
        if (!c.compacted) {
            EXPECT_EQ(FileBytes(data), dataBytes);
        }
        EXPECT_EQ(inode(file), fileInode);
        EXPECT_EQ(Shell(data, QStringLiteral("select count(*) from MainTask")), QString::number(200 - c.deleted));
        QFile log(theLog.GetPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(logStart);
        const QString text = QString::fromUtf8(log.readAll());
        // The counts fit one "Not compacted" line for each of the two files left uncompacted: the
        // untouched file gives one in every case, and the data file adds one below the threshold.
        EXPECT_EQ(text.count(QStringLiteral("Not compacted")), c.compacted ? 1 : 2) << text.toStdString();
    }
}

TEST(DocumentLife, AMissingFileIsNotCreated)
{
    testsupport::CFakeClockScope clock(TestNow());
    QTemporaryDir dir;
    // The data path names a file that is never created.
    const QString data = dir.filePath(QStringLiteral("KVEData.vdb"));
    const QString file = CopyTemplate("KVEFile.vdb", dir.path());
    {
        // Without a backup to take its place the user is told.
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10242);
        // One answer is queued for the expected message; zero pending answers afterwards shows the
        // constructor asked for it.
        CTrellaneDoc doc(data, file);
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
        // Only the file connection opens, and with no data connection the version query returns an
        // empty string.
        EXPECT_FALSE(doc.IsDatabaseOpen(0));
        EXPECT_TRUE(doc.IsDatabaseOpen(1));
        EXPECT_EQ(doc.GetUserInfo(QStringLiteral("DatabaseVersion")), QString());
    }
    EXPECT_FALSE(QFileInfo::exists(data));
    // Nothing was created next to the copied file, not even the missing data file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("KVEFile.vdb")});
}

TEST(DocumentShell, RecordTextsTurnIntoTokensAndBack)
{
    CPlog plog;
    plog.Content = QStringLiteral("\u30AC\u30F4 $#4%1#");
    plog.Group.Content = QStringLiteral("\u30D0");
    // Mode 0 turns characters into $#4%..# tokens in the record and in its group, and mode 1 turns
    // them back; text already in token form passes through both ways, and a null record is
    // accepted.
    CTrellaneDoc::ConvertRecordText(&plog, 0);
    EXPECT_EQ(plog.Content, QStringLiteral("$#4%01#$#4%26# $#4%1#"));
    EXPECT_EQ(plog.Group.Content, QStringLiteral("$#4%16#"));
    CTrellaneDoc::ConvertRecordText(&plog, 1);
    EXPECT_EQ(plog.Content, QStringLiteral("\u30AC\u30F4 $#4%1#"));
    EXPECT_EQ(plog.Group.Content, QStringLiteral("\u30D0"));
    CTrellaneDoc::ConvertRecordText(nullptr, 0);

    QString text = QStringLiteral("\u30AC\u30AC");
    // The return value is the number of replacements made, so two equal characters give 2.
    EXPECT_EQ(CTrellaneDoc::ConvertSpecialChars(text, 0), 2);
    EXPECT_EQ(text, QStringLiteral("$#4%01#$#4%01#"));
}

TEST(DocumentShell, KeysComeInTwoForms)
{
    QString a, b, lower;
    CTrellaneDoc::CreateGUIDKey(a);
    // TRUE gives the same uppercase form with hyphens as the default, while FALSE gives 32
    // lowercase hex digits with no hyphens; two calls never return the same key here.
    CTrellaneDoc::CreateGUIDKey(b, TRUE);
    CTrellaneDoc::CreateGUIDKey(lower, FALSE);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(a).hasMatch());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(lower).hasMatch());
}

namespace {
class DocumentTest : public DocFixture
{
};
} // namespace

TEST_F(DocumentTest, DeferredChangesAreHandedOverWhole)
{
    // With deferred mode on and the Mission table dropped, each insert fails with -1 and is queued
    // instead of shown as a message.
    m_doc->SetDeferredMode(1);
    ASSERT_TRUE(Db().DropTable(QStringLiteral("Mission")));
    CMission mission;
    mission.Content = QStringLiteral("사명");
    EXPECT_EQ(m_doc->NewData(&mission), -1);
    EXPECT_EQ(m_doc->NewData(&mission), -1);
    EXPECT_TRUE(Messages().isEmpty());

    // Taking the list moves all of it out at once and leaves the document's count at 0.
    auto changes = m_doc->TakeDeferredChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(m_doc->GetDeferredCount(), 0);

    // Applying the batch may fail again: that feeds a new list, not this one.
    for (const auto& change : changes)
        EXPECT_EQ(m_doc->NewData(change->record.get()), -1);
    // The taken list keeps its two entries; the two failed retries went into a new list, shown by
    // the count of 2.
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(m_doc->GetDeferredCount(), 2);
}
