#pragma once
// A goal, with its dated middle steps (CMiddleStep) as children.
#include "data/BaseData.h"
#include "data/DataList.h"

class CGoalSet : public CBaseData, public CDataList
{
public:
    CGoalSet();
    // Copies deep: the copy owns new copies of all steps, deleted ones included.
    CGoalSet(const CGoalSet& other);
    CGoalSet& operator=(const CGoalSet& other);
    ~CGoalSet() override = default;

    // 0 Content, any other number Mission.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 2; }

    QString Content;
    QString Mission;          // the mission text the goal serves
    int MiddleStepCount = 0;  // live middle steps, filled when the goal is read
};
