#pragma once
// One open key of the current user's registry, kept in the registry store
// file (GetRegistryStorePath): one ini section per key path, such as
// "SOFTWARE\DUNMARROW\KV", one ini key per value. Values are strings;
// integers are stored as decimal text. There is no length limit on values,
// and every character of a value is kept (platform/RegistryValue.h says how
// values and names are written).
#include <QString>

#include "platform/WinTypes.h"

#include <memory>

class CIniFile;

// Result codes, with the numbers the registry functions used.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_INVALID_PARAMETER = 87;

class CQDRegistry
{
public:
    CQDRegistry();
    ~CQDRegistry();
    CQDRegistry(const CQDRegistry&) = delete;
    CQDRegistry& operator=(const CQDRegistry&) = delete;

    // Opens the key below HKEY_CURRENT_USER. A key the store does not hold
    // yet opens too: its values appear with the first write. Returns
    // ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for a name that cannot be a
    // section (empty, "]" or a line break); then no key is kept.
    LONG Open(const QString& subkey);
    LONG Close();
    BOOL IsOpen() const { return m_store != nullptr; }
    const QString& KeyPath() const { return m_key; }

    // Empties value; TRUE when the value exists (an existing empty value
    // gives TRUE and ""), FALSE when it is missing or the key is not open.
    BOOL GetString(const QString& name, QString& value) const;
    // ERROR_SUCCESS when stored; ERROR_INVALID_HANDLE without an open key,
    // ERROR_INVALID_PARAMETER for a name the store cannot hold (a line
    // break, "=", a leading "[", blanks at either end),
    // ERROR_WRITE_FAULT when the store could not be written.
    LONG SetString(const QString& name, const QString& value);
    LONG DeleteValue(const QString& name);

    // Decimal text; GetInt is FALSE when the value is missing or not a number.
    BOOL GetInt(const QString& name, int& value) const;
    LONG SetInt(const QString& name, int value);

private:
    void LogWriteFault(const char* function, const QString& name) const;

    QString m_key;
    std::unique_ptr<CIniFile> m_store;
};
