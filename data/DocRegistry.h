#pragma once
// The settings key the document writes through (its Set/GetReg* calls and
// the window-placement values an older data file hands over). The shell
// backs it with the application's accessors; CKeyRegistry is the plain one
// on the registry store.
#include <QString>

#include "platform/WinTypes.h"

class CDocRegistry
{
public:
    virtual ~CDocRegistry();

    // 0 when stored.
    virtual LONG SetRegString(const QString& name, const QString& value) = 0;
    // TRUE when the value exists; value then holds it.
    virtual BOOL GetRegString(const QString& name, QString& value) = 0;

    // Integers travel as decimal text (C locale): SetRegInt writes "%d"
    // through SetRegString; GetRegInt reads the text and converts it, text
    // that is no number reading as 0.
    virtual LONG SetRegInt(const QString& name, int value);
    virtual BOOL GetRegInt(const QString& name, int& value);
};
