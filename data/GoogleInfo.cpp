/*
 * Text-field access for the linked account; Option1 to Option3 are not reachable through
 * GetString.
 */
#include "data/GoogleInfo.h"

CGoogleInfo::CGoogleInfo() : CBaseData(DT_GOOGLEINFO)
{
}

QString* CGoogleInfo::GetString(int index)
{
    switch (index) {
    case 0: return &kind;
    case 1: return &GUIDKey;
    default: return &Content;
    }
}
