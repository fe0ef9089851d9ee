/*
 * Writes a zip archive through minizip. AddFileToZip reads each source in kPlainPiece pieces,
 * enciphers each piece with CQDCrypto in a kCipherPiece buffer and writes it to a raw deflate
 * member. The calls run in order: OpenZip, then any number of AddFileToZip, then CloseZip, which
 * writes the central directory (the destructor also closes). A failed member sets m_failed, which
 * stays set until CloseZip reports and clears it.
 */
#include "exchange/Zipper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/zip.h>
#include <zlib.h>

#include "common/QDCrypto.h"

namespace {

// "Language encoding" flag: the entry name is UTF-8.
constexpr unsigned long kUtf8NameFlag = 1u << 11;
// Every member is ciphertext, which deflate cannot shrink: the fastest level
// keeps the method every reader inflates (8) and still folds the pieces that
// repeat (equal plain pieces encipher alike, such as a data file's empty
// pages) at a fraction of the default level's time.
constexpr int kMemberLevel = 1;

zipFile ZipperHandle(void* zip)
{
    return static_cast<zipFile>(zip);
}

} // namespace

CZipper::CZipper(const QString& archivePath, const QString& rootFolder, bool append)
{
    // The result is not kept; callers check IsOpen.
    if (!archivePath.isEmpty())
        OpenZip(archivePath, rootFolder, append);
}

CZipper::~CZipper()
{
    CloseZip();
}

bool CZipper::OpenZip(const QString& path, const QString& rootFolder, bool append)
{
    CloseZip();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString full = info.absoluteFilePath();
    // Appending to a file that does not exist becomes creating it.
    if (append && !info.exists())
        append = false;
    m_zip = zipOpen(QFile::encodeName(full).constData(), append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (!m_zip)
        return false;
    // An empty but non-null root stays empty, so relative sources are not resolved and absolute
    // ones fail unless entryName or ignorePath is given.
    if (rootFolder.isNull())
        m_root = info.absolutePath();
    else
        m_root = rootFolder;
    if (!m_root.isEmpty() && !m_root.endsWith(u'/'))
        m_root += u'/';
    m_failed = false;
    return true;
}

bool CZipper::AddFileToZip(const QString& sourcePath, const QString& entryName, bool ignorePath)
{
    if (!m_zip)
        return false;
    if (!ignorePath && sourcePath.startsWith(QStringLiteral("../")))
        return false;

    QString source = sourcePath;
    if (!QDir::isAbsolutePath(source) && !m_root.isEmpty())
        source = m_root + source;

    QString name;
    if (!entryName.isEmpty()) {
        name = entryName;
    } else if (ignorePath) {
        name = QFileInfo(source).fileName();
    } else if (QDir::isAbsolutePath(source)) {
        // With root "/a/", the source "/a/b/c.dat" gives the entry name "b/c.dat".
        if (m_root.isEmpty() || !source.startsWith(m_root))
            return false;
        name = source.mid(m_root.size());
    } else {
        name = source;
    }
    if (entryName.isEmpty() && !ignorePath && name.startsWith(QStringLiteral("./")))
        name = name.mid(2);
    if (name.isEmpty())
        return false;

    const QFileInfo info(source);
    // Local time fills minizip's date fields with a 0-based month; dosDate 0 makes minizip derive
    // the stored time from tmz_date.
    const QDateTime modified = info.lastModified().toLocalTime();
    zip_fileinfo zi{};
    zi.tmz_date.tm_sec = modified.time().second();
    zi.tmz_date.tm_min = modified.time().minute();
    zi.tmz_date.tm_hour = modified.time().hour();
    zi.tmz_date.tm_mday = modified.date().day();
    zi.tmz_date.tm_mon = modified.date().month() - 1;
    zi.tmz_date.tm_year = modified.date().year();
    zi.dosDate = 0;
    zi.internal_fa = 0;
    zi.external_fa = 0;

    QFile file(source);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;

    if (zipOpenNewFileInZip4(ZipperHandle(m_zip), name.toUtf8().constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                             Z_DEFLATED, kMemberLevel, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                             nullptr, 0, 0, kUtf8NameFlag)
        != ZIP_OK)
        return false;
    // Counted as soon as the member opens, even if its data later fails.
    ++m_fileCount;

    bool ok = true;
    CQDCrypto crypto;
    // Only kPlainPiece bytes are read into a kCipherPiece buffer, which leaves room for the
    // padding.
    unsigned char buffer[kCipherPiece];
    for (;;) {
        // On cancel the member is still closed below, and CloseZip then reports failure.
        if (m_cancel && m_cancel->load()) {
            ok = false;
            break;
        }
        const qint64 read = file.read(reinterpret_cast<char*>(buffer), kPlainPiece);
        if (read < 0) {
            ok = false;
            break;
        }
        if (read == 0)
            break;
        DWORD length = DWORD(read);
        // A piece that cannot be enciphered must never be written as it is.
        if (!crypto.Encrypt(buffer, length, sizeof buffer, TRUE)) {
            ok = false;
            break;
        }
        m_bytesWritten += length;
        if (zipWriteInFileInZip(ZipperHandle(m_zip), buffer, length) != ZIP_OK) {
            ok = false;
            break;
        }
        if (m_progress)
            m_progress(read);
    }
    // Closed even after a failure, so the archive can still be finished.
    if (zipCloseFileInZip(ZipperHandle(m_zip)) != ZIP_OK)
        ok = false;
    if (!ok)
        m_failed = true;
    return ok;
}

bool CZipper::CloseZip()
{
    if (!m_zip)
        return false;
    const bool closed = zipClose(ZipperHandle(m_zip), nullptr) == ZIP_OK;
    // Root and counters are reset whether or not zipClose succeeded, so read GetFileCount and
    // GetBytesWritten before closing.
    m_zip = nullptr;
    m_root.clear();
    m_fileCount = 0;
    m_otherCount = 0;
    m_bytesWritten = 0;
    const bool ok = closed && !m_failed;
    m_failed = false;
    return ok;
}
