/*
 * Keeps one open key of the registry store. Open checks the key path and binds it, as the ini
 * section, to the store file. Each get, set or delete maps the value name through RegistryValueKey
 * and the value through the encode and decode calls. Integers pass through the string calls as
 * base-10 text. Close, which the destructor calls, drops both the store and the key.
 */
#include "common/QDRegistry.h"

#include "common/LogWriter.h"
#include "platform/FileReplace.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/RegistryValue.h"

namespace {

bool HasLineBreak(const QString& s)
{
    // Any of these characters would split the one-line "[section]" header of the ini file. Open
    // checks for "]" separately.
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

} // namespace

void CQDRegistry::LogWriteFault(const char* function, const QString& name) const
{
    // Many values are written by the planner itself (the window's place, the
    // values at the close): the log is where their loss is told.
    const CWriteFault fault = LastWriteFault();
    theLog.LogW(function, __LINE__, 3,
                QStringLiteral("Value not stored [") + m_key + u'\\' + name + QStringLiteral("] ErrorMsg [")
                    + (fault.IsSet() ? fault.LogText() : QStringLiteral("the store cannot be written")) + u']');
}

CQDRegistry::CQDRegistry() = default;

CQDRegistry::~CQDRegistry()
{
    Close();
}

LONG CQDRegistry::Open(const QString& subkey)
{
    // Closes first, so a failed Open keeps no key from an earlier call, as the header promises.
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
    // Cleared first, so every FALSE return leaves value empty.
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
    // Cleared so that LastWriteFault in LogWriteFault reports only this write's fault, and not one
    // left by an earlier write.
    ClearWriteFault();
    if (m_store->SetString(m_key, *key, EncodeRegistryValue(value)))
        return ERROR_SUCCESS;
    LogWriteFault("CQDRegistry::SetString", name);
    return ERROR_WRITE_FAULT;
}

LONG CQDRegistry::DeleteValue(const QString& name)
{
    if (!m_store)
        return ERROR_INVALID_HANDLE;
    const std::optional<QString> key = RegistryValueKey(name);
    if (!key)
        return ERROR_INVALID_PARAMETER;
    ClearWriteFault();
    if (m_store->RemoveKey(m_key, *key))
        return ERROR_SUCCESS;
    LogWriteFault("CQDRegistry::DeleteValue", name);
    return ERROR_WRITE_FAULT;
}

BOOL CQDRegistry::GetInt(const QString& name, int& value) const
{
    QString text;
    if (!GetString(name, text))
        return FALSE;
    bool ok = false;
    // Overflowing or non-numeric text fails the parse. For example, "3000000000" or "12abc" gives
    // FALSE and leaves value as it was.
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
