#pragma once
// A goal of one role in one week.
#include "data/BaseData.h"

class CWLLink;

class CWLGoal : public CBaseData
{
public:
    CWLGoal();
    CWLGoal(const CWLGoal& other) = default;
    CWLGoal& operator=(const CWLGoal& other) = default;
    ~CWLGoal() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    CWLLink* Owner = nullptr;  // the link holding the goal, not owned
    QString Content;
    // Kept with the goal and copied with it; nothing in the data layer
    // gives it a meaning.
    int Reserved = 0;
};
