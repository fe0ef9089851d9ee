#include "data/DocPaths.h"

#include "platform/Paths.h"

namespace {

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

CDocPaths CDocPaths::InFolder(const QString& folder)
{
    CDocPaths paths;
    paths.dataFolder = WithSlash(folder);
    paths.dataFilePath = paths.dataFolder + QStringLiteral("KVEData.vdb");
    paths.fileDataFilePath = paths.dataFolder + QStringLiteral("KVEFile.vdb");
    return paths;
}

CDocPaths CDocPaths::Default()
{
    return InFolder(GetDataFolder());
}

QString CDocPaths::BackupPath() const
{
    return InDataFolder(QStringLiteral("KVEBack.bvdb"));
}

QString CDocPaths::InDataFolder(const QString& name) const
{
    return WithSlash(dataFolder) + name;
}
