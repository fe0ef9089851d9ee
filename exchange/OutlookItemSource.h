#pragma once
// Where the import's items come from: folders of Outlook-shaped items, read
// one at a time. The program reads them from exported files
// (COutlookFileSource); tests script them.
#include <QString>

#include <memory>

#include "exchange/OutlookItems.h"

// What a failed read reports: the text, the file it was reading and the
// reader ("libical" or "vCard").
struct OutlookReadError {
    QString message;
    QString description;
    QString source;
};

class IOutlookFolder
{
public:
    enum WalkResult { Item = 1, End = 0, Failed = -1 };

    virtual ~IOutlookFolder() = default;
    // The folder's item type (OutlookItemType).
    virtual int DefaultItemType() const = 0;
    // The first and the next item of the walk; Failed leaves the reason in
    // LastError().
    virtual WalkResult GetFirst(OutlookItem& item) = 0;
    virtual WalkResult GetNext(OutlookItem& item) = 0;
    virtual OutlookReadError LastError() const = 0;
};

class IOutlookItemSource
{
public:
    virtual ~IOutlookItemSource() = default;
    // A default folder (OutlookDefaultFolder), or null when there is none.
    virtual std::unique_ptr<IOutlookFolder> GetDefaultFolder(int folder) = 0;
    // Whether the source is in use elsewhere and must be closed first, and
    // the request to close it.
    virtual bool IsBusy() const = 0;
    virtual void RequestClose() = 0;
};
