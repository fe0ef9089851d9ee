#pragma once
// The linked calendar account.
#include "data/BaseData.h"

class CGoogleInfo : public CBaseData
{
public:
    CGoogleInfo();
    CGoogleInfo(const CGoogleInfo& other) = default;
    CGoogleInfo& operator=(const CGoogleInfo& other) = default;
    ~CGoogleInfo() override = default;

    // 0 kind, 1 the key, any other number Content.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 2; }

    QString kind;     // kind word of the last calendar-list reply
    QString Content;  // not used by the synchronisation
    QString Option1;  // access token
    QString Option2;  // refresh token
    QString Option3;  // sync token of the calendar list
};
