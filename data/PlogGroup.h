#pragma once
// A group of daily records (its name).
#include "data/BaseData.h"

class CPlogGroup : public CBaseData
{
public:
    CPlogGroup();
    CPlogGroup(const CPlogGroup& other) = default;
    CPlogGroup& operator=(const CPlogGroup& other) = default;
    ~CPlogGroup() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    QString Content;
};
