/*
 * Enciphers and deciphers with AES-256-CBC, using the key and IV built in or the overrides from
 * the registry store. Encrypt and Decrypt work in place on pieces that are whole blocks, and they
 * chain through one context. StartChain sets that context up on the first piece of a direction;
 * EndChain resets it after a final piece or any failure. Padding is added and checked here, in the
 * PKCS#7 form, not by OpenSSL. File streams a whole file through them one chunk at a time, reading
 * one chunk ahead to know which piece is final. It writes to a temp file that is synced and
 * renamed into place only while the data-folder gate allows it.
 */
#include "common/QDCrypto.h"

#include "common/LogWriter.h"
#include "common/QDRegistry.h"
#include "common/SystemUtil.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The file format's defaults; every writer and reader of enciphered files
// uses them unless the registry store says otherwise.
const char kDefaultKey[] = "hzkwtrbmlqxjvsa!hzkwtrbmlqxjvsa!";
const char kDefaultIV[] = "5A1F93C407E26B38D14C8E25B760F90A";

// The OpenSSL error queue's last entry in the system error form, or the given
// code and text when OpenSSL has nothing queued. The queue is emptied.
QString CipherErrorText(int code, const char* text)
{
    // The queue is drained completely, and only the most recent entry is kept for the text.
    unsigned long last = 0;
    while (const unsigned long e = ERR_get_error())
        last = e;
    if (last != 0) {
        char buffer[256] = {};
        ERR_error_string_n(last, buffer, sizeof buffer);
        return FormatErrorText(long(last), QString::fromUtf8(buffer));
    }
    return FormatErrorText(code, QString::fromUtf8(text));
}

bool IsHex(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// Reads until want bytes are in or the file ends; -1 on a read error.
ssize_t ReadFull(int fd, BYTE* buffer, std::size_t want)
{
    // read() may return fewer bytes than asked, so it is called again; EINTR is retried. A short
    // count is returned only at end of file.
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buffer + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

bool WriteFull(int fd, const BYTE* data, std::size_t length)
{
    while (length > 0) {
        // A partial write moves data forward and writes the rest on the next pass.
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= std::size_t(n);
    }
    return true;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// An exclusive 0600 temp file in the given file's folder, to be renamed over
// that file at the end.
int CreateTempBeside(const QString& path, QString& tempPath)
{
    // mkostemp fills in the XXXXXX of pattern in place and creates the file exclusively. Staying
    // in the target's folder keeps the later rename within one file system.
    QByteArray pattern = Native(QFileInfo(path).absolutePath() + QStringLiteral("/.trellane-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        tempPath = QFile::decodeName(pattern);
    return fd;
}

// "<name>.tmp", "<name>(2).tmp" ... in the private temp folder, created
// exclusively (never through a link) with mode 0600.
int CreateNamedTemp(const QString& inputPath, QString& tempPath)
{
    const QString folder = GetPrivateTempFolder();
    if (folder.isEmpty())
        return -1;
    // Only EEXIST is retried: the chosen name was taken between MakeUniqueFilePath and the
    // exclusive open. Any other error ends the search at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString path = folder + QFileInfo(inputPath).completeBaseName() + QStringLiteral(".tmp");
        MakeUniqueFilePath(path);
        const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            tempPath = path;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

void CQDCrypto::CtxDeleter::operator()(evp_cipher_ctx_st* ctx) const
{
    EVP_CIPHER_CTX_free(ctx);
}

CQDCrypto::CQDCrypto()
{
    QByteArray key(kDefaultKey);
    QByteArray iv = QByteArray::fromHex(kDefaultIV);
    bool settingsOk = true;
    CQDRegistry registry;
    if (registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")) == ERROR_SUCCESS) {
        QString value;
        if (registry.GetString(QStringLiteral("CipherKey"), value))
            key = value.toUtf8();
        if (registry.GetString(QStringLiteral("CipherIV"), value))
            iv = (value.size() == 32 && IsHex(value)) ? QByteArray::fromHex(value.toLatin1()) : QByteArray();
    }
    // On a mismatch m_ready is never set true here, so every later Encrypt, Decrypt and File call
    // fails with "not ready".
    if (key.size() != int(sizeof m_key) || iv.size() != int(sizeof m_iv)) {
        settingsOk = false;
    } else {
        std::memcpy(m_key, key.constData(), sizeof m_key);
        std::memcpy(m_iv, iv.constData(), sizeof m_iv);
    }
    // The local copies are wiped whether or not they were used.
    OPENSSL_cleanse(key.data(), std::size_t(key.size()));
    OPENSSL_cleanse(iv.data(), std::size_t(iv.size()));
    if (!settingsOk) {
        theLog.Log("CQDCrypto::CQDCrypto", __LINE__, 3, "%s",
                   FormatErrorText(EINVAL, QStringLiteral("The cipher key or IV setting has the wrong form"))
                       .toUtf8()
                       .constData());
        return;
    }
    m_ctx.reset(EVP_CIPHER_CTX_new());
    m_ready = m_ctx != nullptr;
}

CQDCrypto::~CQDCrypto()
{
    OPENSSL_cleanse(m_key, sizeof m_key);
    OPENSSL_cleanse(m_iv, sizeof m_iv);
}

bool CQDCrypto::StartChain(Chain chain)
{
    // Staying in the same direction continues the chain, because CBC carries the last ciphertext
    // block into the next piece. A change of direction resets the context and restarts from m_iv.
    if (m_chain == chain)
        return true;
    EndChain();
    const int enc = chain == Chain::Encrypting ? 1 : 0;
    if (EVP_CipherInit_ex(m_ctx.get(), EVP_aes_256_cbc(), nullptr, m_key, m_iv, enc) != 1)
        return false;
    // Padding is done here, so that every non-final call returns exactly
    // its input length in place.
    EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0);
    m_chain = chain;
    return true;
}

void CQDCrypto::EndChain()
{
    if (m_chain != Chain::None)
        EVP_CIPHER_CTX_reset(m_ctx.get());
    m_chain = Chain::None;
}

BOOL CQDCrypto::Encrypt(BYTE* buffer, DWORD& length, DWORD bufferSize, BOOL final)
{
    auto fail = [&](int line, int code, const char* text) {
        const QString error = CipherErrorText(code, text);
        EndChain();
        theLog.Log("CQDCrypto::Encrypt", line, 3, "%s", error.toUtf8().constData());
        return FALSE;
    };
    if (!m_ready)
        return fail(__LINE__, EINVAL, "The cipher is not ready");
    if (!buffer && (length > 0 || final))
        return fail(__LINE__, EINVAL, "No buffer");
    DWORD total = length;
    if (final) {
        // pad is always 1 to kBlockSize, so an input that is already whole blocks gets a full
        // block of padding. With a 16-byte block, a length of 20 gives a pad of 12 and a total of
        // 32.
        const DWORD pad = kBlockSize - length % kBlockSize;
        // The test is written as a subtraction so that length + pad cannot wrap around in DWORD.
        if (bufferSize < length || bufferSize - length < pad)
            return fail(__LINE__, EOVERFLOW, "The buffer has no room for the padding");
        std::memset(buffer + length, int(pad), pad);
        total = length + pad;
    } else if (length % kBlockSize != 0) {
        return fail(__LINE__, EINVAL, "The length is not a multiple of the block size");
    }
    if (!StartChain(Chain::Encrypting))
        return fail(__LINE__, EINVAL, "Cipher set-up failed");
    int out = 0;
    // With padding off, an in-place update must give back exactly total bytes; anything else
    // counts as a failure.
    if (total > 0 && (EVP_EncryptUpdate(m_ctx.get(), buffer, &out, buffer, int(total)) != 1 || DWORD(out) != total))
        return fail(__LINE__, EINVAL, "Enciphering failed");
    if (final) {
        int rest = 0;
        // With padding off and whole blocks, the final call emits nothing, so rest must be 0.
        if (EVP_EncryptFinal_ex(m_ctx.get(), buffer + total, &rest) != 1 || rest != 0)
            return fail(__LINE__, EINVAL, "Enciphering failed");
        EndChain();
    }
    length = total;
    return TRUE;
}

BOOL CQDCrypto::Decrypt(BYTE* buffer, DWORD& length, BOOL final)
{
    auto fail = [&](int line, int code, const char* text) {
        const QString error = CipherErrorText(code, text);
        EndChain();
        theLog.Log("CQDCrypto::Decrypt", line, 3, "%s", error.toUtf8().constData());
        return FALSE;
    };
    if (!m_ready)
        return fail(__LINE__, EINVAL, "The cipher is not ready");
    // Ciphertext is always whole blocks, and a final piece must at least hold its padding block.
    if (length % kBlockSize != 0 || (final && length == 0))
        return fail(__LINE__, EINVAL, "The length is not a multiple of the block size");
    if (!buffer && length > 0)
        return fail(__LINE__, EINVAL, "No buffer");
    if (!StartChain(Chain::Decrypting))
        return fail(__LINE__, EINVAL, "Cipher set-up failed");
    int out = 0;
    if (length > 0 && (EVP_DecryptUpdate(m_ctx.get(), buffer, &out, buffer, int(length)) != 1 || DWORD(out) != length))
        return fail(__LINE__, EINVAL, "Deciphering failed");
    if (!final)
        return TRUE;
    int rest = 0;
    if (EVP_DecryptFinal_ex(m_ctx.get(), buffer + length, &rest) != 1 || rest != 0)
        return fail(__LINE__, EINVAL, "Deciphering failed");
    // Every pad byte must hold the pad count.
    const DWORD pad = buffer[length - 1];
    bool padOk = pad >= 1 && pad <= kBlockSize;
    for (DWORD i = 0; padOk && i < pad; ++i)
        padOk = buffer[length - 1 - i] == pad;
    if (!padOk) {
        // What was deciphered with a wrong key or from damaged input is of
        // no use; do not leave it behind.
        OPENSSL_cleanse(buffer, length);
        return fail(__LINE__, EBADMSG, "Bad padding");
    }
    // The pad bytes are zeroed before the length shrinks, so the buffer past the plaintext holds
    // no leftover padding.
    std::memset(buffer + length - pad, 0, pad);
    length -= pad;
    EndChain();
    return TRUE;
}

QString CQDCrypto::File(const QString& inputPath, BOOL encrypt, BOOL replace, const QString& outputPath,
                        Pieces pieces)
{
    auto logError = [](int line, const QString& error, const QString& path) {
        theLog.LogW("CQDCrypto::File", line, 3, error + QStringLiteral("[") + path + u']');
    };
    // A chain left unfinished by an earlier Encrypt or Decrypt call would otherwise be carried
    // into this file.
    EndChain();
    if (!m_ready) {
        logError(__LINE__, FormatErrorText(EINVAL, QStringLiteral("The cipher is not ready")), inputPath);
        return QString();
    }

    const int in = ::open(Native(inputPath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        logError(__LINE__, GetLastErrorText(), inputPath);
        return QString();
    }
    struct stat st;
    // An fstat failure or an input that is not a regular file is both reported as EISDIR.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EISDIR;
        logError(__LINE__, GetLastErrorText(), inputPath);
        ::close(in);
        return QString();
    }

    // Where the bytes go first, and where they end up.
    QString writePath;
    QString resultPath;
    int out = -1;
    // When replacing, a temp beside the input is renamed over it. With outputPath, a temp beside
    // that path is renamed to it. Otherwise, the named temp in the private temp folder is the
    // result itself, so no rename happens.
    if (replace) {
        resultPath = inputPath;
        out = CreateTempBeside(inputPath, writePath);
    } else if (!outputPath.isEmpty()) {
        resultPath = outputPath;
        out = CreateTempBeside(outputPath, writePath);
    } else {
        out = CreateNamedTemp(inputPath, writePath);
        resultPath = writePath;
    }
    if (out < 0) {
        logError(__LINE__, GetLastErrorText(), resultPath.isEmpty() ? inputPath : resultPath);
        ::close(in);
        return QString();
    }

    const std::size_t chunk = encrypt ? kEncryptChunk : kDecryptChunk;
    // Both buffers are kDecryptChunk long, and that size is passed to Encrypt as the room it has,
    // so the padding of a final encrypted chunk must fit past the chunk.
    std::vector<BYTE> current(kDecryptChunk);
    std::vector<BYTE> next(kDecryptChunk);
    bool ok = true;
    // For an empty input, both reads return 0, so one final piece of length 0 follows. Encrypting
    // it gives a single padding block; decrypting it fails the length check.
    ssize_t currentLength = ReadFull(in, current.data(), chunk);
    if (currentLength < 0) {
        logError(__LINE__, GetLastErrorText(), inputPath);
        ok = false;
    }
    while (ok) {
        const ssize_t nextLength = ReadFull(in, next.data(), chunk);
        if (nextLength < 0) {
            // A read error is not the end of the file.
            logError(__LINE__, GetLastErrorText(), inputPath);
            ok = false;
            break;
        }
        // A piece is final when the read-ahead finds nothing. With Pieces::Separate every chunk is
        // padded and ended on its own, and each one restarts from the IV.
        const BOOL final = nextLength == 0 || pieces == Pieces::Separate;
        DWORD length = DWORD(currentLength);
        ok = encrypt ? Encrypt(current.data(), length, kDecryptChunk, final) : Decrypt(current.data(), length, final);
        if (!ok)
            break; // logged by Encrypt / Decrypt
        if (!WriteFull(out, current.data(), length)) {
            logError(__LINE__, GetLastErrorText(), writePath);
            ok = false;
            break;
        }
        // The final piece has been written by now; stopping here skips the swap.
        if (nextLength == 0)
            break;
        current.swap(next);
        currentLength = nextLength;
    }
    EndChain();
    // Both buffers have held plaintext.
    OPENSSL_cleanse(current.data(), current.size());
    OPENSSL_cleanse(next.data(), next.size());
    ::close(in);
    // The content is forced to disk before the result's name can point at it.
    if (ok && ::fsync(out) != 0) {
        logError(__LINE__, GetLastErrorText(), writePath);
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        logError(__LINE__, GetLastErrorText(), writePath);
        ok = false;
    }
    // Put in place only while this planner may write there (the exchange
    // file lies in the data folder, which another planner may have taken
    // over: its file stays as it is).
    if (ok && writePath != resultPath && !CDataFolderWriteGate::MayWrite(resultPath)) {
        logError(__LINE__, QStringLiteral("not put in place, the data is another planner's now"), resultPath);
        ok = false;
    }
    if (ok && writePath != resultPath
        && ::rename(Native(writePath).constData(), Native(resultPath).constData()) != 0) {
        logError(__LINE__, GetLastErrorText(), resultPath);
        ok = false;
    }
    // On any failure the temp file is removed. In the named-temp case that file is the result
    // itself; when replacing, the input stays as it was.
    if (!ok) {
        ::unlink(Native(writePath).constData());
        return QString();
    }
    return resultPath;
}
