#pragma once
// The entry points into later parts of the program. The shell, the dialogs,
// the exchange and workbook code and the views call them through this
// table, which sits below all of them, so that none includes a later
// folder; the program's main() (app/) fills the slots of what is built, and
// an empty slot gives the fallback written beside it.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;
class CPlannerView;
class QObject;
class QUrl;
class QWidget;

// The Outlook import choice dialog, as the frame drives it.
class IOutlookSyncDlg
{
public:
    virtual ~IOutlookSyncDlg();
    // IDOK when data were read.
    virtual int DoModal() = 0;
    // The records read of each kind (empty when that kind was not chosen);
    // they stay owned by the dialog.
    virtual QList<CBaseData*> GetScheduleList() = 0;
    virtual QList<CBaseData*> GetTaskList() = 0;
    virtual QList<CBaseData*> GetMemoList() = 0;
    virtual QList<CBaseData*> GetAddressList() = 0;
};

// The daily-record entry dialog, as the panes outside its folder drive it:
// hand it the record (owned by the caller), run it, store the record on
// IDOK, then let it store the attachments under the record's key.
class IPlogEntryDlg
{
public:
    virtual ~IPlogEntryDlg();
    virtual void SetPlog(CBaseData* plog) = 0;
    // The date a new record starts with.
    virtual void SetDate(const COleDateTime& date) = 0;
    // The group to pre-select.
    virtual void SetGroupName(const QString& name) = 0;
    virtual int DoModal() = 0;
    virtual void SaveAttachedFiles() = 0;
};

// Creates the view of one id as a child of parent; null when it fails.
using ViewCreator = std::function<CPlannerView*(QWidget* parent)>;

struct CShellHooks {
    // The program-password prompt (database path or "", show-find-button
    // flag): TRUE when accepted. Empty: TRUE when no "ProgramPassword" is
    // set, else FALSE with a log line (it never lets a locked planner in).
    std::function<BOOL(const QString& databasePath, BOOL showFindButton)> checkProgramPassword;
    // The main window; empty: the skinned main frame.
    std::function<QWidget*()> createMainWindow;
    // Page 1 of the configuration window (the mobile-sync settings), created
    // as a child of the page area. Empty: a blank page that answers load and
    // apply with 1.
    std::function<QWidget*(QWidget* parent)> createMobileSyncConfigPage;
    // The Google account dialog of the calendar page; returns its DoModal
    // result. Empty: IDCANCEL (the calendar lists are not reloaded).
    std::function<int(QWidget* parent)> runGoogleAuthDlg;

    // ---- views ---------------------------------------------------------
    // By view id (1-9, 12). A missing id: the placeholder view.
    std::map<WORD, ViewCreator> viewCreators;

    // ---- dialogs the frame runs ------------------------------------------
    // The daily carry-over of incomplete primary tasks (source, automatic
    // run); its DoModal result. Empty: IDCANCEL.
    std::function<int(QWidget* parent, int source, BOOL autoRun)> runIncompleteTaskImport;
    // The choice of a date before which old appointments go; IDOK with the
    // date chosen. Empty: IDCANCEL.
    std::function<int(QWidget* parent, COleDateTime& date)> runSelectScheduleDeleteTerm;
    // Backup export and import, mobile synchronisation. Empty: nothing.
    std::function<void(QWidget* parent)> runExportData;
    std::function<void(QWidget* parent)> runImportData;
    std::function<void(QWidget* parent)> runMobileSync;
    // The list export to a workbook and the address-book import from one.
    // Empty: nothing.
    std::function<void(QWidget* parent)> xlsExport;
    std::function<void(QWidget* parent)> xlsImportAddress;
    // The address pane's export (button 1396) of every live card: 1
    // written, 0 failed (the pane shows 10071), 2 the file choice was
    // cancelled. Empty: the button is hidden.
    std::function<int(QWidget* parent)> addressExport;
    // The categories and the period of the list export: true when the user
    // confirmed, with the category mask and the first and last day numbers
    // (0 and 0: every date). Empty: the export logs one line and ends.
    std::function<bool(QWidget* parent, int& mask, int& firstDay, int& lastDay)> runExcelCategoryChoice;
    // The Outlook import choice dialog. Empty: none (the import answers -1).
    std::function<std::unique_ptr<IOutlookSyncDlg>(QWidget* parent)> createOutlookSyncDlg;
    // The Outlook import result (appointments, tasks, memos, contacts).
    // Empty: nothing.
    std::function<void(QWidget* parent, int schedules, int tasks, int memos, int addresses)> showOutlookSyncResult;
    // The configuration window opened on a page (0 the first); its result
    // (IDOK or IDCANCEL). Empty: the program's own configuration window.
    std::function<int(QWidget* parent, std::function<void()> applyDisplaySettings, int startPage)>
        runConfigureWnd;

    // ---- Google Calendar synchronisation ---------------------------------
    // Start at frame creation (arms TIMER_GOOGLE_SYNC on frame when set up),
    // one tick, and the stop request. Empty: not set up; the timer is never
    // armed.
    std::function<void(QObject* frame)> googleSyncStart;
    std::function<void()> googleSyncOnTimer;
    std::function<void()> googleSyncRequestStop;

    // ---- record dialogs of the calendar panes -----------------------------
    // The schedule dialog: new-record flag, the record (stored by the caller
    // on IDOK), its period, whether a single occurrence of a series is
    // edited; *addAsTask gets the dialog's "add as task" answer. Its DoModal
    // result. Empty: IDCANCEL.
    std::function<int(QWidget* parent, BOOL newRecord, CBaseData* record, const COleDateTime& start,
                      const COleDateTime& end, BOOL singleOccurrence, BOOL* addAsTask)>
        runScheduleDlg;
    // The primary-task dialog: new-record flag, the task (stored by the
    // caller on IDOK), the date to preset (null: the task's own). When its
    // "also add to schedule" box stored an appointment, *addedSchedule gets
    // a copy of it. Its DoModal result. Empty: IDCANCEL.
    std::function<int(QWidget* parent, BOOL newRecord, CBaseData* task, const COleDateTime* date,
                      std::unique_ptr<CBaseData>* addedSchedule)>
        runTaskDlg;
    // The Google schedule dialog with the record, its start and the
    // single-occurrence flag. Empty: IDCANCEL.
    std::function<int(QWidget* parent, CBaseData* record, const COleDateTime& start, BOOL singleOccurrence)>
        runGoogleScheduleDlg;
    // The three-way choice for a repeating record (delete mode or modify
    // mode): 0 the selected occurrence, 1 the whole series, 2 this and the
    // following ones; -1 cancelled. Empty: -1.
    std::function<int(QWidget* parent, BOOL deleteMode)> runRepeatChoice;
    // The carry-over dialog in its second and third use (source 2 or 3) for
    // a series, with the occurrence's date or none: clears the series'
    // separately stored changed occurrences; its DoModal result. Empty: 1,
    // removing nothing (as the dialog does for a series without them).
    std::function<int(QWidget* parent, int source, CBaseData* series, const COleDateTime* date)>
        runSeriesCarryOver;
    // Panes of the day and week views: the task pane (with its kind, 1 day,
    // 7 week) and today's records pane, each a widget that also is a
    // CPlannerPane. Empty: a shown CStubPane.
    std::function<QWidget*(QWidget* parent, int kind)> createTaskPane;
    std::function<QWidget*(QWidget* parent)> createTodayPlogPane;
    // The daily-record entry dialog (new-record flag). Empty: none, which
    // its callers take as cancelled.
    std::function<std::unique_ptr<IPlogEntryDlg>(QWidget* parent, BOOL newRecord)> createPlogEntryDlg;

    // ---- the outside world -------------------------------------------------
    // Starts a program detached. Empty: QProcess::startDetached.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Opens a local file or web page. Empty: QDesktopServices::openUrl.
    std::function<bool(const QUrl& url)> openUrl;
    // Whether the desktop has a tray. Empty: QSystemTrayIcon's answer.
    std::function<bool()> trayAvailable;
};

// The process's table.
CShellHooks& ShellHooks();

// The program-password prompt through the table (see checkProgramPassword).
BOOL CallCheckProgramPassword(const QString& databasePath, BOOL showFindButton);
