#pragma once
// An in-memory document for widget tests: settings values in a map, record
// summaries by record address. Installs itself while it lives.
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/DateUtil.h"
#include "ui/DocServices.h"

class CFakeDocServices : public IDocServices
{
public:
    CFakeDocServices() { Install(this); }
    ~CFakeDocServices() override
    {
        if (Current() == this)
            Install(nullptr);
    }

    BOOL GetRegString(const QString& name, QString& value) override
    {
        const auto it = values.constFind(name);
        if (it == values.constEnd())
            return FALSE;
        value = *it;
        return TRUE;
    }

    LONG SetRegString(const QString& name, const QString& value) override
    {
        written.append(name);
        if (failWrites)
            return 5;
        values.insert(name, value);
        return 0;
    }

    void GetDataTooltipText(CBaseData* record, QString& text) override
    {
        const auto it = summaries.constFind(record);
        if (it != summaries.constEnd())
            text = *it;
    }

    BOOL IsDayOff(const COleDateTime& day, QString* text) override
    {
        const int number = DayNumber(day);
        if (text)
            *text = dayTexts.value(number);
        return daysOff.contains(number) ? TRUE : FALSE;
    }

    void GetAttachmentCounts(const std::vector<const CBaseData*>& records,
                             std::vector<int>& counts) override
    {
        ++attachmentCalls;
        counts.clear();
        for (const CBaseData* record : records)
            counts.push_back(attachments.value(record, 0));
    }

    BOOL IsRecordClipboardEmpty() override { return clipboardEmpty ? TRUE : FALSE; }

    QSet<int> daysOff;          // day numbers (DayNumber) that are days off
    QMap<int, QString> dayTexts; // day number -> calendar text
    QMap<const CBaseData*, int> attachments;
    int attachmentCalls = 0;
    bool clipboardEmpty = true;

    QMap<QString, QString> values;
    QStringList written; // names in write order, failed writes included
    bool failWrites = false;
    QMap<const CBaseData*, QString> summaries;
};
