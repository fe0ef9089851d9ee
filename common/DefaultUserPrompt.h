#pragma once
// The message interface the program runs with until the toolkit's dialogs
// take over: it shows nothing, logs what would have been asked, and answers
// as a user who cancels (OK where OK is the only button).
#include "platform/UserPrompt.h"

class CDefaultUserPrompt : public CUserPrompt
{
public:
    int ShowMessage(int stringId, int layout, QObject* parent = nullptr) override;
    QString GetOpenFileName(const QString& title, const QString& startPath, const QString& filter,
                            QObject* parent = nullptr) override;
    QString GetSaveFileName(const QString& title, const QString& startPath, const QString& filter,
                            const QString& defaultSuffix, bool promptOverwrite,
                            QObject* parent = nullptr) override;
    QString GetFolder(const QString& title, const QString& startFolder,
                      QObject* parent = nullptr) override;
    void ShowAlarmNotice(const QString& text, int showCommand) override;
};
