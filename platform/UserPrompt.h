#pragma once
// The one way non-widget code asks the user something: message boxes by
// string id, the file and folder pickers, and the alarm notice.
//
// One implementation is installed for the process: the dialogs in the
// program, a logging stand-in until they exist, a scripted double in tests.
// Callers always go through Current(), which carries a call made on a worker
// thread over to the UI thread and waits there for the answer, so no window is
// ever opened from a worker. (A worker that the UI thread is blocked waiting
// for must therefore not ask.)
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

class CUserPrompt
{
public:
    // Message-box layouts: the buttons shown; every answer is IDOK or IDCANCEL.
    enum Layout {
        LayoutOk = 0,       // OK only
        LayoutOkCancel = 1, // OK and Cancel
        LayoutYesNo = 4,    // the same two buttons, for yes/no questions
        LayoutCancel = 7,   // Cancel only
    };
    // Added to a wait's layout: the wait stays above every other window,
    // another program's included (a notice about another planner, which
    // the user may click on).
    static constexpr int LayoutAboveOtherWindows = 0x100;

    virtual ~CUserPrompt();

    // Shows string-table entry stringId with the layout's buttons, modal to
    // parent (a widget, or null for the main window). Returns IDOK or IDCANCEL.
    virtual int ShowMessage(int stringId, int layout, QObject* parent = nullptr) = 0;
    // The message with detail (outside text, such as a reason) in the
    // entry's "%1". The default shows the plain message.
    virtual int ShowMessageDetail(int stringId, const QString& detail, int layout, QObject* parent = nullptr);
    // The same with a check box under the text (string checkStringId, shown
    // unticked); checked tells whether the user ticked it, whatever the
    // answer. The default shows the plain message and leaves it unticked.
    virtual int ShowMessageWithCheck(int stringId, int layout, int checkStringId, bool& checked,
                                     QObject* parent = nullptr);

    // File pickers. startPath is a folder, or a file path to preselect; filter
    // is in Qt's form ("Backup (*.mbk);;All files (*)"). The answer is the
    // chosen path, or "" when the user cancelled. The defaults cancel.
    virtual QString GetOpenFileName(const QString& title, const QString& startPath,
                                    const QString& filter, QObject* parent = nullptr);
    // defaultSuffix (without the dot) is added to a name typed without one;
    // with promptOverwrite set the user confirms replacing an existing file.
    virtual QString GetSaveFileName(const QString& title, const QString& startPath,
                                    const QString& filter, const QString& defaultSuffix,
                                    bool promptOverwrite, QObject* parent = nullptr);
    virtual QString GetFolder(const QString& title, const QString& startFolder,
                              QObject* parent = nullptr);
    // Several existing files, or one folder (the picker's folder as it
    // shows it). The answer lists the chosen paths; empty when cancelled.
    virtual QStringList GetOpenFilesOrFolder(const QString& title, const QString& startFolder,
                                             const QString& filter, QObject* parent = nullptr);

    // The picker filter that offers every file, in the program's language.
    static QString AllFilesFilter() { return QStringLiteral("모든 파일 (*)"); }

    // A wait the user may end: string-table entry stringId with a Cancel
    // button (or the OK button of LayoutOk, for a wait the user may leave
    // while the work goes on) and the busy animation, modal to parent (a
    // widget, or null for the main window), while the windows keep painting
    // and answering. done is asked every 100 ms, on the UI thread; the wait
    // ends with IDOK once it answers true, with IDCANCEL when the user
    // presses the button. The default shows nothing and sleeps between the
    // askings. layout may carry LayoutAboveOtherWindows.
    virtual int ShowWait(int stringId, const std::function<bool()>& done, QObject* parent = nullptr,
                         int layout = LayoutCancel);

    // The non-modal notice of a due alarm. showCommand is the window show
    // state asked for (1 normal, 0 hidden until the user opens it). The
    // default shows nothing.
    virtual void ShowAlarmNotice(const QString& text, int showCommand);

    // The entry point for every caller, from any thread.
    static CUserPrompt& Current();
    // Makes prompt the process's implementation (null: nothing installed,
    // where messages answer IDCANCEL, IDOK for LayoutOk, and pickers cancel).
    // The prompt must outlive its use; install it before any worker runs.
    static void Install(CUserPrompt* prompt);
    // The implementation Current() hands calls to, or null.
    static CUserPrompt* Installed();

    // Nobody can be asked any more (the display is gone and the process
    // ends): from now on every question is left unasked, and a worker
    // already waiting for an answer gets the unasked one at once.
    static void EndAsking();
    // Runs ask on the UI thread and waits until it has run (directly when
    // already there). False, ask not run or never to return here, where the
    // call cannot be delivered or asking has ended. ask is run from a copy
    // that the call keeps, and may still run after this returned false (a
    // question already open when asking ended): it must own what it reads
    // and writes (copies, shared state), never refer to the caller's stack.
    static bool AskOnUiThread(std::function<void()> ask);
};
