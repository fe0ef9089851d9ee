/*
 * Produces and checks the stored password values. HashPassword draws a salt, derives a
 * PBKDF2-HMAC-SHA256 digest through Derive and joins the prefix, the iteration count and the
 * base64 salt and hash with '$'. VerifyPassword splits such a value back apart, checks every
 * field, derives again with the stored salt and count, and compares in constant time. Values
 * without the prefix go to ClearEquals instead.
 */
#include "common/PasswordHash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QLatin1StringView kPrefix("pbkdf2-sha256$");

bool Derive(const QByteArray& text, const QByteArray& salt, int iterations, QByteArray& out)
{
    // Derive writes exactly out.size() bytes, so out is sized to kHashBytes first; the result is
    // true only when OpenSSL returns 1.
    out.resize(passwordhash::kHashBytes);
    return PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()),
                             reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                             iterations, EVP_sha256(), int(out.size()),
                             reinterpret_cast<unsigned char*>(out.data()))
        == 1;
}

bool Decode(const QString& part, QByteArray& out)
{
    // With AbortOnBase64DecodingErrors, any character outside base64 makes the decode fail instead
    // of being skipped.
    const auto result = QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = *result;
    return true;
}

// Both texts are reduced to digests of one length first, so neither the
// comparison nor its length check tells anything about the stored text.
bool ClearEquals(const QString& text, const QString& stored)
{
    unsigned char a[EVP_MAX_MD_SIZE];
    unsigned char b[EVP_MAX_MD_SIZE];
    unsigned int na = 0;
    unsigned int nb = 0;
    const QByteArray x = text.toUtf8();
    const QByteArray y = stored.toUtf8();
    if (EVP_Digest(x.constData(), size_t(x.size()), a, &na, EVP_sha256(), nullptr) != 1
        || EVP_Digest(y.constData(), size_t(y.size()), b, &nb, EVP_sha256(), nullptr) != 1 || na != nb)
        return false;
    return CRYPTO_memcmp(a, b, na) == 0;
}

} // namespace

QString HashPassword(const QString& text, int iterations, const passwordhash::RandomSource& random)
{
    // These are the same bounds VerifyPassword accepts, so every value made here can be checked
    // again later.
    if (iterations < 1 || iterations > passwordhash::kMaxIterations)
        return QString();
    QByteArray salt(passwordhash::kSaltBytes, '\0');
    auto* saltBytes = reinterpret_cast<unsigned char*>(salt.data());
    // An empty std::function means no test source was given, so OpenSSL's generator fills the
    // salt.
    const bool drawn = random ? random(saltBytes, int(salt.size()))
                              : RAND_bytes(saltBytes, int(salt.size())) == 1;
    if (!drawn)
        return QString();
    QByteArray hash;
    if (!Derive(text.toUtf8(), salt, iterations, hash))
        return QString();
    return kPrefix + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(hash.toBase64());
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

bool VerifyPassword(const QString& text, const QString& stored)
{
    if (!IsPasswordHash(stored))
        return ClearEquals(text, stored);
    const QStringList parts = stored.mid(kPrefix.size()).split(u'$');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    // The round-trip check refuses counts that toInt accepts but HashPassword never writes, such
    // as a leading zero.
    if (!ok || iterations < 1 || iterations > passwordhash::kMaxIterations
        || parts[0] != QString::number(iterations))
        return false;
    QByteArray salt;
    QByteArray expected;
    // An empty salt field decodes without error, so it is refused here.
    if (!Decode(parts[1], salt) || !Decode(parts[2], expected) || salt.isEmpty()
        || expected.size() != passwordhash::kHashBytes)
        return false;
    QByteArray actual;
    if (!Derive(text.toUtf8(), salt, iterations, actual))
        return false;
    // Both sides are kHashBytes long at this point, so the comparison covers the whole digest.
    return CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(expected.size())) == 0;
}
