#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>

#include <curl/curl.h>

#include <cstdio>
#include <unistd.h>

#include "app/ThreadPoolFallback.h"
#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "exchange/ExportDataDlg.h"
#include "exchange/GoogleAuthDlg.h"
#include "exchange/GoogleCalendarSync.h"
#include "exchange/GoogleScheduleSettingDlg.h"
#include "exchange/ImportDataDlg.h"
#include "exchange/MergeDB.h"
#include "exchange/MobileSyncConfigWnd.h"
#include "exchange/MobileSyncDlg.h"
#include "exchange/OutlookSyncDlg.h"
#include "exchange/OutlookSyncResultDlg.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/gui/InputMethodFocus.h"
#include "platform/gui/PasteGuard.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/WindowActivation.h"
#include "platform/gui/WindowUtil.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/RepeatDataModifyDeleteWnd.h"
#include "excel/ExcelHooks.h"
#include "common/DateUtil.h"
#include "data/GoogleSchedule.h"
#include "data/Schedule.h"
#include "shell/ProgramPasswordCheck.h"
#include "ui/ShellHooks.h"
#include "shell/ShellPrompt.h"
#include "shell/TrellaneApp.h"
#include "ui/DocServicesImpl.h"
#include "views/calendar/CalendarHooks.h"
#include "views/calendar/DayView.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/WeekView.h"
#include "views/planning/AddressView.h"
#include "views/planning/GoalView.h"
#include "views/planning/MainTaskView.h"
#include "views/planning/MissionView.h"
#include "views/planning/PlogView.h"
#include "views/planning/UnifySearchView.h"
#include "views/planning/WeeklyVellicorView.h"

int main(int argc, char** argv)
{
    // Nothing is written in the data folder, the log included, before the
    // planner holds its claim on it (another planner may be using it).
    CLogWriter::HoldProgramLines();
    // Once per process, before any thread can make a request.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Qt's platform keeps threads of its own and waits for good on one it
    // could not make: the display's event reader (X11's one, Wayland's
    // two) and the D-Bus connection's (accessibility, the tray). A user
    // with no room for them, at the process limit, is told so before
    // anything starts. The raster engine's helper threads may be missing:
    // their work is done on the caller's (ThreadPoolFallback.cpp).
    constexpr int kQtOwnThreads = 3;
    if (SpareThreads(kQtOwnThreads) < kQtOwnThreads) {
        std::fprintf(stderr, "Fatal : main - the threads Qt needs cannot be made (the user's process limit is "
                             "reached): the planner cannot start\n");
        curl_global_cleanup();
        return 1;
    }
    // The launcher's token, kept before Qt's X11 platform takes it out of
    // the environment: a second start hands it to the running planner.
    LaunchActivationToken();
    QApplication app(argc, argv);
    // The window and the tray show the icon the desktop menu shows; Wayland
    // matches the window to the menu entry "trellane.desktop" by this name.
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/trellane")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("trellane"));
    // Qt's own dialogs (file pickers, button boxes) speak the program's
    // language, or the desktop's when that is Korean.
    // Their calendars name months and days in Korean and start the week on
    // Sunday, as the planner's own calendars do.
    if (UILanguageId() == kLanguageKorean || QLocale::system().language() == QLocale::Korean) {
        const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
        UseLocaleForQtWidgets(korean);
        InstallQtTranslations(korean);
    }
    // A Hangul syllable still being composed when the user clicks into
    // another field ends once, in the field it was typed in.
    InstallInputMethodFocusCommit();
    // A paste with nothing on the clipboard leaves the field as it was.
    InstallPasteGuard();
    // Dialogs opened without a parent belong to the window they were opened
    // from, which keeps them off the taskbar.
    InstallDialogOwners();
    // Messages and pickers are the program's own dialogs.
    static CShellPrompt prompt;
    CUserPrompt::Install(&prompt);
    // What killed runs left in the temporary area (deciphered copies of
    // data files among it) goes at start; this run makes its own folder.
    GetPrivateTempFolder();

    ShellHooks().checkProgramPassword = &CheckProgramPasswordPrompt;
    // The document merges other data files and removes duplicates through
    // the exchange engine.
    RegisterDocMergeFactory([](CTrellaneDoc& doc) -> std::unique_ptr<CDocMerge> { return std::make_unique<CMergeDB>(doc); });
    ShellHooks().runExportData = [](QWidget* parent) {
        CExportDataDlg dialog(parent);
        dialog.exec();
    };
    ShellHooks().runImportData = [](QWidget* parent) {
        CImportDataDlg dialog(parent);
        dialog.exec();
        // The views show what the restore brought in.
        if (dialog.GetResult() == CMergeDB::ResultDone && parent)
            PostMessage(parent, UM_REFRESH_VIEW);
    };
    // Mobile synchronisation through the relay, and its account page.
    ShellHooks().runMobileSync = [](QWidget* parent) {
        CMobileSyncDlg dialog(parent);
        dialog.DoModal();
    };
    ShellHooks().createMobileSyncConfigPage = [](QWidget* parent) -> QWidget* {
        return new CMobileSyncConfigWnd(parent);
    };
    // The Outlook import: the choice dialog and the result.
    ShellHooks().createOutlookSyncDlg = [](QWidget* parent) -> std::unique_ptr<IOutlookSyncDlg> {
        return std::make_unique<COutlookSyncDlg>(parent);
    };
    ShellHooks().showOutlookSyncResult = [](QWidget* parent, int schedules, int tasks, int memos, int addresses) {
        COutlookSyncResultDlg dialog(parent);
        dialog.SetResultCount(schedules, tasks, memos, addresses);
        dialog.exec();
    };
    InstallDialogHooks();
    // Workbooks: the list export with its category choice, the address-book
    // import and the address pane's export.
    InstallExcelHooks();
    // The task panes of the day and week views, their status pop-up and the
    // carry-over of unfinished tasks.
    InstallCalendarHooks();
    // Google Calendar: the frame starts the synchronisation, ticks it and
    // stops it; the calendar page links accounts.
    ShellHooks().googleSyncStart = [](QObject* frame) { CGoogleCalendarSync::GetInstance().Start(frame); };
    ShellHooks().googleSyncOnTimer = []() { CGoogleCalendarSync::GetInstance().OnTimer(); };
    ShellHooks().googleSyncRequestStop = []() { CGoogleCalendarSync::GetInstance().RequestStop(); };
    ShellHooks().runGoogleAuthDlg = [](QWidget* parent) {
        CGoogleAuthDlg dialog(parent);
        return dialog.DoModal();
    };
    // The calendar views, and the dialogs their schedule pane runs.
    ShellHooks().viewCreators[VIEW_DAY] = [](QWidget* parent) -> CPlannerView* { return new CDayView(parent); };
    ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* parent) -> CPlannerView* { return new CWeekView(parent); };
    ShellHooks().viewCreators[VIEW_MONTH] = [](QWidget* parent) -> CPlannerView* { return new CMonthView(parent); };
    // The weekly plan: view 4.
    ShellHooks().viewCreators[VIEW_WEEKLY_VELLICOR] = [](QWidget* parent) -> CPlannerView* {
        return new CWeeklyVellicorView(parent);
    };
    // The daily records: view 8, their entry dialog, the attachment opener.
    InstallPlogHooks();
    // The planning views: main tasks (5), goals (6) and the mission statement (7).
    ShellHooks().viewCreators[VIEW_MAIN_TASK] = [](QWidget* parent) -> CPlannerView* { return new CMainTaskView(parent); };
    ShellHooks().viewCreators[VIEW_GOAL] = [](QWidget* parent) -> CPlannerView* { return new CGoalView(parent); };
    ShellHooks().viewCreators[VIEW_MISSION] = [](QWidget* parent) -> CPlannerView* { return new CMissionView(parent); };
    // The unified search (view 12) and the address book (view 9).
    InstallSearchViewHooks();
    InstallAddressViewHooks();
    if (!ShellHooks().runGoogleScheduleDlg) {
        ShellHooks().runGoogleScheduleDlg = [](QWidget* parent, CBaseData* record, const COleDateTime& start,
                                               BOOL single) {
            auto* schedule = dynamic_cast<CGoogleSchedule*>(record);
            if (!schedule)
                return int(IDCANCEL);
            CGoogleScheduleSettingDlg dialog(parent);
            dialog.SetData(schedule);
            if (schedule->GetGUIDKey().isEmpty())
                dialog.SetDefaultTime(start, FALSE);
            if (single)
                dialog.DisableRepeatEdit();
            return dialog.DoModal() == IDOK ? int(IDOK) : int(IDCANCEL);
        };
    }
    if (!ShellHooks().runRepeatChoice) {
        ShellHooks().runRepeatChoice = [](QWidget* parent, BOOL deleteMode) {
            CRepeatDataModifyDeleteWnd dialog(parent);
            dialog.SetDeleteMode(deleteMode ? 1 : 0);
            return dialog.exec() == IDOK ? dialog.GetChoice() : -1;
        };
    }

    int result = 0;
    {
        CTrellaneApp trellane(QCoreApplication::arguments().mid(1));
        // The widgets reach the document (placement, summaries, day-off
        // marks, attachment counts, the record clipboard) through these.
        CDocServicesImpl services;
        IDocServices::Install(&services);
        result = trellane.InitInstance() ? trellane.ExitInstance(app.exec()) : trellane.ExitCode();
        IDocServices::Install(nullptr);
    }
    curl_global_cleanup();
    // Everything of the planner's is closed; Qt would wait for good for a
    // pool thread it could not make.
    if (ThreadPoolLostAThread()) {
        std::fflush(nullptr);
        ::_exit(result);
    }
    return result;
}
