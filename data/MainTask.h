#pragma once
// A thing to achieve without a fixed date.
#include "data/BaseData.h"

class CMainTask : public CBaseData
{
public:
    CMainTask();
    CMainTask(const CMainTask& other) = default;
    CMainTask& operator=(const CMainTask& other) = default;
    ~CMainTask() override = default;

    // Every number gives Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 1; }

    QString Content;
};
