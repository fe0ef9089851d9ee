#pragma once
// How the program opens attachments: pictures in the holder's image window,
// everything else through the desktop (the shell hook table's openUrl).
#include "data/PlogFile.h"

class CPlogFileOpener : public IPlogFileOpener
{
public:
    int ShowImage(CPlogFile& file, QPointer<QWidget>& imageWindow, QWidget* parent) override;
    bool OpenLocalPath(const QString& path) override;

    // The program's opener, installed by main().
    static CPlogFileOpener& Instance();
};
