#pragma once
// Writes backup archives: a zip (deflate, default level) whose every member
// is enciphered by the file cipher in pieces of 2032 plain bytes, each
// padded to a whole cipher piece (2048 bytes for a full one), so a reader
// that takes the inflated stream in 2048-byte pieces gets them back whole.
//
// Entry names are stored in UTF-8 (general-purpose flag bit 11) with
// external attributes 0. A relative source path is resolved against the
// root folder, and the entry name is the source's path under it.
#include <QString>

#include <atomic>
#include <functional>

class CZipper
{
public:
    static constexpr int kPlainPiece = 2032;
    static constexpr int kCipherPiece = 2048;

    // Opens archivePath when one is given (see OpenZip).
    explicit CZipper(const QString& archivePath = QString(), const QString& rootFolder = QString(),
                     bool append = false);
    virtual ~CZipper();
    CZipper(const CZipper&) = delete;
    CZipper& operator=(const CZipper&) = delete;

    // Closes any open archive and opens path (made absolute); append adds
    // to an existing file and is dropped when there is none. The root
    // folder is rootFolder (with a trailing "/"; an empty, non-null text
    // stays empty) or, when null, the archive's own folder. False for an
    // empty path or when the archive cannot be opened.
    bool OpenZip(const QString& path, const QString& rootFolder = QString(), bool append = false);
    // Adds the source file as one enciphered member. The entry name is
    // entryName when given; with ignorePath the source's file name;
    // otherwise the source's path under the root folder (a source outside
    // it fails, and a source beginning "../" is refused). False when the
    // source cannot be read, a piece cannot be enciphered or written, or
    // the run was cancelled.
    bool AddFileToZip(const QString& sourcePath, const QString& entryName = QString(), bool ignorePath = false);
    // Writes the central directory and closes. True when nothing failed.
    bool CloseZip();
    bool IsOpen() const { return m_zip != nullptr; }

    // Tested before each piece.
    void SetCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }
    // Called after each piece with the plain bytes taken.
    void SetProgress(std::function<void(qint64 bytes)> progress) { m_progress = std::move(progress); }

    int GetFileCount() const { return m_fileCount; }
    qint64 GetBytesWritten() const { return m_bytesWritten; }
    QString GetRootFolder() const { return m_root; }

private:
    void* m_zip = nullptr;
    QString m_root;
    int m_fileCount = 0;
    int m_otherCount = 0;
    qint64 m_bytesWritten = 0;
    bool m_failed = false;
    const std::atomic<bool>* m_cancel = nullptr;
    std::function<void(qint64)> m_progress;
};
