/*
 * Address book group record whose one text, its name, answers every field number.
 */
#include "data/AddressGroup.h"

CAddressGroup::CAddressGroup() : CBaseData(DT_ADDRESSGROUP)
{
}

QString* CAddressGroup::GetString(int)
{
    return &Content;
}
