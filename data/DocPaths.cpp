/*
 * Builds the document's file paths from one data folder. The trailing slash is added only when the
 * folder is not empty.
 */
#include "data/DocPaths.h"

#include "platform/Paths.h"

namespace {

QString WithSlashUnlessEmpty(const QString& folder)
{
    // An empty folder stays empty, so InFolder("") gives bare file names such as "KVEData.vdb",
    // relative to the working folder.
    return folder.isEmpty() ? folder : WithSlash(folder);
}

} // namespace

CDocPaths CDocPaths::InFolder(const QString& folder)
{
    CDocPaths paths;
    paths.dataFolder = WithSlashUnlessEmpty(folder);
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
    return WithSlashUnlessEmpty(dataFolder) + name;
}
