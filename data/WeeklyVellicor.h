#pragma once
// One week's planning sheet: the four renewal areas and, as children, the
// role links (CWLLink) of the week.
#include "data/BaseData.h"
#include "data/DataList.h"

class CWeeklyVellicor : public CBaseData, public CDataList
{
public:
    CWeeklyVellicor();
    // Copies deep: the copy owns new copies of the links, whose Owner is the copy.
    CWeeklyVellicor(const CWeeklyVellicor& other);
    CWeeklyVellicor& operator=(const CWeeklyVellicor& other);
    ~CWeeklyVellicor() override = default;

    // 0 Physically, 1 Social, 2 Mental, any other number Spiritual.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 4; }

    // Empties the four texts and resets both dates; the links stay.
    void Clear();

    QString Physically;
    QString Social;
    QString Mental;
    QString Spiritual;
    COleDateTime StartDate;  // first day of the week
    COleDateTime EndDate;    // last day of the week
};
