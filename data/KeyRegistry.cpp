/*
 * Forwards the document's string settings to one registry key opened once at construction,
 * returning the key's own results.
 */
#include "data/KeyRegistry.h"

CKeyRegistry::CKeyRegistry(const QString& subkey)
{
    m_key.Open(subkey);
}

LONG CKeyRegistry::SetRegString(const QString& name, const QString& value)
{
    return m_key.SetString(name, value);
}

BOOL CKeyRegistry::GetRegString(const QString& name, QString& value)
{
    return m_key.GetString(name, value);
}
