/*
 * Tests CQDCrypto's file and buffer ciphering: file round trips at sizes around block multiples,
 * one cipher chain split over buffer calls, the naming of outputs in the private temp folder,
 * enciphering in place, failures that leave nothing behind and log one line each, settings read
 * from the registry store, and byte-for-byte agreement with the openssl command line. The fixture
 * gives each test a fresh folder and empties the private temp folder first. ScopedCipherSetting
 * writes one registry value for its scope, so each CQDCrypto built inside that scope reads it and
 * later ones read the defaults.
 */
#include "common/LogWriter.h"
#include "common/QDCrypto.h"
#include "common/QDRegistry.h"
#include "platform/Paths.h"

#include "FileTestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// The key and IV as hex for openssl's -K and -iv; the openssl test expects identical ciphertext
// from a CQDCrypto with no settings, so these must match the values it uses by default.
const char kKeyHex[] = "687a6b777472626d6c71786a76736121687a6b777472626d6c71786a76736121";
const char kIvHex[] = "5A1F93C407E26B38D14C8E25B760F90A";

// Seeded, so the same size and seed give the same bytes on every run.
QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Everything in a folder but the in-use marker a private folder carries.
QStringList Entries(const QString& folder)
{
    // Hidden and system entries are included, so a leftover temp file whose name starts with a dot
    // is counted too.
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral(".in-use"));
    return entries;
}

int ErrorLines()
{
    // The log file accumulates across tests, so callers compare counts before and after.
    return int(ReadAll(theLog.GetPath()).count("Error   : "));
}

// Sets the cipher values of the registry store for one scope.
class ScopedCipherSetting
{
public:
    // EXPECT rather than ASSERT: a failed write is recorded, but a constructor cannot return early
    // from the test.
    ScopedCipherSetting(const QString& name, const QString& value)
        : m_name(name)
    {
        m_registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
        EXPECT_EQ(m_registry.SetString(name, value), ERROR_SUCCESS);
    }
    // Only the value is deleted; a CQDCrypto built after the scope ends reads the defaults again.
    ~ScopedCipherSetting() { m_registry.DeleteValue(m_name); }

private:
    CQDRegistry m_registry;
    QString m_name;
};

class CryptoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Put appends names directly, so the returned path ends in a separator.
        m_folder = FreshFolder(QStringLiteral("crypto"));
        // An empty temp folder lets the naming test get Receive.tmp as the first free name and the
        // emptiness checks start clean.
        QDir(GetPrivateTempFolder()).removeRecursively();
    }

    QString Put(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder + name;
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }

    QString m_folder;
};

} // namespace

TEST_F(CryptoTest, FilesRoundTripWithPaddingToTheNextBlock)
{
    CQDCrypto crypto;
    ASSERT_TRUE(crypto.IsReady());
    // Each size is at or one off a multiple of 16, plus zero; the same three file names are reused
    // for every size.
    for (const int size : {0, 1, 15, 16, 2031, 2032, 2033, 4064, 100000}) {
        const QByteArray plain = RandomBytes(size, quint32(size));
        const QString input = Put(QStringLiteral("plain.bin"), plain);
        const QString cipherPath = m_folder + QStringLiteral("cipher.bin");
        ASSERT_EQ(crypto.File(input, TRUE, FALSE, cipherPath), cipherPath) << size;
        // PKCS#7 always adds 1 to 16 bytes: 0 gives 16, 15 gives 16, 16 gives 32, 2033 gives 2048,
        // 100000 gives 100,016.
        EXPECT_EQ(QFileInfo(cipherPath).size(), (size / 16 + 1) * 16) << size;
        const QString back = m_folder + QStringLiteral("back.bin");
        ASSERT_EQ(crypto.File(cipherPath, FALSE, FALSE, back), back) << size;
        EXPECT_EQ(ReadAll(back), plain) << size;
        // Each output file is created with mode 0600, readable and writable by the owner only.
        EXPECT_EQ(Mode(back), 0600);
    }
    // Only the three files: no temp file stays behind.
    EXPECT_EQ(Entries(m_folder).size(), 3);
}

TEST_F(CryptoTest, BuffersChainAndPadInPlace)
{
    CQDCrypto crypto;
    const QByteArray plain = RandomBytes(40, 7);

    // In one go.
    QByteArray whole = plain + QByteArray(16, '\0');
    // 40 plain bytes with room for 56; the final call pads to 48.
    DWORD length = DWORD(plain.size());
    ASSERT_TRUE(crypto.Encrypt(reinterpret_cast<BYTE*>(whole.data()), length, DWORD(whole.size()), TRUE));
    EXPECT_EQ(length, 48u);

    // In two calls of one chain: a non-final call keeps its length.
    QByteArray parts = plain + QByteArray(16, '\0');
    // The two calls must produce the one-go ciphertext, so the object carries the chain from the
    // first call into the second; 24 is the room left after 32 bytes.
    length = 32;
    ASSERT_TRUE(crypto.Encrypt(reinterpret_cast<BYTE*>(parts.data()), length, 32, FALSE));
    EXPECT_EQ(length, 32u);
    length = 8;
    ASSERT_TRUE(crypto.Encrypt(reinterpret_cast<BYTE*>(parts.data()) + 32, length, 24, TRUE));
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(parts.left(48), whole.left(48));

    // A final decipher gives the plain length and zeroes the pad bytes.
    length = 48;
    // The 48 bytes deciphered just above come back as 40.
    ASSERT_TRUE(crypto.Decrypt(reinterpret_cast<BYTE*>(whole.data()), length, TRUE));
    EXPECT_EQ(length, 40u);
    EXPECT_EQ(whole.left(40), plain);
    EXPECT_EQ(whole.mid(40, 8), QByteArray(8, '\0'));

    // Refused: a non-final length off the block size, no room for the pad.
    QByteArray buffer(32, 'x');
    // The three refusals: 20 bytes non-final is off the block size; 32 final bytes need 48 but
    // have room for 32; 20 cipher bytes are off the block size.
    length = 20;
    EXPECT_FALSE(crypto.Encrypt(reinterpret_cast<BYTE*>(buffer.data()), length, 32, FALSE));
    length = 32;
    EXPECT_FALSE(crypto.Encrypt(reinterpret_cast<BYTE*>(buffer.data()), length, 32, TRUE));
    length = 20;
    EXPECT_FALSE(crypto.Decrypt(reinterpret_cast<BYTE*>(buffer.data()), length, TRUE));
}

TEST_F(CryptoTest, NamesInThePrivateTempFolder)
{
    CQDCrypto crypto;
    const QString input = Put(QStringLiteral("Receive.db"), "payload");
    const QString folder = GetPrivateTempFolder();
    // With no output path, the result is named after the input with .tmp, and a taken name gets
    // "(2)".
    const QString first = crypto.File(input, TRUE, FALSE);
    const QString second = crypto.File(input, TRUE, FALSE);
    EXPECT_EQ(first, folder + QStringLiteral("Receive.tmp"));
    EXPECT_EQ(second, folder + QStringLiteral("Receive(2).tmp"));
    EXPECT_EQ(Mode(first), 0600);
    EXPECT_EQ(Mode(second), 0600);
    EXPECT_EQ(ReadAll(first), ReadAll(second));
    // Both runs use the same key and IV, so their ciphertexts are equal, and the 7-byte payload
    // pads to 16.
    EXPECT_EQ(QFileInfo(first).size(), 16);
}

TEST_F(CryptoTest, ReplaceRenamesTheResultOverTheInput)
{
    CQDCrypto crypto;
    const QByteArray plain = RandomBytes(5000, 3);
    const QString input = Put(QStringLiteral("SendFile.db"), plain);
    EXPECT_EQ(crypto.File(input, TRUE, TRUE), input);
    const QByteArray cipher = ReadAll(input);
    // 5000 bytes pad to 313 blocks, 5008 bytes.
    EXPECT_EQ(cipher.size(), 5008);
    EXPECT_NE(cipher.left(16), plain.left(16));
    EXPECT_EQ(Entries(m_folder), QStringList{QStringLiteral("SendFile.db")});
    // Nothing is left in the temp folder after the result replaces the input.
    EXPECT_TRUE(Entries(GetPrivateTempFolder()).isEmpty());

    EXPECT_EQ(crypto.File(input, FALSE, TRUE), input);
    EXPECT_EQ(ReadAll(input), plain);
    EXPECT_EQ(Entries(m_folder), QStringList{QStringLiteral("SendFile.db")});
}

TEST_F(CryptoTest, FailuresLeaveNoOutputAndLogOneLine)
{
    // 32 fixed bytes that were never enciphered: their last block does not
    // decipher to valid padding under the default key.
    QByteArray notCipher;
    // Bytes 0, 7, 14, and so on, the same on every run.
    for (int i = 0; i < 32; ++i)
        notCipher += char(i * 7);
    // Enciphered with the defaults; the wrong-key case then reads it with a CipherKey setting in
    // place.
    CQDCrypto other;
    const QString enciphered = m_folder + QStringLiteral("enciphered.bin");
    ASSERT_EQ(other.File(Put(QStringLiteral("p.bin"), RandomBytes(3000, 9)), TRUE, FALSE, enciphered), enciphered);
    const QByteArray encipheredBytes = ReadAll(enciphered);

    const struct
    {
        const char* name;
        QByteArray bytes;
        bool exists;      // false: no input file at all
        const char* key;  // CipherKey setting, or none
    } cases[] = {
        {"bad-padding", notCipher, true, nullptr},
        {"not-block-multiple", RandomBytes(100, 1), true, nullptr},
        {"empty", QByteArray(), true, nullptr},
        {"missing", QByteArray(), false, nullptr},
        {"wrong-key", encipheredBytes, true, "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const auto& c : cases) {
        // The setting lives for one iteration, ending before the next case's CQDCrypto is built.
        std::optional<ScopedCipherSetting> setting;
        if (c.key)
            setting.emplace(QStringLiteral("CipherKey"), QString::fromLatin1(c.key));
        CQDCrypto crypto;
        ASSERT_TRUE(crypto.IsReady()) << c.name;
        const QString input = m_folder + QString::fromLatin1(c.name);
        if (c.exists) {
            ASSERT_TRUE(WriteAll(input, c.bytes));
        }
        // An older output at the given path survives a failed run.
        const QString output = Put(QStringLiteral("out.bin"), "older output");
        const QStringList before = Entries(m_folder);
        const int errorsBefore = ErrorLines();

        // The three call forms: an explicit output, replacement in place, and the temp-folder
        // default.
        EXPECT_EQ(crypto.File(input, FALSE, FALSE, output), QString()) << c.name;
        EXPECT_EQ(crypto.File(input, FALSE, TRUE), QString()) << c.name;
        EXPECT_EQ(crypto.File(input, FALSE, FALSE), QString()) << c.name;

        EXPECT_EQ(ErrorLines() - errorsBefore, 3) << c.name; // one line per failed call
        EXPECT_EQ(Entries(m_folder), before) << c.name;
        EXPECT_EQ(ReadAll(output), QByteArray("older output")) << c.name;
        if (c.exists) {
            EXPECT_EQ(ReadAll(input), c.bytes) << c.name;
        }
        EXPECT_TRUE(Entries(GetPrivateTempFolder()).isEmpty()) << c.name;
        QFile::remove(input);
    }
}

TEST_F(CryptoTest, SettingsComeFromTheRegistryStore)
{
    const QByteArray plain = RandomBytes(100, 5);
    const QString input = Put(QStringLiteral("p.bin"), plain);
    // The ciphertext under default settings, against which each own setting must differ.
    const QString byDefault = CQDCrypto().File(input, TRUE, FALSE, m_folder + QStringLiteral("default.bin"));
    ASSERT_FALSE(byDefault.isEmpty());
    {
        ScopedCipherSetting iv(QStringLiteral("CipherIV"), QStringLiteral("00112233445566778899aabbccddeeff"));
        CQDCrypto crypto;
        ASSERT_TRUE(crypto.IsReady());
        const QString own = crypto.File(input, TRUE, FALSE, m_folder + QStringLiteral("own.bin"));
        ASSERT_FALSE(own.isEmpty());
        EXPECT_NE(ReadAll(own), ReadAll(byDefault));
        // The same object deciphers its own output, here into the temp folder.
        EXPECT_EQ(ReadAll(crypto.File(own, FALSE, FALSE)), plain);
    }
    {
        // A legal key whose last byte is a blank is kept whole.
        ScopedCipherSetting key(QStringLiteral("CipherKey"), QStringLiteral("abcdefghijklmnopqrstuvwxyz01234 "));
        CQDCrypto crypto;
        ASSERT_TRUE(crypto.IsReady());
        const QString own = crypto.File(input, TRUE, FALSE, m_folder + QStringLiteral("blank-key.bin"));
        ASSERT_FALSE(own.isEmpty());
        EXPECT_NE(ReadAll(own), ReadAll(byDefault));
        EXPECT_EQ(ReadAll(crypto.File(own, FALSE, FALSE)), plain);
    }
    const struct
    {
        const char* name;
        const char* value;
    } wrong[] = {
        {"CipherKey", "short"},
        {"CipherKey", ""},
        {"CipherKey", "hzkwtrbmlqxjvsa!hzkwtrbmlqxjvsa!!"},
        {"CipherIV", "5A1F93C407E26B38D14C8E25B760F9"},
        {"CipherIV", "5A1F93C407E26B38D14C8E25B760F90G"},
    };
    // Each value is refused: a short key, an empty key, a 33-character key, an IV of 30 hex digits
    // and an IV with a non-hex digit; File then returns empty.
    for (const auto& w : wrong) {
        ScopedCipherSetting setting(QString::fromLatin1(w.name), QString::fromLatin1(w.value));
        CQDCrypto crypto;
        EXPECT_FALSE(crypto.IsReady()) << w.name << " " << w.value;
        EXPECT_EQ(crypto.File(input, TRUE, FALSE), QString());
    }
    // The program never writes the settings and never logs them.
    QString value;
    CQDRegistry registry;
    registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    // After all the scopes the value is gone, so constructing CQDCrypto did not write it back.
    EXPECT_FALSE(registry.GetString(QStringLiteral("CipherKey"), value));
    const QByteArray log = ReadAll(theLog.GetPath());
    EXPECT_FALSE(log.contains("hzkwtrbmlqxjvsa"));
    EXPECT_FALSE(log.contains("abcdefghijklmnop"));
    // Upper-cased because the IV could be logged in either case.
    EXPECT_FALSE(log.toUpper().contains("5A1F93C4"));
    EXPECT_FALSE(log.contains("00112233"));
}

// The file format is plain AES-256-CBC with PKCS#7 padding: the openssl
// command line reads what File writes, and File reads what openssl writes.
TEST_F(CryptoTest, OpensslCommandLineAgrees)
{
    const QByteArray plain = RandomBytes(100000, 11);
    const QString input = Put(QStringLiteral("plain.bin"), plain);
    CQDCrypto crypto;
    const QString cipher = crypto.File(input, TRUE, FALSE, m_folder + QStringLiteral("ours.enc"));
    ASSERT_FALSE(cipher.isEmpty());

    auto openssl = [](const QStringList& direction, const QString& in, const QString& out) {
        QProcess process;
        // openssl's error messages go straight to the test's output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("openssl"), QStringList{QStringLiteral("enc")} + direction
                          + QStringList{QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"), QLatin1String(kKeyHex),
                                        QStringLiteral("-iv"), QLatin1String(kIvHex), QStringLiteral("-in"), in,
                                        QStringLiteral("-out"), out});
        // Success needs an end within 60 s, a normal exit and exit code 0.
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    const QString theirsPlain = m_folder + QStringLiteral("theirs.plain");
    ASSERT_TRUE(openssl({QStringLiteral("-d")}, cipher, theirsPlain)) << "openssl enc -d failed";
    EXPECT_EQ(ReadAll(theirsPlain), plain);

    const QString theirsCipher = m_folder + QStringLiteral("theirs.enc");
    ASSERT_TRUE(openssl({QStringLiteral("-e")}, input, theirsCipher)) << "openssl enc -e failed";
    // Equal bytes need the same key, IV, mode and padding on both sides.
    EXPECT_EQ(ReadAll(theirsCipher), ReadAll(cipher));
    const QString back = crypto.File(theirsCipher, FALSE, FALSE, m_folder + QStringLiteral("back.bin"));
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(ReadAll(back), plain);
}
