#pragma once
// The widget kit's one way to the document: the settings key (dialog
// placement) and the summary text of a record for tips. The shell installs
// the real object once the document exists; with none installed there is no
// document, and nothing is saved or restored.
#include <QString>

#include <vector>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;

class IDocServices
{
public:
    virtual ~IDocServices();

    // One string value of the program's settings key. GetRegString answers
    // TRUE when the value was read; SetRegString answers 0 on success.
    virtual BOOL GetRegString(const QString& name, QString& value) = 0;
    virtual LONG SetRegString(const QString& name, const QString& value) = 0;

    // The summary lines of a record, written into text; a record kind without
    // a summary leaves text unchanged.
    virtual void GetDataTooltipText(CBaseData* record, QString& text) = 0;

    // Whether the day is a public holiday with a day off; when text is given
    // it receives the day's calendar text (holiday name and lunar note, as the
    // month view shows it). Days outside the lunar table are ordinary days
    // with no text. The base answers "not a day off", "".
    virtual BOOL IsDayOff(const COleDateTime& day, QString* text = nullptr);

    // The number of attachments of each record, in one call (counts gets one
    // entry per record, 0 for a null record). The base answers all 0.
    virtual void GetAttachmentCounts(const std::vector<const CBaseData*>& records,
                                     std::vector<int>& counts);

    // A new copy of a schedule record (5010, 5161), owned by the caller (a
    // list cell wraps it at once); null for other kinds. The base answers null.
    virtual CBaseData* CreateDataCopy(const CBaseData* record);

    // Whether the program's record clipboard holds nothing to paste. The base
    // answers TRUE.
    virtual BOOL IsRecordClipboardEmpty();

    // The installed services, or null while there is no document.
    static IDocServices* Current();
    // Installs services (null removes them). They must outlive their use.
    static void Install(IDocServices* services);
};
