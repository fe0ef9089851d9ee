// The enciphered zip members: entry names, piece sizes, the round trip and
// every way a member can fail to come back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <zlib.h>

#include "common/QDRegistry.h"
#include "exchange/Unzipper.h"
#include "exchange/Zipper.h"

namespace {

class ScopedCipherKey
{
public:
    explicit ScopedCipherKey(const QString& value)
    {
        // The key path is used exactly as the tests expect it; only the value named CipherKey is
        // set here, and the test fails at once if writing it fails.
        m_registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
        EXPECT_EQ(m_registry.SetString(QStringLiteral("CipherKey"), value), ERROR_SUCCESS);
    }
    // Removes the value again, so later zippers and unzippers in the same run no longer see this
    // key.
    ~ScopedCipherKey() { m_registry.DeleteValue(QStringLiteral("CipherKey")); }

private:
    CQDRegistry m_registry;
};

class ZipTest : public ::testing::Test
{
protected:
    // The archive lies inside m_root, and the first test expects the zipper's root folder to equal
    // m_root, so relative sources resolve against it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/root/");
        ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("sub")));
        m_zip = m_dir.path() + QStringLiteral("/root/a.zip");
    }
    // Fills the file with a repeating alphabet, so a size of 28 gives "abc…zab". It returns the
    // path so that calls can nest inside AddFileToZip.
    QString Make(const QString& path, int size)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        f.write(bytes);
        return path;
    }
    // An unreadable file yields "missing" instead of an empty array, so a file that never appeared
    // cannot match an empty original.
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }
    // Members and their stored (enciphered) sizes.
    QStringList Members()
    {
        CUnzipper unzipper(m_zip);
        QStringList members;
        UZ_FileInfo info;
        // The loop ends when GotoNextFile returns false. If GetFileInfo fails, the entry is still
        // listed with whatever info held from the previous pass.
        for (bool more = unzipper.GotoFirstFile(); more; more = unzipper.GotoNextFile()) {
            EXPECT_TRUE(unzipper.GetFileInfo(info));
            members << info.name + u':' + QString::number(info.uncompressedSize);
        }
        return members;
    }
    // An archive of raw (stored, not enciphered) members, one of them
    // declared smaller than it is.
    void MakeRaw(const QByteArray& name, const QByteArray& bytes, uLong declared)
    {
        zipFile zf = zipOpen(QFile::encodeName(m_zip).constData(), APPEND_STATUS_CREATE);
        ASSERT_TRUE(zf);
        zip_fileinfo zi{};
        // Method 0 with raw set to 1 stores the bytes untouched, leaving the sizes and checksum to
        // be supplied at close.
        ASSERT_EQ(zipOpenNewFileInZip2(zf, name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, bytes.constData(), unsigned(bytes.size())), ZIP_OK);
        // The checksum is computed from the real bytes, so only the declared uncompressed size can
        // disagree with the content.
        ASSERT_EQ(zipCloseFileInZipRaw(zf, declared, crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()),
                                                              uInt(bytes.size()))),
                  ZIP_OK);
        ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_zip;
};

TEST_F(ZipTest, EntryNamesFollowTheRootFolder)
{
    const QString outside = Make(m_dir.path() + QStringLiteral("/out.txt"), 5);
    Make(m_root + QStringLiteral("sub/in.txt"), 5);
    CZipper zipper(m_zip);
    ASSERT_TRUE(zipper.IsOpen());
    EXPECT_EQ(zipper.GetRootFolder(), m_root);
    // A relative source outside the root is refused unless ignorePath stores it as its bare name.
    // An absolute source outside the root needs an explicit entry name. Three spellings of
    // sub/in.txt all map to the same entry, and a missing file is refused.
    struct Case {
        QString source;
        QString entry;
        bool ignorePath;
        bool added;
    } cases[] = {
        {QStringLiteral("../out.txt"), QString(), false, false},
        {QStringLiteral("../out.txt"), QString(), true, true},  // "out.txt"
        {outside, QString(), false, false},
        {outside, QStringLiteral("named.txt"), false, true},
        {QStringLiteral("sub/in.txt"), QString(), false, true},
        {QStringLiteral("./sub/in.txt"), QString(), false, true},
        {m_root + QStringLiteral("sub/in.txt"), QString(), false, true},
        {QStringLiteral("sub/none.txt"), QString(), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zipper.AddFileToZip(c.source, c.entry, c.ignorePath), c.added) << c.source.toStdString();
    EXPECT_TRUE(zipper.CloseZip());
    // Each 5-byte file is stored as 16 bytes. The repeated entry name is accepted three times, so
    // it appears three times in the archive.
    EXPECT_EQ(Members(), (QStringList{QStringLiteral("out.txt:16"), QStringLiteral("named.txt:16"),
                                      QStringLiteral("sub/in.txt:16"), QStringLiteral("sub/in.txt:16"),
                                      QStringLiteral("sub/in.txt:16")}));
}

TEST_F(ZipTest, PiecesArePaddedAndComeBackWhole)
{
    // Plain pieces are 2032 bytes, and each one grows to 2048. An aligned length still gains a
    // whole 16: 2032 becomes 2048, while 2033 spills one byte into a second piece of 16, giving
    // 2064. 100 becomes 112, and 0 stays 0.
    const int sizes[] = {0, 100, 2032, 2033, 10000};
    CZipper zipper(m_zip);
    for (int size : sizes)
        ASSERT_TRUE(zipper.AddFileToZip(Make(m_root + QStringLiteral("f%1.bin").arg(size), size), QString(), true));
    ASSERT_TRUE(zipper.CloseZip());
    // 10000 bytes: four full pieces of 2048 and 1872 bytes padded to 1888.
    EXPECT_EQ(Members(), (QStringList{QStringLiteral("f0.bin:0"), QStringLiteral("f100.bin:112"),
                                      QStringLiteral("f2032.bin:2048"), QStringLiteral("f2033.bin:2064"),
                                      QStringLiteral("f10000.bin:10080")}));
    CUnzipper unzipper(m_zip);
    for (int size : sizes) {
        const QString target = m_dir.path() + QStringLiteral("/out/%1").arg(size);
        // Names are found without regard to case.
        ASSERT_TRUE(unzipper.UnzipFile(QStringLiteral("F%1.BIN").arg(size), target)) << size;
        EXPECT_EQ(Bytes(target), Bytes(m_root + QStringLiteral("f%1.bin").arg(size))) << size;
        // The extracted copy is readable and writable only by its owner, whatever the source's
        // permissions were.
        EXPECT_EQ(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                  | QFileDevice::WriteUser);
    }
}

TEST_F(ZipTest, AMemberThatDoesNotComeBackWholeFailsAndLeavesNoFile)
{
    const QString target = m_dir.path() + QStringLiteral("/target");
    const QString source = Make(m_root + QStringLiteral("x.txt"), 3000);
    {
        // CloseZip is never called, so the zipper's destruction at the closing brace must leave an
        // archive that the later successful unzip can read.
        CZipper zipper(m_zip);
        ASSERT_TRUE(zipper.AddFileToZip(source, QString(), true));
    }
    {
        // Another key: the padding does not check out.
        ScopedCipherKey key(QStringLiteral("another key of thirty-two bytes!"));
        // The archive was written without the registry value. Reading it with this 32-byte value
        // must fail and must not leave a partial target behind.
        CUnzipper unzipper(m_zip);
        EXPECT_FALSE(unzipper.UnzipFile(QStringLiteral("x.txt"), target));
        EXPECT_FALSE(QFile::exists(target));
    }
    {
        CUnzipper unzipper(m_zip);
        // Asking for a name that is not in the archive fails.
        EXPECT_FALSE(unzipper.UnzipFile(QStringLiteral("y.txt"), target));
        // An existing target is never replaced.
        Make(target, 7);
        EXPECT_FALSE(unzipper.UnzipFile(QStringLiteral("x.txt"), target));
        EXPECT_EQ(Bytes(target).size(), 7);
        QFile::remove(target);
        // Once the target is removed, the same member comes back, which shows the refusal above
        // came from the existing file.
        EXPECT_TRUE(unzipper.UnzipFile(QStringLiteral("x.txt"), target));
    }
    // A member cut short (not whole cipher blocks) and one larger than
    // declared.
    const QByteArray raw(100, 'z');
    // 100 bytes is six blocks and 4 bytes, so the first pass leaves a partial block. The second
    // pass declares 64 bytes against 100 stored.
    for (uLong declared : {uLong(100), uLong(64)}) {
        // Both files are removed so that each pass starts from a fresh archive and the target
        // check reflects only that pass.
        QFile::remove(m_zip);
        QFile::remove(target);
        MakeRaw("x.txt", raw, declared);
        CUnzipper unzipper(m_zip);
        EXPECT_FALSE(unzipper.UnzipFile(QStringLiteral("x.txt"), target)) << declared;
        EXPECT_FALSE(QFile::exists(target)) << declared;
    }
}

TEST_F(ZipTest, APieceThatCannotBeEncipheredFailsTheMember)
{
    const QString source = Make(m_root + QStringLiteral("x.txt"), 50);
    // A key value this short cannot encipher a piece. The member is refused, and CloseZip then
    // reports failure for the whole archive.
    ScopedCipherKey key(QStringLiteral("short"));
    CZipper zipper(m_zip);
    EXPECT_FALSE(zipper.AddFileToZip(source, QString(), true));
    EXPECT_FALSE(zipper.CloseZip());
}

} // namespace
