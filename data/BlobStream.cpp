/*
 * Moves blob values in 64 KiB pieces. A handle object opens the blob in the schema that holds the
 * table and closes it when it leaves scope. One piece loop feeds either a descriptor writer or a
 * SHA-256 hash, and the reverse path fills a blob, sized beforehand, from a file.
 */
#include "data/BlobStream.h"
#include "data/FileStore.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// Piece size for every read and write. A 150000-byte blob goes in pieces of 65536, 65536 and 18928
// bytes.
constexpr int kBlobPiece = 1 << 16;

// The schema that holds the table: main, or the database attached to the
// connection that a plain statement naming the table reaches.
QByteArray SchemaOf(sqlite3* db, const char* table, const char* column)
{
    sqlite3_stmt* list = nullptr;
    QByteArray found;
    if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &list, nullptr) != SQLITE_OK)
        return QByteArrayLiteral("main");
    // The first schema in database_list order whose table has the column wins. A failed prepare,
    // or no match, falls back to "main".
    while (found.isEmpty() && sqlite3_step(list) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
        if (name && sqlite3_table_column_metadata(db, name, table, column, nullptr, nullptr, nullptr, nullptr, nullptr)
                        == SQLITE_OK)
            found = name;
    }
    sqlite3_finalize(list);
    return found.isEmpty() ? QByteArrayLiteral("main") : found;
}

// An open blob handle, closed on every path.
class BlobHandle
{
public:
    BlobHandle(sqlite3* db, const char* table, const char* column, qint64 rowid, bool write)
    {
        // A null db, or a failed open, leaves m_blob null. Callers test get(), and Size() then
        // gives -1.
        if (db
            && sqlite3_blob_open(db, SchemaOf(db, table, column).constData(), table, column, rowid, write ? 1 : 0,
                                 &m_blob)
                   != SQLITE_OK)
            m_blob = nullptr;
    }
    ~BlobHandle()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
    }
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;
    sqlite3_blob* get() const { return m_blob; }
    int Size() const { return m_blob ? sqlite3_blob_bytes(m_blob) : -1; }

private:
    sqlite3_blob* m_blob = nullptr;
};

// Reads the blob piece by piece into sink(bytes, length); false on a failure.
template <typename Sink>
bool ReadBlobPieces(const BlobHandle& blob, Sink sink)
{
    if (!blob.get())
        return false;
    QByteArray piece(kBlobPiece, Qt::Uninitialized);
    const int size = blob.Size();
    // An empty blob runs no piece and counts as read, so its digest gets size 0.
    for (int offset = 0; offset < size;) {
        const int n = std::min(kBlobPiece, size - offset);
        // A false sink stops the copy at once, with no further pieces read.
        if (sqlite3_blob_read(blob.get(), piece.data(), n, offset) != SQLITE_OK || !sink(piece.constData(), n))
            return false;
        offset += n;
    }
    return true;
}

bool WriteWhole(int fd, const char* data, int size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        // A write interrupted by a signal is retried. Partial writes advance data and loop until
        // size reaches 0.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        data += n;
        size -= int(n);
    }
    return true;
}

} // namespace

bool CopyBlobInto(sqlite3* db, const char* table, const char* column, qint64 rowid, int fd)
{
    const BlobHandle blob(db, table, column, rowid, false);
    return ReadBlobPieces(blob, [fd](const char* data, int n) { return WriteWhole(fd, data, n); });
}

bool CopyBlobToNewFile(sqlite3* db, const char* table, const char* column, qint64 rowid, const QString& targetPath)
{
    return WriteBodyToNewFile(targetPath, [&](int fd) { return CopyBlobInto(db, table, column, rowid, fd); });
}

bool WriteFileIntoBlob(sqlite3* db, const char* table, const char* column, qint64 rowid, const QString& sourcePath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const BlobHandle blob(db, table, column, rowid, true);
    // The blob must already be exactly the file's size, because incremental writes cannot grow a
    // blob.
    if (!blob.get() || blob.Size() != source.size())
        return false;
    QByteArray piece(kBlobPiece, Qt::Uninitialized);
    for (int offset = 0; offset < blob.Size();) {
        // A short read (0 or -1) before the blob is full fails the whole write.
        const qint64 n = source.read(piece.data(), std::min(kBlobPiece, blob.Size() - offset));
        if (n <= 0 || sqlite3_blob_write(blob.get(), piece.constData(), int(n), offset) != SQLITE_OK)
            return false;
        offset += int(n);
    }
    // TRUE only when the file has no bytes left beyond what filled the blob.
    return source.atEnd();
}

BodyDigest DigestBlob(sqlite3* db, const char* table, const char* column, qint64 rowid)
{
    const BlobHandle blob(db, table, column, rowid, false);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    BodyDigest digest;
    if (ReadBlobPieces(blob, [&hash](const char* data, int n) {
            hash.addData(QByteArrayView(data, n));
            return true;
        })) {
        // Size and hash are set only after a complete read, so a failed read leaves size at -1
        // (invalid).
        digest.size = blob.Size();
        digest.sha256 = hash.result();
    }
    return digest;
}

BodyDigest DigestFile(const QString& path)
{
    QFile file(path);
    BodyDigest digest;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData(&file) hashes the file to its end. If open or read fails, the digest stays invalid.
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file)) {
        digest.size = file.size();
        digest.sha256 = hash.result();
    }
    return digest;
}
