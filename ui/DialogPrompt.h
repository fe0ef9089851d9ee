#pragma once
// The program's answer to the user-prompt interface: message boxes are the
// planner's own CMessageDlg, the pickers are Qt file dialogs. The shell
// installs one (CUserPrompt::Install) at start-up. The alarm notice is the
// main window's and is not shown here.
#include "platform/UserPrompt.h"

class QFileDialog;
class QWidget;

class CDialogPrompt : public CUserPrompt
{
public:
    // Runs a CMessageDlg modally over parent (a widget; else the main
    // window) and answers IDOK or IDCANCEL.
    int ShowMessage(int stringId, int layout, QObject* parent = nullptr) override;
    int ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent = nullptr) override;
    int ShowMessageWithCheck(int stringId, int layout, int checkStringId, bool& checked,
                             QObject* parent = nullptr) override;

    QString GetOpenFileName(const QString& title, const QString& startPath, const QString& filter,
                            QObject* parent = nullptr) override;
    QString GetSaveFileName(const QString& title, const QString& startPath, const QString& filter,
                            const QString& defaultSuffix, bool promptOverwrite,
                            QObject* parent = nullptr) override;
    QString GetFolder(const QString& title, const QString& startFolder, QObject* parent = nullptr) override;
    // A non-native file dialog choosing existing files, with a button that
    // takes the folder it shows instead.
    QStringList GetOpenFilesOrFolder(const QString& title, const QString& startFolder, const QString& filter,
                                     QObject* parent = nullptr) override;
    // A CMessageDlg with Cancel only and the busy animation, run modally
    // until done answers true or the user cancels.
    int ShowWait(int stringId, const std::function<bool()>& done, QObject* parent = nullptr,
                 int layout = LayoutCancel) override;

private:
    static QWidget* ParentWidget(QObject* parent);
    static QString RunPicker(QFileDialog& dialog);
    // The dialog's file list shows folder types and dates in the language
    // of Qt's installed translations.
    static void SpeakProgramLanguage(QFileDialog& dialog);
};
