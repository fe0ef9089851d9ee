#pragma once
// Attachment bodies moved in pieces between files and blob columns, so that
// no body is ever held whole in memory (SQLite's incremental blob I/O).
#include <QByteArray>
#include <QString>

struct sqlite3;

// Size and SHA-256 of a body: what tells two attachment bodies apart.
struct BodyDigest
{
    qint64 size = -1;
    QByteArray sha256;
    bool IsValid() const { return size >= 0; }
    bool operator==(const BodyDigest& other) const { return size == other.size && sha256 == other.sha256; }
};

// Copies the blob of column in row rowid of table into a new file at
// targetPath (created exclusively, 0600). False, with nothing left, when
// a read or write failed.
bool CopyBlobToNewFile(sqlite3* db, const char* table, const char* column, qint64 rowid, const QString& targetPath);
// The same into the open file fd, at its current offset; on a failure the
// caller removes what was written.
bool CopyBlobInto(sqlite3* db, const char* table, const char* column, qint64 rowid, int fd);
// Writes the file at sourcePath into the blob of column in row rowid, which
// must already hold exactly the file's size (zeroblob). False when a read or
// write failed or the sizes differ.
bool WriteFileIntoBlob(sqlite3* db, const char* table, const char* column, qint64 rowid, const QString& sourcePath);
// Digest of a blob; invalid when it cannot be read (or is NULL).
BodyDigest DigestBlob(sqlite3* db, const char* table, const char* column, qint64 rowid);
// Digest of a regular file; invalid when it cannot be read.
BodyDigest DigestFile(const QString& path);
