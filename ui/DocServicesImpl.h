#pragma once
// The document services the widgets use, answered by the program's document
// (theDoc). Without a document every answer is neutral: no settings, no
// summaries, no days off, no attachments, no copies, an empty clipboard.
// The application installs one once its document exists.
#include "ui/DocServices.h"

class CDocServicesImpl : public IDocServices
{
public:
    BOOL GetRegString(const QString& name, QString& value) override;
    LONG SetRegString(const QString& name, const QString& value) override;
    void GetDataTooltipText(CBaseData* record, QString& text) override;
    BOOL IsDayOff(const COleDateTime& day, QString* text = nullptr) override;
    void GetAttachmentCounts(const std::vector<const CBaseData*>& records,
                             std::vector<int>& counts) override;
    CBaseData* CreateDataCopy(const CBaseData* record) override;
    BOOL IsRecordClipboardEmpty() override;
};
