// Replacing a file whole: every step that can fail, failing as a full or
// failing disk makes it fail, leaves the old bytes and no temporary file,
// and says why; a replacement keeps what the file was (its mode, the link
// that names it).
#include "platform/FileReplace.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(FileReplace, EveryFailingStepKeepsTheOldFileAndSaysWhy)
{
    using filereplace_test::Step;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray old(42, 'o');
    ASSERT_TRUE(ReplaceFileWhole(path, old, 0600));
    const auto stop = qScopeGuard([] { filereplace_test::FailStep(Step::Write, 0); });
    const struct {
        Step step;
        int error;
        bool full;
    } cases[] = {
        {Step::Write, ENOSPC, true}, {Step::Write, EIO, false},  {Step::Sync, EDQUOT, true},
        {Step::Sync, EIO, false},    {Step::Close, EDQUOT, true}, {Step::Rename, EIO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.step)) + " " + std::to_string(c.error));
        ClearWriteFault();
        filereplace_test::FailStep(c.step, c.error);
        CWriteFault fault;
        EXPECT_FALSE(ReplaceFileWhole(path, QByteArray(200, 'n'), 0600, &fault));
        filereplace_test::FailStep(c.step, 0);
        EXPECT_EQ(BytesOf(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
        EXPECT_EQ(fault.error, c.error);
        EXPECT_EQ(fault.path, path);
        EXPECT_EQ(fault.IsFull(), c.full);
        EXPECT_EQ(LastWriteFault().error, c.error);
        EXPECT_EQ(fault.UserText(), c.full ? StringTableText(IDS_19082).arg(dir.path())
                                           : StringTableText(IDS_19083).arg(path));
    }
    // A folder where the file belongs is no file to replace.
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(ReplaceFileWhole(folder, "x"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
}

TEST(FileReplace, AReplacementKeepsTheFilesModeAndTheLinkThatNamesIt)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kept.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(ReplaceFileWhole(target, "one"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(ReplaceFileWhole(link, "two"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(BytesOf(target), "two");
    EXPECT_EQ(ModeOf(target), mode_t(0640));
    // A mode given is the file's mode, whatever it had.
    EXPECT_TRUE(ReplaceFileWhole(target, "three", 0600));
    EXPECT_EQ(ModeOf(target), mode_t(0600));
    EXPECT_EQ(BytesOf(link), "three");
}
