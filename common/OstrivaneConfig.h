#pragma once
// The per-user settings file "KVE.ini" in the data folder, section
// "Configure". Values are decimal text. Every call reads the file again,
// since the print library and the updater share it. The file is the one in
// the data folder this planner holds, wherever that is now: a folder renamed
// aside while the planner ran leaves its path to another planner, whose
// settings are not this one's to change.
#include <QString>

#include "platform/WinTypes.h"

class COstrivaneConfig
{
public:
    COstrivaneConfig();

    const QString& GetPath() const { return m_path; }
    // Where the file is now; empty when the held folder is gone.
    QString PathNow() const;

    BOOL SetBGColor(int value);
    int GetEnableTransparentLevel() const;
    int GetTransparentLevel() const;
    BOOL SetTransparentLevel(int value);
    int GetDayOfTheWeek() const;
    BOOL SetDayOfTheWeek(int value);
    int GetStartWindow() const;
    BOOL SetStartWindow(int value);

private:
    int ReadInt(const char* key, const char* defaultValue) const;
    BOOL WriteInt(const char* key, int value);

    QString m_folder;
    QString m_path;
};
