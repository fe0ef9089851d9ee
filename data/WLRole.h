#pragma once
// A role of the weekly planning sheet (its name).
#include "data/BaseData.h"

class CWLRole : public CBaseData
{
public:
    CWLRole();
    CWLRole(const CWLRole& other) = default;
    CWLRole& operator=(const CWLRole& other) = default;
    ~CWLRole() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    QString Content;
};
