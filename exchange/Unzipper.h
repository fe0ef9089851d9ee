#pragma once
// Reads backup archives written by CZipper: each member is inflated in
// 2048-byte pieces and every piece deciphered on its own.
#include <QHash>
#include <QString>

#include <cstdint>

// What GetFileInfo reports of the current member.
struct UZ_FileInfo
{
    QString name;    // as stored ("\" is an ordinary character here)
    QString comment;
    uint32_t version = 0;
    uint32_t versionNeeded = 0;
    uint32_t flag = 0;
    uint32_t compressionMethod = 0;
    uint32_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    bool folder = false;
    // The stored name holds a NUL byte (it is never matched).
    bool badName = false;
};

class CUnzipper
{
public:
    explicit CUnzipper(const QString& path = QString());
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    bool OpenZip(const QString& path);
    bool IsOpen() const { return m_unzip != nullptr; }
    bool CloseZip();

    // Extracts the member named entryName (compared without regard to case)
    // into a new file at targetPath, deciphering each piece. The target is
    // created exclusively (mode 0600, never through a link). Fails, removing
    // the target, when there is no such member, a piece does not decipher
    // (wrong key, bad padding, a truncated member), the stream breaks, or
    // the bytes do not match the member's declared size and checksum. A
    // member whose declared size no deflate stream of its stored size can
    // reach, or that the target's file system has no room for, is refused
    // before anything is written.
    bool UnzipFile(const QString& entryName, const QString& targetPath);
    // The same into the open, empty file fd (its file system's room is
    // checked first); on a failure the caller removes the file.
    bool UnzipInto(const QString& entryName, int fd);
    // True when the archive holds a member of that name.
    bool HasFile(const QString& entryName);

    // Walks the members.
    bool GotoFirstFile();
    bool GotoNextFile();
    bool GetFileInfo(UZ_FileInfo& info);

private:
    // The declared size: one deflate can reach from the stored size, and
    // that the file system of fd has room for.
    static bool IsPlausibleSize(const UZ_FileInfo& info, int fd);
    bool FindFile(const QString& entryName, UZ_FileInfo& info);

    // Where each member's directory entry lies, by its case-folded name (the
    // first of equal names), read in one walk at the first look-up: a
    // restore looks up every attachment's member, and a walk per look-up
    // would grow with the square of the members.
    struct EntryPosition {
        uint64_t directoryOffset = 0;
        uint64_t fileNumber = 0;
    };
    bool m_indexed = false;
    QHash<QString, EntryPosition> m_entries;
    void* m_unzip = nullptr;
};
