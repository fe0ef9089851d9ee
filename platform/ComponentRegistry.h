#pragma once
// The registry entries of component classes, kept in the registry store
// (GetRegistryStorePath) as CQDRegistry keeps keys: one section per key path
// below HKEY_CURRENT_USER, values encoded as it encodes them, the default
// value (the empty name) under "@" (platform/RegistryValue.h). Every
// registration step is one batch, so it is written whole or not at all.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "platform/IniFile.h"

class CComponentRegistry
{
public:
    // Applies a batch; false when nothing was written.
    using Writer = std::function<bool(const QList<CIniChange>&)>;

    // Without a writer the batches go to the registry store.
    explicit CComponentRegistry(Writer writer = {});

    bool Write(const QList<CIniChange>& batch) const;

    // "Software\Classes\" + path.
    static QString ClassesKey(const QString& path);
    // "Software\Classes\CLSID\{id}\InprocServer32".
    static QString InprocServerKey(const QString& classId);

    static CIniChange SetDefault(const QString& key, const QString& value);
    static CIniChange SetValue(const QString& key, const QString& name, const QString& value);
    static CIniChange RemoveTree(const QString& key);

    // A value of the registry store (the empty name: the key's default
    // value); nothing when it is missing.
    static std::optional<QString> Read(const QString& key, const QString& name = QString());

private:
    Writer m_writer;
};
