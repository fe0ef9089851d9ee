/*
 * Builds and copies a role link that is at once a record and a list of its goals, with the list
 * set up with the link itself as owner. A copy makes its own role from the other's, leaving none
 * if the other has none, and only then takes the goals.
 */
#include "data/WLLink.h"

CWLLink::CWLLink() : CBaseData(DT_WLLINK), CDataList(DT_WLLINK, this)
{
}

CWLLink::CWLLink(const CWLLink& other)
    : CBaseData(other),
      CDataList(DT_WLLINK, this),
      RoleOrder(other.RoleOrder),
      Owner(other.Owner),
      Role(other.Role ? std::make_unique<CWLRole>(*other.Role) : nullptr),
      NewRole(other.NewRole)
{
    CopyChildren(other);
}

CWLLink& CWLLink::operator=(const CWLLink& other)
{
    // Assigning a link to itself returns at once, so its role and goals stay as they are.
    if (this == &other)
        return *this;
    CBaseData::operator=(other);
    RoleOrder = other.RoleOrder;
    Owner = other.Owner;
    Role = other.Role ? std::make_unique<CWLRole>(*other.Role) : nullptr;
    NewRole = other.NewRole;
    CopyChildren(other);
    return *this;
}
