#pragma once
// A group of the address book (its name).
#include "data/BaseData.h"

class CAddressGroup : public CBaseData
{
public:
    CAddressGroup();
    CAddressGroup(const CAddressGroup& other) = default;
    CAddressGroup& operator=(const CAddressGroup& other) = default;
    ~CAddressGroup() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    QString Content;
};
