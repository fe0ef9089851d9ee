#pragma once
// The application object: prepares the process, keeps the planner to one
// per user, decides where the data files live and puts blank ones in place,
// makes the document and the main window, and owns the program's message
// box and the accessors of the settings key.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "common/QDRegistry.h"
#include "data/DocRegistry.h"
#include "platform/DataFolderLock.h"
#include "platform/WinTypes.h"

class CFrameRelay;
class CInstanceChannel;
class CSkinAtlas;
class CTrellaneDoc;
class QWidget;

class CTrellaneApp : public QObject, public CDocRegistry
{
    Q_OBJECT
public:
    // arguments: the command line without the program name.
    explicit CTrellaneApp(const QStringList& arguments, QObject* parent = nullptr);
    ~CTrellaneApp() override;

    // The start-up sequence. FALSE ends the process with ExitCode().
    BOOL InitInstance();
    // Runs after the event loop: destroys the document (which compacts the
    // data files). Returns the code the process ends with.
    int ExitInstance(int loopResult);
    int ExitCode() const { return m_exitCode; }

    // The program's message box (IDOK or IDCANCEL), through the installed
    // message interface; ShowMessageEx makes parent its owner.
    UINT ShowMessage(UINT stringId, UINT layout);
    UINT ShowMessageEx(UINT stringId, UINT layout, QWidget* parent);

    // The settings key "SOFTWARE\DUNMARROW\KV".
    LONG SetRegString(const QString& name, const QString& value) override;
    BOOL GetRegString(const QString& name, QString& value) override;
    // SetRegInt / GetRegInt ("%d" text; text that is no number reads as 0)
    // come with the settings-key interface.
    using CDocRegistry::GetRegInt;
    using CDocRegistry::SetRegInt;

    // With a switch: whether the command line holds it (ignoring case).
    // Without one: notes "-D" and loads the skin (from "image/image.bmp"
    // beside the executable with "-D", else the built-in one).
    BOOL ParseSwitch(const QString& switchText = QString());
    // The program-password prompt; TRUE when accepted.
    BOOL CheckProgramPassword(const QString& databasePath, BOOL showFindButton);

    // Chooses the data folders, claims them and the data files
    // (CDataFolderLock), lets the held log lines out and puts the blank data
    // files in place. False when there is no per-user data location at all,
    // when a signal ended the start, or when the claim is refused: another
    // planner holds a folder or file, or one that can be written cannot be
    // locked (IsDataInUse(); nothing is placed then).
    bool InitDataFolders();
    bool IsDataInUse() const { return m_dataInUse; }
    // SIGTERM, SIGHUP or SIGINT (a log-out, a kill) was received, or a
    // close request came while the start ran: every dialog is answered as
    // cancelled and the program ends by its normal close path.
    bool IsTerminating() const { return m_terminating; }
    // XDG_DATA_HOME when it is absolute, else HOME + "/.local/share" when
    // HOME is absolute, else "" (never a folder derived from "/"). No "/"
    // at the end.
    static QString AppDataLocation();

    // The one guarded way the hidden main window comes back (tray double
    // click, tray "열기", a second start): asks the program password first
    // when "TrayLock" is "1"; requests during that prompt are ignored.
    // activationToken: the second start's, to take the focus with.
    void ShowMainWindowGuarded(const QString& activationToken = QString());
    // The updater's (or another process's) close request.
    void OnCloseRequest();
    // Once the window is painted: the data file's check that ran beside the
    // start is waited for, and what it found is done: a backup put in the
    // damaged file's place is claimed and shown, and a damaged file no
    // backup could replace ends the program (after the open's message), as
    // the start would have ended.
    void SettleDataFileCheck();
    // The display's connection is gone (the X server or the compositor
    // ended, as at a log-out), told on the thread that found it, which
    // the platform would end at once: the work on a worker (the close's
    // check and backup) ends first, then the session's end runs (the
    // Google worker stopped, the data files closed), the claim is let go
    // and the process ends with 0 without returning.
    [[noreturn]] void OnDisplayLost();

    QWidget* MainWindow() const;
    CInstanceChannel* Channel() const { return m_channel.get(); }
    bool IsSkinFromFile() const { return m_skinFromFile; }

    QString m_strProgramDir;
    QString m_strAppDataDir;
    QString m_strDataDir;
    QString m_strDatabaseDir;
    QString m_strDatabasePath;
    QString m_strFileDatabaseDir;
    QString m_strFileDatabasePath;
    QString m_strExeName;
    CSkinAtlas* m_pSkinBitmap = nullptr;
    CQDRegistry m_registry;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool StartChannel();
    // Another planner holds the lock: it is asked to show, or this start
    // waits for it behind a notice saying why. True once the lock is this
    // process's; false when this start ends (m_exitCode set).
    bool HandOverToRunningPlanner(const QString& folder);
    // The end without the display: what runs on workers is made to end.
    static void StopWorkersThatWaitForNobody();
    void InstallTermHandler();
    void OnTerminate();
    // Ends the program once: dialogs answered as cancelled, the close path
    // run by the event loop or, during the start, at the start's next step.
    // sessionEnds: the session's close path (else the close request's).
    void EndProgram(bool sessionEnds);
    // The close path, run once: the frame's own when there is a frame.
    void QuitOnce();
    // The frame's close path (with the session's end first), or, for
    // another main window, hiding it and leaving the event loop.
    void CloseMainWindow(bool sessionEnds);
    // A start that a signal cut short ends here, through the close path.
    BOOL EndTerminatedStart();
    // Takes (again) the claim on the data folders and files in force.
    CDataFolderLock::Outcome HoldDataClaim();
    // A refused claim: the reason logged and shown; exit status 1.
    BOOL RefuseStart();
    // What this start must say cannot be (or was not) saved: a backup the
    // last close could not make, a data folder that cannot be written.
    void TellWhatCannotBeSaved();
    // The claim was found taken over by another planner while this one
    // ran (it was frozen, suspended or cut off past the lapse time): the
    // user is told once, naming that planner's computer, and the planner
    // ends, writing nothing more.
    void OnDataClaimLost();
    // A data folder out of reach (unreached, the folder) or answering again
    // (empty): said in the log, and told by one notice that nothing is lost
    // and that writing goes on once it answers; the user may end the
    // planner from it.
    void OnDataFolderReach(const QString& unreached);
    // Before the planner ends for its data: each record dialog still open
    // is named, with what was typed into it and not saved.
    void TellUnsavedRecords();
    // Lines logged while no claim was held go to the log only when its
    // folder can be claimed, else to stderr.
    void SettleHeldLog();
    void OpenSettingsKey();
    // One data file: the stored location when it names a file, else the
    // default in the data folder.
    void ChooseDataFile(const QString& valueName, const QString& fileName, UINT missingMessage, QString& path);
    // The default file copied from the template when absent; true when it
    // was placed.
    bool PlaceTemplate(const QString& fileName, const QString& path);

    QStringList m_arguments;
    bool m_skinFromFile = false;
    // A blank file-data file took the place of a missing one beside the
    // general-data file at this start.
    bool m_blankFileDataPlaced = false;
    bool m_showPromptOpen = false;
    bool m_dataInUse = false;
    bool m_claimHeld = false;
    CDataFolderLock::Outcome m_claimOutcome = CDataFolderLock::Held;
    // The planners (their computers, or their records' paths) whose claim
    // lapsed unrenewed and was taken over at this start: the user is told.
    QStringList m_claimsTakenOver;
    bool m_claimLostTold = false;
    // The data folder last said to be out of reach, and whether its notice
    // is open.
    QString m_unreachedSaid;
    bool m_unreachedNoticeOpen = false;
    bool m_terminating = false;
    bool m_signalled = false;
    bool m_closeEndsSession = true;
    // InitInstance runs: a close now would only leave the open dialog's loop.
    bool m_starting = false;
    bool m_quitRun = false;
    int m_exitCode = 0;
    std::unique_ptr<CInstanceChannel> m_channel;
    std::unique_ptr<CFrameRelay> m_frameRelay;
    std::unique_ptr<CTrellaneDoc> m_doc;
    QPointer<QWidget> m_mainWindow;
};

// The one application object, set by its constructor.
extern CTrellaneApp* theApp;
