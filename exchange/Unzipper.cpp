/*
 * Extracts members of a zip archive through minizip and deciphers each with CQDCrypto in 2048-byte
 * pieces. A member is found by case-insensitive name through an index built on the first lookup
 * and dropped when the archive is closed. UnzipFile makes the target folder, hands the descriptor
 * from WriteBodyToNewFile to UnzipInto, then stamps the file with the member's date. UnzipInto
 * refuses members whose declared size is implausible or exceeds free space, and succeeds only when
 * exactly the declared number of bytes came out.
 */
#include "exchange/Unzipper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <minizip/unzip.h>

#include <cstring>
#include <vector>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/QDCrypto.h"
#include "data/FileStore.h"

namespace {

// Enciphered pieces are this size; runs of deciphered bytes are written at about 64 KiB.
constexpr int kPiece = 2048;
constexpr size_t kRun = 1 << 16;

unzFile Handle(void* unzip)
{
    return static_cast<unzFile>(unzip);
}

bool WriteAll(int fd, const unsigned char* data, size_t length)
{
    // write may take fewer bytes than asked; the loop continues from where it stopped, and a
    // result of 0 or an error ends with false.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}

// The member's DOS date-time as local time.
QDateTime DosDateTime(uint32_t dos)
{
    // Bits 25 to 31 hold years since 1980, bits 21 to 24 the month and bits 16 to 20 the day. Bits
    // 11 to 15 hold the hour, bits 5 to 10 the minute and bits 0 to 4 the seconds halved, so a
    // seconds field of 29 gives 58 seconds.
    const QDate date(int((dos >> 25) & 0x7F) + 1980, int((dos >> 21) & 0x0F), int((dos >> 16) & 0x1F));
    const QTime time(int((dos >> 11) & 0x1F), int((dos >> 5) & 0x3F), int((dos & 0x1F) * 2));
    return QDateTime(date, time);
}

// Deflate never makes more than 1032 bytes of one stored byte; a member
// declaring more lies about itself.
constexpr uint64_t kDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1024;

} // namespace

bool CUnzipper::IsPlausibleSize(const UZ_FileInfo& info, int fd)
{
    // A stored member must not grow at all; a deflated one of 100 bytes may declare up to 100 *
    // 1032 + 1024 = 104224 bytes.
    const uint64_t bound = info.compressionMethod == 0
                               ? info.compressedSize
                               : info.compressedSize * kDeflateRatio + kDeflateSlack;
    if (info.uncompressedSize > bound)
        return false;
    // Nothing is begun that cannot be written whole.
    struct statvfs fs {};
    // When the free space of the target's file system cannot be read, this check is skipped rather
    // than failing.
    if (::fstatvfs(fd, &fs) == 0
        && info.uncompressedSize > uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize))
        return false;
    return true;
}

CUnzipper::CUnzipper(const QString& path)
{
    if (!path.isEmpty())
        OpenZip(path);
}

CUnzipper::~CUnzipper()
{
    CloseZip();
}

bool CUnzipper::OpenZip(const QString& path)
{
    CloseZip();
    if (path.isEmpty())
        return false;
    m_unzip = unzOpen(QFile::encodeName(path).constData());
    return m_unzip != nullptr;
}

bool CUnzipper::CloseZip()
{
    // The index is dropped even when nothing was open; false then means no archive was open.
    m_indexed = false;
    m_entries.clear();
    if (!m_unzip)
        return false;
    unzCloseCurrentFile(Handle(m_unzip));
    const bool ok = unzClose(Handle(m_unzip)) == UNZ_OK;
    m_unzip = nullptr;
    return ok;
}

bool CUnzipper::GotoFirstFile()
{
    return m_unzip && unzGoToFirstFile(Handle(m_unzip)) == UNZ_OK;
}

bool CUnzipper::GotoNextFile()
{
    return m_unzip && unzGoToNextFile(Handle(m_unzip)) == UNZ_OK;
}

bool CUnzipper::GetFileInfo(UZ_FileInfo& info)
{
    info = UZ_FileInfo();
    if (!m_unzip)
        return false;
    unz_file_info64 raw{};
    char name[260] = {};
    char comment[256] = {};
    // Each buffer leaves room for a terminating NUL; a longer name is cut and marked bad below.
    if (unzGetCurrentFileInfo64(Handle(m_unzip), &raw, name, sizeof name - 1, nullptr, 0, comment, sizeof comment - 1)
        != UNZ_OK)
        return false;
    info.name = QString::fromUtf8(name);
    info.comment = QString::fromUtf8(comment);
    // A name is bad when it was cut or holds an embedded NUL, since then strlen falls short of the
    // declared length.
    info.badName = raw.size_filename >= sizeof name || std::strlen(name) != raw.size_filename;
    info.version = uint32_t(raw.version);
    info.versionNeeded = uint32_t(raw.version_needed);
    info.flag = uint32_t(raw.flag);
    info.compressionMethod = uint32_t(raw.compression_method);
    info.dosDate = uint32_t(raw.dosDate);
    info.crc = uint32_t(raw.crc);
    info.compressedSize = raw.compressed_size;
    info.uncompressedSize = raw.uncompressed_size;
    info.internalAttributes = uint32_t(raw.internal_fa);
    info.externalAttributes = uint32_t(raw.external_fa);
    info.folder = (raw.external_fa & 0x10) != 0;
    return true;
}

bool CUnzipper::FindFile(const QString& entryName, UZ_FileInfo& info)
{
    if (!m_unzip)
        return false;
    if (!m_indexed) {
        m_entries.clear();
        // Entries with a bad name or no readable position are left out; of names that differ only
        // in case, the first in the archive wins.
        for (bool more = GotoFirstFile(); more; more = GotoNextFile()) {
            unz64_file_pos position{};
            if (!GetFileInfo(info) || info.badName || unzGetFilePos64(Handle(m_unzip), &position) != UNZ_OK)
                continue;
            const QString key = info.name.toCaseFolded();
            if (!m_entries.contains(key))
                m_entries.insert(key, {position.pos_in_zip_directory, position.num_of_file});
        }
        m_indexed = true;
    }
    const auto found = m_entries.constFind(entryName.toCaseFolded());
    if (found == m_entries.constEnd())
        return false;
    const unz64_file_pos position{found->directoryOffset, found->fileNumber};
    // Moving to the stored position also makes the found member current, which UnzipInto relies
    // on; the name is checked again after the move.
    return unzGoToFilePos64(Handle(m_unzip), &position) == UNZ_OK && GetFileInfo(info) && !info.badName
           && info.name.compare(entryName, Qt::CaseInsensitive) == 0;
}

bool CUnzipper::HasFile(const QString& entryName)
{
    UZ_FileInfo info;
    return FindFile(entryName, info);
}

bool CUnzipper::UnzipFile(const QString& entryName, const QString& targetPath)
{
    if (!m_unzip || targetPath.isEmpty())
        return false;
    const QString folder = QFileInfo(targetPath).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    UZ_FileInfo info;
    if (!FindFile(entryName, info))
        return false;
    if (!WriteBodyToNewFile(targetPath, [&](int fd) { return UnzipInto(entryName, fd); }))
        return false;
    QFile written(targetPath);
    // setFileTime needs an open file; a member date that decodes to an invalid time leaves the
    // file's time as written.
    if (written.open(QIODevice::ReadWrite)) {
        const QDateTime stamp = DosDateTime(info.dosDate);
        if (stamp.isValid())
            written.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    return true;
}

bool CUnzipper::UnzipInto(const QString& entryName, int fd)
{
    UZ_FileInfo info;
    if (!m_unzip || fd < 0 || !FindFile(entryName, info) || !IsPlausibleSize(info, fd))
        return false;
    if (unzOpenCurrentFile(Handle(m_unzip)) != UNZ_OK)
        return false;

    bool ok = true;
    uint64_t total = 0;
    CQDCrypto crypto;
    unsigned char buffer[kPiece];
    // Deciphered pieces are gathered and written in runs: a write per
    // 2048-byte piece would cost a system call each.
    std::vector<unsigned char> run;
    run.reserve(kRun);
    bool end = false;
    while (ok && !end) {
        // Each enciphered piece is whole only when the buffer is filled (or
        // the member ends), however the inflater hands the bytes over.
        int filled = 0;
        while (filled < kPiece) {
            const int n = unzReadCurrentFile(Handle(m_unzip), buffer + filled, unsigned(kPiece - filled));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) {
                end = true;
                break;
            }
            filled += n;
        }
        if (!ok || filled == 0)
            break;
        total += uint64_t(filled);
        // Bytes beyond the declared size stop the read before they are deciphered or written.
        if (total > info.uncompressedSize) {
            ok = false;
            break;
        }
        DWORD length = DWORD(filled);
        if (!crypto.Decrypt(buffer, length, TRUE)) {
            ok = false;
            break;
        }
        run.insert(run.end(), buffer, buffer + length);
        // With full pieces the run is flushed after 32 of them. At 31 pieces it holds 63488 bytes
        // and one more still fits in 65536; at 32 it holds 65536, so the next piece would not fit.
        if (run.size() + kPiece > kRun) {
            ok = WriteAll(fd, run.data(), run.size());
            run.clear();
        }
    }
    if (ok && !run.empty())
        ok = WriteAll(fd, run.data(), run.size());
    // The checksum is checked when the member is closed.
    if (unzCloseCurrentFile(Handle(m_unzip)) != UNZ_OK)
        ok = false;
    // A member that ended early, with fewer bytes than declared, fails here.
    return ok && total == info.uncompressedSize;
}
