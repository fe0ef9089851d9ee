#pragma once
// One role of a weekly sheet: the link between the sheet and a role, with
// the role's goals of that week as children (CWLGoal).
#include <memory>

#include "data/BaseData.h"
#include "data/DataList.h"
#include "data/WLRole.h"

class CWeeklyVellicor;

class CWLLink : public CBaseData, public CDataList
{
public:
    CWLLink();
    // Copies deep: a new copy of the role and of each goal (whose Owner is
    // the copy). Owner, RoleOrder and NewRole are copied as they are.
    CWLLink(const CWLLink& other);
    CWLLink& operator=(const CWLLink& other);
    ~CWLLink() override = default;

    // No text fields.
    QString* GetString(int) override { return nullptr; }
    int GetStringCount() const override { return 0; }

    int RoleOrder = 0;                  // position of the role on the sheet
    CWeeklyVellicor* Owner = nullptr;   // the sheet holding the link, not owned
    std::unique_ptr<CWLRole> Role;      // the role, owned; may be none
    // Non-zero when the role is new with this link: storing the sheet then
    // stores the role row too.
    int NewRole = 0;
};
