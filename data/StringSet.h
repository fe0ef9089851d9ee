#pragma once
// The text fields of a record by number, for code that handles records of
// every kind alike (search, print, export, tool tips, merge).
#include <QString>

class CStringSet
{
public:
    virtual ~CStringSet() = default;

    // The record's text field of that number, or null when the number names
    // none. The pointer stays valid as long as the record.
    virtual QString* GetString(int index) = 0;
    // How many numbers GetString serves.
    virtual int GetStringCount() const = 0;

protected:
    CStringSet() = default;
    CStringSet(const CStringSet&) = default;
    CStringSet& operator=(const CStringSet&) = default;
};
