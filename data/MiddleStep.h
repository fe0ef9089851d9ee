#pragma once
// A dated intermediate step of a goal.
#include "data/BaseData.h"

class CMiddleStep : public CBaseData
{
public:
    CMiddleStep();
    CMiddleStep(const CMiddleStep& other) = default;
    CMiddleStep& operator=(const CMiddleStep& other) = default;
    ~CMiddleStep() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    QString GoalGUIDKey;
    QString Content;
    COleDateTime LimitDateStep;
};
