#pragma once
// Where the document finds its files. The shell fills it from the data
// folder and the stored database locations; tests point it at a folder of
// their own.
#include <QString>

class CDocPaths
{
public:
    // The folder of the backup copy, of the set-aside damaged files and of
    // the default attachment folder; ends with "/".
    QString dataFolder;
    // The general-data file ("KVEData.vdb") and the file-data file
    // ("KVEFile.vdb"), full paths.
    QString dataFilePath;
    QString fileDataFilePath;

    // Both files in one folder under their usual names.
    static CDocPaths InFolder(const QString& folder);
    // The per-user data folder (GetDataFolder) with both files in it.
    static CDocPaths Default();

    // dataFolder + "KVEBack.bvdb": the backup copy of the general-data file.
    QString BackupPath() const;
    // dataFolder + name.
    QString InDataFolder(const QString& name) const;
};
