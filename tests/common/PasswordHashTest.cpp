/*
 * Tests the password hashing functions. HashPassword yields text of the form
 * "pbkdf2-sha256$iterations$salt$hash", with the salt and hash in base64, and VerifyPassword
 * checks a typed password against that form or against a plain stored value. Split takes the
 * stored text apart so the tests can check each field, and one test compares the hash with the
 * PBKDF2 output of the openssl command line.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "common/PasswordHash.h"

namespace {

// A low iteration count keeps the other tests quick; the default of 600000 is used only where that
// count itself is checked.
constexpr int kFast = 1000;

struct Parts {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// A value that does not split into exactly four '$' fields leaves Parts at its defaults: 0
// iterations and an empty salt and hash. The size checks then fail instead of indexing past the
// list. For example, "pbkdf2-sha256$1000$s$h" gives p[1] = "1000".
Parts Split(const QString& stored)
{
    const QStringList p = stored.split(u'$');
    Parts parts;
    if (p.size() == 4) {
        parts.iterations = p[1].toInt();
        parts.salt = QByteArray::fromBase64(p[2].toLatin1());
        parts.hash = QByteArray::fromBase64(p[3].toLatin1());
    }
    return parts;
}

} // namespace

TEST(PasswordHash, StoredFormAndDefaultIterations)
{
    const QString stored = HashPassword(QStringLiteral("abcd"));
    ASSERT_TRUE(stored.startsWith("pbkdf2-sha256$600000$")) << stored.toStdString();
    const Parts parts = Split(stored);
    EXPECT_EQ(parts.iterations, 600000);
    EXPECT_EQ(parts.salt.size(), 16);
    // 32 bytes is the SHA-256 digest size, which also matches the -keylen given to openssl below.
    EXPECT_EQ(parts.hash.size(), 32);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abcd"), stored));
    // Fresh salt each time.
    EXPECT_NE(HashPassword(QStringLiteral("abcd"), kFast), HashPassword(QStringLiteral("abcd"), kFast));
}

// The value is the one the OpenSSL command line derives from the same inputs.
TEST(PasswordHash, MatchesOpensslKdf)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl command line missing";
    // A non-ASCII password checks that both sides derive the key from the same bytes of the text.
    const QString password = QStringLiteral("비밀 Pw1");
    const QString stored = HashPassword(password, 600000);
    const Parts parts = Split(stored);
    QProcess p;
    p.start(openssl, {"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt",
                      "pass:" + password, "-kdfopt", "hexsalt:" + QString::fromLatin1(parts.salt.toHex()),
                      "-kdfopt", "iter:600000", "PBKDF2"});
    // The long bound allows for openssl running 600000 iterations.
    ASSERT_TRUE(p.waitForFinished(60000));
    // openssl prints the key as colon-separated hex pairs. Removing the colons and lowering the
    // case gives the same form as QByteArray::toHex.
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed().remove(u':').toLower();
    EXPECT_EQ(out, QString::fromLatin1(parts.hash.toHex()));
}

TEST(PasswordHash, VerifyCases)
{
    // The trailing space is part of the password, which the cases below rely on to show that
    // nothing is trimmed.
    const QString hashed = HashPassword(QStringLiteral("Abcd "), kFast);
    struct Case {
        const char* typed;
        QString stored;
        bool expected;
    } cases[] = {
        {"Abcd ", hashed, true},
        {"abcd ", hashed, false},     // case counts
        {"Abcd", hashed, false},      // not trimmed
        {" Abcd ", hashed, false},
        {"", hashed, false},
        {"abcd", QStringLiteral("abcd"), true}, // older clear value
        {"abce", QStringLiteral("abcd"), false},
        {"abc", QStringLiteral("abcd"), false},
        {"abcde", QStringLiteral("abcd"), false},
        {"ABCD", QStringLiteral("abcd"), false},
        // Malformed hashed values match nothing, not even their own text.
        {"x", QStringLiteral("pbkdf2-sha256$"), false},
        {"x", QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"), false},
        {"x", QStringLiteral("pbkdf2-sha256$abc$AAAA$AAAA"), false},
        {"x", QStringLiteral("pbkdf2-sha256$99999999$AAAAAAAAAAAAAAAAAAAAAA==$") + QString(44, u'A'), false},
        {"x", QStringLiteral("pbkdf2-sha256$1000$!!$AAAA"), false},
        {"x", QStringLiteral("pbkdf2-sha256$1000$AAAA$AAAA"), false}, // hash too short
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerifyPassword(QString::fromUtf8(c.typed), c.stored), c.expected)
            << c.typed << " vs " << c.stored.toStdString();
}

TEST(PasswordHash, IterationsReadBackFromValue)
{
    // One iteration shows that the count is read back from the stored value and not taken to be
    // the default.
    const QString low = HashPassword(QStringLiteral("pw"), 1);
    ASSERT_TRUE(low.startsWith("pbkdf2-sha256$1$"));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("pw"), low));
    EXPECT_TRUE(IsPasswordHash(low));
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("pw")));
}

TEST(PasswordHash, FailingRandomSourceGivesNothing)
{
    // When the random source fails, the result is empty text, so no value is hashed without a
    // salt. Zero iterations are refused the same way.
    EXPECT_TRUE(HashPassword(QStringLiteral("pw"), kFast, [](unsigned char*, int) { return false; }).isEmpty());
    EXPECT_TRUE(HashPassword(QStringLiteral("pw"), 0).isEmpty());
}
