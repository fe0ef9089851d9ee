#include "common/QDRegistry.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/RegistryValue.h"

namespace {

bool HasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

} // namespace

CQDRegistry::CQDRegistry() = default;

CQDRegistry::~CQDRegistry()
{
    Close();
}

LONG CQDRegistry::Open(const QString& subkey)
{
    Close();
    const QString key = subkey.trimmed();
    if (key.isEmpty() || key.contains(u']') || HasLineBreak(key))
        return ERROR_INVALID_PARAMETER;
    m_key = key;
    m_store = std::make_unique<CIniFile>(GetRegistryStorePath());
    return ERROR_SUCCESS;
}

LONG CQDRegistry::Close()
{
    m_store.reset();
    m_key.clear();
    return ERROR_SUCCESS;
}

BOOL CQDRegistry::GetString(const QString& name, QString& value) const
{
    value.clear();
    const std::optional<QString> key = RegistryValueKey(name);
    if (!m_store || !key)
        return FALSE;
    const std::optional<QString> stored = m_store->Read(m_key, *key);
    if (!stored)
        return FALSE;
    value = DecodeRegistryValue(*stored);
    return TRUE;
}

LONG CQDRegistry::SetString(const QString& name, const QString& value)
{
    if (!m_store)
        return ERROR_INVALID_HANDLE;
    const std::optional<QString> key = RegistryValueKey(name);
    if (!key)
        return ERROR_INVALID_PARAMETER;
    return m_store->SetString(m_key, *key, EncodeRegistryValue(value)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG CQDRegistry::DeleteValue(const QString& name)
{
    if (!m_store)
        return ERROR_INVALID_HANDLE;
    const std::optional<QString> key = RegistryValueKey(name);
    if (!key)
        return ERROR_INVALID_PARAMETER;
    return m_store->RemoveKey(m_key, *key) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

BOOL CQDRegistry::GetInt(const QString& name, int& value) const
{
    QString text;
    if (!GetString(name, text))
        return FALSE;
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (!ok)
        return FALSE;
    value = parsed;
    return TRUE;
}

LONG CQDRegistry::SetInt(const QString& name, int value)
{
    return SetString(name, QString::number(value));
}
