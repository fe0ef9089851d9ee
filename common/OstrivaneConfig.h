#pragma once
// The per-user settings file "KVE.ini" in the data folder, section
// "Configure". Values are decimal text. Every call reads the file again,
// since the print library and the updater share it.
#include <QString>

#include "platform/WinTypes.h"

class COstrivaneConfig
{
public:
    COstrivaneConfig();

    const QString& GetPath() const { return m_path; }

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

    QString m_path;
};
