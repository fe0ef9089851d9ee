/*
 * Holds the one installed services object in a file-level pointer and gives the neutral answers
 * that implementations may keep.
 */
#include "ui/DocServices.h"

namespace {
IDocServices* g_services = nullptr;
}

IDocServices::~IDocServices() = default;

IDocServices* IDocServices::Current()
{
    return g_services;
}

void IDocServices::Install(IDocServices* services)
{
    // The pointer is replaced, not owned: the previous object is neither deleted nor told.
    g_services = services;
}

BOOL IDocServices::IsDayOff(const COleDateTime&, QString* text)
{
    if (text)
        text->clear();
    return FALSE;
}

void IDocServices::GetAttachmentCounts(const std::vector<const CBaseData*>& records,
                                       std::vector<int>& counts)
{
    counts.assign(records.size(), 0);
}

CBaseData* IDocServices::CreateDataCopy(const CBaseData*)
{
    return nullptr;
}

BOOL IDocServices::IsRecordClipboardEmpty()
{
    return TRUE;
}
