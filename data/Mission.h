#pragma once
// The personal mission statement.
#include "data/BaseData.h"

class CMission : public CBaseData
{
public:
    CMission();
    CMission(const CMission& other) = default;
    CMission& operator=(const CMission& other) = default;
    ~CMission() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    QString Content;
};
