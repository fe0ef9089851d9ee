#pragma once
// A dated journal entry in a group.
#include "data/BaseData.h"
#include "data/PlogGroup.h"

class CPlog : public CBaseData
{
public:
    CPlog();
    CPlog(const CPlog& other) = default;
    CPlog& operator=(const CPlog& other) = default;
    ~CPlog() override = default;

    // 0 Content, any other number the group's name.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 2; }

    QString Content;
    // The entry's group: its key is the stored GroupGUID, its Content the
    // group's name.
    CPlogGroup Group;
    QString Location;
    QString Latitude;
    QString Longitude;
};
