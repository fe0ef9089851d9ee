#pragma once
// One attached file of a journal entry: where the file is, or its bytes.
//
// A FilePath is stored text (synchronisation and restored archives fill it),
// so it only counts when it names a regular file once links are resolved;
// reads stop at the size the file had when it was opened, and only the base
// name of FileName is ever joined to a folder.
#include <QByteArray>
#include <QPointer>

#include "data/BaseData.h"
#include "platform/WinTypes.h"

class QWidget;
class CPlogFile;

// What opening an attachment needs of the desktop and of the widgets: the
// program installs one (the image window, the desktop's file handler), tests
// a recording one.
class IPlogFileOpener
{
public:
    virtual ~IPlogFileOpener();
    // Shows the attachment in the holder's image window, making one owned by
    // parent when the slot is empty (and dropping a window made here again
    // when the picture cannot be shown). 1 when shown.
    virtual int ShowImage(CPlogFile& file, QPointer<QWidget>& imageWindow, QWidget* parent) = 0;
    // Hands a local file or folder to the desktop's program for it. True when
    // handed over.
    virtual bool OpenLocalPath(const QString& path) = 0;
};

class CPlogFile : public CBaseData
{
public:
    // What the attachment slot holds (the document's store acts on it).
    enum FileState : int {
        StateNone = 0,           // empty slot, or an unreadable file
        StateNew = 1,            // newly attached, not stored yet
        StateStored = 2,         // loaded from the store
        StateStoredAlike = 3,    // treated like 2 when replaced
        StateReplaced = 4,       // a stored attachment replaced by another file
        StateRemoved = 5,        // removed by the user
        StateHidden = 6,         // hidden thumbnail in the daily-record pane
        StateEdited = 7,         // content changed through another program
        StateRestored = 8,       // a body a restore brings (held as a file of its own)
        StateRemovedWithFile = 11, // removed together with the local file
        StateRemovedOnly = 12,     // removed as attachment only
    };

    // Storage mode bits ("FileSaveLocationType"; missing or 0 counts as 1).
    enum StorageMode : int {
        ModePathOnly = 1,
        ModeCopyToFolder = 2,
        ModeMoveToFolder = 4,
        ModeSmallInDatabase = 8,   // files below 10 MiB are held as content
        ModeDeleteLocalFile = 16,  // removing an attachment deletes its file
        ModeAlwaysContent = 32,    // always hold the content (not a bit)
    };

    // Files below this size are held under ModeSmallInDatabase.
    static constexpr qint64 kSmallFileBytes = 10485760;
    // The largest value the store takes: bigger files are never read whole.
    static constexpr qint64 kMaxContentBytes = 1000000000;

    CPlogFile();
    CPlogFile(const CPlogFile& other) = default;
    CPlogFile& operator=(const CPlogFile& other) = default;
    ~CPlogFile() override = default;

    // 0 FilePath when set, else FileName; 1 FileName; any other number
    // OldFilePath.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 3; }

    // Back to an empty slot: state 0, no length, no order, no content.
    void Reset();

    // True when the file's bytes are held in the record.
    bool HasContent() const { return !FileStream.isNull(); }

    // Takes the file at path by the storage mode. A symbolic link asks 10295:
    // yes takes its target, no the link itself. 1 when taken; 0 (state 0)
    // when the file is unreadable, vanished or not a regular file.
    int AttachFile(const QString& path, int mode);
    // Bit 0: FilePath names a regular file; bit 1: the content is held.
    int GetStorageState() const;
    // 0 jpg, 1 bmp, -1 any other type (by the last three letters of FileName).
    int GetImageType() const;
    // Writes the attachment to target (a folder when it ends with "/"); a
    // taken name gets "(2)" ... unless overwrite is set. target receives the
    // final path. Non-zero on success; a partly written file is removed.
    int OutputFile(QString& target, BOOL overwrite);
    // Opens the attachment: a picture in the holder's image window, anything
    // else (or with forceShell) through the desktop; fallback hands a picture
    // that cannot be shown to the desktop. 1 when shown or handed over.
    int Open(QPointer<QWidget>* imageWindow, QWidget* parent, BOOL forceShell, BOOL fallback);
    // The user removed the attachment (state 5, 11 or 12); a never stored one
    // simply becomes empty.
    void SetRemoved(int newState);
    // The last-write time of the file at FilePath (invalid when none).
    COleDateTime GetFileTime() const;
    // The target of a link; 0 on success, -1 when it cannot be resolved.
    static int ResolveShortcut(const QString& shortcutPath, QString& targetPath);

    // The file's bytes as opening it now finds them: the content, else the
    // file at FilePath (a regular file, up to the size it had when opened).
    // False when neither can be had.
    bool ReadBytes(QByteArray& out) const;

    // The process's opener (null: nothing can be shown or handed over).
    static void InstallOpener(IPlogFileOpener* opener);
    static IPlogFileOpener* Opener();

    QString PlogGUID;     // key of the owning journal entry
    QString FileName;     // file name without folder
    QString FilePath;     // full path on disk; empty when only the content is held
    QString OldFilePath;  // previous FilePath of a replaced stored attachment
    qint64 FileLength = 0; // size in bytes
    QByteArray FileStream; // the file's bytes when held; null when none
    int FileOrder = -1;   // order among the entry's attachments; -1 empty slot
    int State = StateNone;

private:
    int OpenWithDesktop();
};

// Reads a regular file (links resolved) whole, stopping at the size it had
// when opened; maxBytes bounds what is read at all. False for a missing,
// unreadable or special file, or one above maxBytes.
bool ReadRegularFile(const QString& path, QByteArray& out, qint64 maxBytes = CPlogFile::kMaxContentBytes);
// True when path names a regular file once links are resolved.
bool IsRegularFile(const QString& path);

class CTrellaneDoc;
// Stores one attachment slot of a saved journal entry by its state: new,
// replaced and edited ones are written; a removed one is marked deleted in
// the store, its file deleted when the user asked for it (state 11) or the
// storage mode says so (state 5 under ModeDeleteLocalFile), never for state
// 12. Empty, stored and hidden slots need nothing. 1 when done (or nothing
// was to do), 0 when the store refused.
int StorePlogFileSlot(CTrellaneDoc& doc, CPlogFile& file, int storageMode);
