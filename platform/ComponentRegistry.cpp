#include "platform/ComponentRegistry.h"

#include "platform/Paths.h"

CComponentRegistry::CComponentRegistry(Writer writer)
    : m_writer(std::move(writer))
{
}

bool CComponentRegistry::Write(const QList<CIniChange>& batch) const
{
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
    return SetValue(key, QStringLiteral("@"), value);
}

CIniChange CComponentRegistry::SetValue(const QString& key, const QString& name, const QString& value)
{
    return CIniChange{CIniChange::SetValue, key, name, value};
}

CIniChange CComponentRegistry::RemoveTree(const QString& key)
{
    return CIniChange{CIniChange::RemoveTree, key, QString(), QString()};
}

std::optional<QString> CComponentRegistry::Read(const QString& key, const QString& name)
{
    return CIniFile(GetRegistryStorePath()).Read(key, name);
}
