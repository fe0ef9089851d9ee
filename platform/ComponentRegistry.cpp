/*
 * Builds and applies registry-store entries for component classes. The static helpers make
 * CIniChange entries and key paths, Write applies a batch, and Read decodes one stored value.
 */
#include "platform/ComponentRegistry.h"

#include "platform/Paths.h"
#include "platform/RegistryValue.h"

CComponentRegistry::CComponentRegistry(Writer writer)
    : m_writer(std::move(writer))
{
}

bool CComponentRegistry::Write(const QList<CIniChange>& batch) const
{
    // An injected writer replaces the store entirely.
    if (m_writer)
        return m_writer(batch);
    return CIniFile(GetRegistryStorePath()).Apply(batch);
}

QString CComponentRegistry::ClassesKey(const QString& path)
{
    return QStringLiteral("Software\\Classes\\") + path;
}

QString CComponentRegistry::InprocServerKey(const QString& classId)
{
    return ClassesKey(QStringLiteral("CLSID\\") + classId + QStringLiteral("\\InprocServer32"));
}

CIniChange CComponentRegistry::SetDefault(const QString& key, const QString& value)
{
    return SetValue(key, QString(), value);
}

// Stored as CQDRegistry stores values, so either side reads the other's.
CIniChange CComponentRegistry::SetValue(const QString& key, const QString& name, const QString& value)
{
    // A name RegistryValueKey cannot map is stored under the empty key.
    return CIniChange{CIniChange::SetValue, key, RegistryValueKey(name).value_or(QString()),
                      EncodeRegistryValue(value)};
}

CIniChange CComponentRegistry::RemoveTree(const QString& key)
{
    return CIniChange{CIniChange::RemoveTree, key, QString(), QString()};
}

std::optional<QString> CComponentRegistry::Read(const QString& key, const QString& name)
{
    const auto stored = CIniFile(GetRegistryStorePath()).Read(key, RegistryValueKey(name).value_or(QString()));
    // A missing key or value yields nothing rather than an empty string.
    if (!stored)
        return std::nullopt;
    return DecodeRegistryValue(*stored);
}
