#pragma once
// One attached file of a journal entry: where the file is, or its bytes.
#include <QByteArray>

#include "data/BaseData.h"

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
        StateRemovedWithFile = 11, // removed together with the local file
        StateRemovedOnly = 12,     // removed as attachment only
    };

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

    QString PlogGUID;     // key of the owning journal entry
    QString FileName;     // file name without folder
    QString FilePath;     // full path on disk; empty when only the content is held
    QString OldFilePath;  // previous FilePath of a replaced stored attachment
    int FileLength = 0;   // size in bytes
    QByteArray FileStream; // the file's bytes when held; null when none
    int FileOrder = -1;   // order among the entry's attachments; -1 empty slot
    int State = StateNone;
};
