// The main frame on a real document: start-up state, views, keys, commands,
// close paths, timers and placement. Hooks are recording fakes; messages are
// scripted; time is a fake clock.
#include <QAction>
#include <QDialog>
#include <QTextBrowser>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include <sqlite3.h>
#include <memory>

#include "common/LogWriter.h"
#include "common/OstrivaneConfig.h"
#include "common/QDCrypto.h"
#include "data/DataBackup.h"
#include "data/DocMerge.h"
#include "data/ForeignDataFile.h"
#include "data/MainTask.h"
#include "data/PlogFile.h"
#include "data/PrimaryTask.h"
#include "data/QDRecordset.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"
#include "exchange/Unzipper.h"
#include "platform/DataFolderLock.h"
#include "support/ExclusiveHold.h"
#include "platform/Ids.h"
#include "platform/IniFile.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/AboutDlg.h"
#include "shell/ManualDlg.h"
#include "shell/OstrivaneConfigDBLocation.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/PrintInterface.h"
#include "support/LogTail.h"
#include "shell/MenuWnd.h"
#include "shell/PlaceholderView.h"
#include "ui/ShellHooks.h"
#include "shell/StubPane.h"
#include "shell/TabButtonWnd.h"
#include "shell/TrellaneApp.h"
#include "shell/TrellaneFrame.h"
#include "platform/InstanceChannel.h"
#include "shell/ShellTestSupport.h"
#include "support/DamagedFile.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"
#include "ui/UiTestSupport.h"

using shelltest::AddFreePages;
using shelltest::CopyTemplate;

namespace {

// The sqlite3 shell's answer on a file (read-only), trimmed.
QString Shell(const QString& path, const char* command)
{
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        return "sqlite3 shell missing";
    QProcess p;
    p.start(shell, {"-readonly", path, QString::fromUtf8(command)});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

const QRect kScreen(0, 0, 1920, 1080);
const QRect kWorkArea(0, 0, 1920, 1040);

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folders.Apply();
        m_screens.SetSingle(kScreen, kWorkArea);
        CScreenList::Install(&m_screens);
        ShellHooks() = CShellHooks{};
        ShellHooks().trayAvailable = [] { return true; };
        ShellHooks().checkProgramPassword = [this](const QString&, BOOL) {
            ++m_passwordAsks;
            return m_passwordAnswer;
        };
        const QString folder = m_folders.DataFolder();
        QDir().mkpath(folder);
        m_dataPath = CopyTemplate("KVEData.vdb", folder);
        ASSERT_FALSE(m_dataPath.isEmpty());
        ASSERT_FALSE(CopyTemplate("KVEFile.vdb", folder).isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, folder + "KVEFile.vdb");
    }

    void TearDown() override
    {
        delete m_frame.data();
        m_doc.reset();
        ShellHooks() = CShellHooks{};
        CScreenList::Install(nullptr);
    }

    CTrellaneFrame* MakeFrame(bool show = true)
    {
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        if (show)
            m_frame->show();
        QCoreApplication::processEvents();
        return m_frame;
    }

    // A case's own data folder of blank files, nothing left beside it (or
    // renamed aside) by an earlier case, and no frame or document yet:
    // m_dataPath is set; the file-data file's path.
    QString FreshDataFolder(const QString& folder)
    {
        testsupport::Prompt().Reset();
        delete m_frame.data();
        m_doc.reset();
        QDir(folder).removeRecursively();
        QDir(QDir::cleanPath(folder) + QStringLiteral(".aside/")).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(folder));
        m_dataPath = CopyTemplate("KVEData.vdb", folder);
        return CopyTemplate("KVEFile.vdb", folder);
    }

    // FreshDataFolder with the document on it and the folder and files
    // held by this process's claim, as the start holds them.
    void HoldFreshDataFolder(const QString& folder)
    {
        const QString file = FreshDataFolder(folder);
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, file);
        ASSERT_EQ(CDataFolderLock::Process().Hold({folder}, {m_dataPath, file}), CDataFolderLock::Held);
    }

    // The data folder renamed aside while the planner runs, and a new one
    // made at its path with copies of the named files of the old.
    static void MoveAsideWithCopies(const QString& folder, const QString& aside, const QStringList& names)
    {
        ASSERT_TRUE(QDir().rename(folder, aside));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(aside + name, folder + name)) << name.toStdString();
    }

    // A second planner started on the data folder of these folders, once
    // its main window is there. Let in: this process holds nothing of it.
    void StartSecondPlanner(QProcess& second)
    {
        second.setProcessEnvironment(m_folders.Environment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(shelltest::PlannerPath(), {});
        const auto logText = [&] {
            QFile log(m_folders.DataFolder() + "TolvaranPlannerForMobile.log");
            return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        };
        EXPECT_TRUE(shelltest::WaitFor([&] { return logText().contains("Main window created"); }, 60000))
            << logText().toStdString();
        EXPECT_EQ(second.state(), QProcess::Running);
    }

    CPlaceholderView* View(WORD id) const { return qobject_cast<CPlaceholderView*>(m_frame->GetView(id)); }
    CPlaceholderView* Current() const { return qobject_cast<CPlaceholderView*>(m_frame->GetCurrentView()); }

    // A key pressed and released where the keyboard focus is.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != m_frame)
            target = m_frame;
        QTest::keyClick(target, key, mods);
        QCoreApplication::processEvents();
    }

    QList<int> Messages() const
    {
        QList<int> ids;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            if (call.kind == CScriptedPrompt::Kind::Message)
                ids << call.id;
        return ids;
    }

    shelltest::CUserFolders m_folders;
    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 3, 7, 9, 0, 0)};
    CFakeScreenList m_screens;
    std::unique_ptr<CTrellaneDoc> m_doc;
    QString m_dataPath;
    QPointer<CTrellaneFrame> m_frame;
    int m_passwordAsks = 0;
    BOOL m_passwordAnswer = TRUE;
};

TEST_F(FrameTest, NewUserSeesTheDayViewCentredWithTitleAndTray)
{
    MakeFrame();
    EXPECT_EQ(m_frame->size(), QSize(900, 712));
    EXPECT_EQ(m_frame->geometry().center(), kWorkArea.center());
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Tolvaran Planner ⓣ For Mobile"));
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);
    ASSERT_TRUE(m_frame->GetTabButtonWnd());
    EXPECT_EQ(m_frame->GetTabButtonWnd()->GetSelected(), 1u);
    EXPECT_EQ(m_frame->GetColorIndex(), 11);
    ASSERT_TRUE(m_frame->GetTrayIcon());
    EXPECT_EQ(m_frame->GetTrayIcon()->toolTip(), QStringLiteral("TolvaranPlanner"));
    // The view fills the client area below the tab strip.
    EXPECT_EQ(Current()->geometry(), QRect(7, 27 + 87, 900 - 14, 712 - 27 - 22 - 87));
    // The first view's reload is left to the start-up.
    EXPECT_EQ(Current()->InitialUpdateCount(), 0);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(FrameTest, StartWindowNineShowsTheAddressBookWithNoTabSelected)
{
    COstrivaneConfig().SetStartWindow(9);
    MakeFrame();
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_ADDRESS);
    ASSERT_TRUE(View(VIEW_DAY)); // the day view is always made first
    EXPECT_TRUE(shelltest::WaitFor([&] { return m_frame->GetTabButtonWnd()->GetSelected() == 9; }, 30000));
    EXPECT_EQ(m_frame->GetTabButtonWnd()->GetTab(9), nullptr);
}

TEST_F(FrameTest, SwitchViewCreatesReloadsAndFallsBack)
{
    MakeFrame();
    EXPECT_FALSE(m_frame->SwitchView(10));
    EXPECT_FALSE(m_frame->SwitchView(0));
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);

    // A later first creation reloads; a switch to the current view reloads again.
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    EXPECT_EQ(View(VIEW_WEEK)->InitialUpdateCount(), 1);
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    EXPECT_EQ(View(VIEW_WEEK)->InitialUpdateCount(), 2);
    EXPECT_TRUE(View(VIEW_WEEK)->isVisible());
    EXPECT_FALSE(View(VIEW_DAY)->isVisible());
    EXPECT_EQ(SendMessage(View(VIEW_WEEK), UM_GET_VIEW_ID), 2);

    // A creator that fails brings the previous view back.
    ShellHooks().viewCreators[VIEW_GOAL] = [](QWidget*) -> CPlannerView* { return nullptr; };
    m_frame->SwitchView(VIEW_GOAL);
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_WEEK);
    EXPECT_TRUE(View(VIEW_WEEK)->isVisible());
    EXPECT_EQ(m_frame->GetView(VIEW_GOAL), nullptr);
}

TEST_F(FrameTest, CtrlTabCyclesTheTabViews)
{
    MakeFrame();
    const struct {
        WORD from;
        WORD to;
    } cases[] = {{7, 8}, {8, 1}, {9, 1}, {12, 1}, {1, 2}};
    for (const auto& c : cases) {
        m_frame->SwitchView(c.from);
        Key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(m_frame->GetCurrentViewId(), c.to) << "from " << c.from;
    }
    EXPECT_TRUE(shelltest::WaitFor([&] { return m_frame->GetTabButtonWnd()->GetSelected() == 2; }, 30000));
}

TEST_F(FrameTest, AltDigitSwitchesAndSelectsTheTab)
{
    MakeFrame();
    Key(Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_MONTH);
    EXPECT_TRUE(shelltest::WaitFor([&] { return View(VIEW_MONTH)->MessageCount(UM_SET_MONTHVIEW_TYPE) == 1; }, 30000));
    EXPECT_EQ(m_frame->GetTabButtonWnd()->GetSelected(), 3u);
}

TEST_F(FrameTest, PendingAltOpensTheMenuOnlyWhenTheNextKeyIsTheLetter)
{
    MakeFrame();
    CMenuWnd* menu = m_frame->GetMenuWnd();
    ASSERT_TRUE(menu);
    // Alt, then another key: the pending Alt is gone.
    Key(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(m_frame->IsAltPending());
    Key(Qt::Key_X);
    EXPECT_FALSE(m_frame->IsAltPending());
    Key(Qt::Key_F);
    EXPECT_EQ(menu->GetOpenPopup(), nullptr);
    // Alt, then F: the File popup.
    Key(Qt::Key_Alt, Qt::AltModifier);
    Key(Qt::Key_F);
    EXPECT_FALSE(m_frame->IsAltPending());
    EXPECT_TRUE(shelltest::WaitFor([&] { return menu->GetOpenPopup() != nullptr; }, 30000));
    EXPECT_EQ(menu->GetCurrentId(), 10101u);
    if (QMenu* open = menu->GetOpenPopup())
        open->close();
}

// F1 opens the manual shipped beside the program; the web-site entry is
// greyed while the build gave it no address.
TEST_F(FrameTest, HelpOpensTheShippedManual)
{
    QList<QUrl> opened;
    ShellHooks().openUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    MakeFrame();
    Key(Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    const QString manual = opened.front().toLocalFile();
    EXPECT_EQ(manual, QCoreApplication::applicationDirPath() + QStringLiteral("/manual/manual.html"));
    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"ko\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("PDF")));
    EXPECT_TRUE(Messages().isEmpty());

    CMenuWnd* menu = m_frame->GetMenuWnd();
    menu->OpenPopup(10105, 4);
    QCoreApplication::processEvents();
    bool found = false;
    for (QAction* action : menu->GetPopupMenu(4)->actions()) {
        if (action->data().toUInt() == ID_WEB_SITE) {
            found = true;
            EXPECT_EQ(action->isEnabled(), !CAboutDlg::MemberSiteAddress().isEmpty());
        }
    }
    EXPECT_TRUE(found);
    if (QMenu* open = menu->GetOpenPopup())
        open->close();
    QCoreApplication::processEvents();
}

// The environment of a desktop where nothing opens an address: no program
// on the PATH (so no xdg-open, browser or desktop opener) and no BROWSER.
class CNoLauncher
{
public:
    CNoLauncher() : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
        qputenv("PATH", "");
        qunsetenv("BROWSER");
    }
    ~CNoLauncher()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
    }

private:
    QByteArray m_path;
    QByteArray m_browser;
    bool m_hadBrowser;
};

TEST_F(FrameTest, HelpWithoutALauncherShowsTheManualInItsOwnWindow)
{
    uitest::ScopedSkin skin(uitest::RealAtlas());
    CNoLauncher noLauncher;
    MakeFrame();
    m_frame->resize(900, 712);
    shelltest::ProcessLogText(); // the log's folder is there
    testsupport::LogTail tail;
    Key(Qt::Key_F1);
    CManualDlg* manual = m_frame->GetManualWindow();
    ASSERT_TRUE(manual);
    EXPECT_TRUE(manual->isVisible());
    EXPECT_EQ(manual->GetPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/manual/manual.html"));
    EXPECT_TRUE(manual->GetBrowser()->toPlainText().contains(QStringLiteral("인쇄와 PDF 파일")));
    EXPECT_TRUE(Messages().isEmpty());
    const QString log = tail.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Error   : CTrellaneFrame::OpenHelp")) && log.contains("manual.html"))
        << log.toStdString();

    // F1 again brings the same window forward.
    Key(Qt::Key_F1);
    EXPECT_EQ(m_frame->GetManualWindow(), manual);
    EXPECT_EQ(m_frame->findChildren<CManualDlg*>().size(), 1);

    if (!qEnvironmentVariableIsEmpty("TRELLANE_SHOTS")) {
        const QString dir = qEnvironmentVariable("TRELLANE_SHOTS");
        QDir().mkpath(dir);
        for (int index : {0, 11, 22}) {
            // A window made at each colour, drawn in place over the frame.
            manual->close();
            QCoreApplication::processEvents();
            SendMessage(m_frame, UM_BGCOLOR_CHANGED, WPARAM(index));
            Key(Qt::Key_F1);
            manual = m_frame->GetManualWindow();
            ASSERT_TRUE(manual);
            manual->move(m_frame->pos() + QPoint(70, 56));
            QCoreApplication::processEvents();
            QImage image = m_frame->grab().toImage();
            QPainter painter(&image);
            painter.drawPixmap(manual->pos() - m_frame->pos(), manual->grab());
            painter.end();
            image.save(QStringLiteral("%1/help-manual-window-index%2.png").arg(dir).arg(index));
        }
    }
    manual->close();
}

TEST_F(FrameTest, CommandsWhoseLibraryOrProgramIsMissingSayItAndLogAnError)
{
    // A program folder without the print library, and an updater that does
    // not start.
    MakeFrame();
    const QString folder = m_folders.Path("tmp");
    m_frame->LoadPrint(folder);
    ASSERT_TRUE(m_frame->GetPrintInterface());
    ASSERT_FALSE(m_frame->GetPrintInterface()->IsLoaded());
    const QString library = QFileInfo(folder + QStringLiteral("/libQDPrint.so")).absoluteFilePath();
    ShellHooks().startDetached = [](const QString&, const QStringList&) { return false; };
    const struct {
        const char* what;
        std::function<void()> run;
        const char* function;
        QString missing;
    } cases[] = {
        {"Ctrl+P", [this] { Key(Qt::Key_P, Qt::ControlModifier); }, "CTrellaneFrame::PrintData", library},
        {"Ctrl+Shift+P", [this] { Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); },
         "CTrellaneFrame::PrintPreview", library},
        {"menu print", [this] { SendMessage(m_frame, WM_COMMAND, ID_PRINT_DATA); }, "CTrellaneFrame::PrintData",
         library},
        {"menu preview", [this] { SendMessage(m_frame, WM_COMMAND, ID_PRINT_PREVIEW); },
         "CTrellaneFrame::PrintPreview", library},
        {"tray update", [this] { SendMessage(m_frame, WM_COMMAND, ID_TRAY_UPDATE); }, "CTrellaneFrame::ExcuteUpdate",
         QCoreApplication::applicationDirPath() + QStringLiteral("/Uplevant")},
    };
    shelltest::ProcessLogText(); // the log's folder is there
    for (const auto& c : cases) {
        testsupport::Prompt().Reset();
        testsupport::LogTail tail;
        testsupport::Prompt().QueueAnswer(IDOK, 10101);
        c.run();
        QCoreApplication::processEvents();
        EXPECT_EQ(Messages(), QList<int>{10101}) << c.what;
        const QString log = tail.Text();
        EXPECT_TRUE(log.contains(QStringLiteral("Error   : ") + QLatin1String(c.function)) && log.contains(c.missing))
            << c.what << "\n" << log.toStdString();
    }
}

TEST_F(FrameTest, ToolsPopupGraysByTheCurrentView)
{
    MakeFrame();
    CMenuWnd* menu = m_frame->GetMenuWnd();
    const auto enabled = [&](UINT id) {
        for (QAction* action : menu->GetPopupMenu(1)->actions())
            if (action->data().toUInt() == id)
                return action->isEnabled();
        ADD_FAILURE() << "no command " << id;
        return false;
    };
    const struct {
        WORD view;
        bool removeOld, removeAll, removeDone;
    } cases[] = {{1, true, true, true}, {3, true, true, false}, {6, false, false, false}, {9, false, false, false}};
    for (const auto& c : cases) {
        m_frame->SwitchView(c.view);
        menu->OpenPopup(10102, 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(enabled(ID_REMOVE_OLD_SCHEDULE), c.removeOld) << c.view;
        EXPECT_EQ(enabled(ID_REMOVE_ALL_SCHEDULE), c.removeAll) << c.view;
        EXPECT_EQ(enabled(ID_REMOVE_COMPLETE_TASK), c.removeDone) << c.view;
        if (QMenu* open = menu->GetOpenPopup())
            open->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(FrameTest, DateKeysAndWheelReachDatedViewsOnly)
{
    MakeFrame();
    CPlaceholderView* day = Current();
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    Key(Qt::Key_Home);
    QCoreApplication::processEvents();
    EXPECT_EQ(day->MessageCount(UM_STEP_DATE), 1);
    EXPECT_EQ(day->LastWParam(UM_STEP_DATE), 1u);
    EXPECT_EQ(day->LastLParam(UM_STEP_DATE), 17);
    EXPECT_EQ(day->MessageCount(UM_GO_TODAY), 1);

    // Alt + wheel forward: the previous date.
    QWheelEvent wheel(QPointF(50, 50), m_frame->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::AltModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(day, &wheel);
    QCoreApplication::processEvents();
    EXPECT_EQ(day->MessageCount(UM_STEP_DATE), 2);
    EXPECT_EQ(day->LastWParam(UM_STEP_DATE), 0u);

    // Home inside a line edit moves its caret, not the date.
    auto* edit = new QLineEdit(day);
    edit->setText("abc");
    edit->show();
    edit->setFocus();
    edit->setCursorPosition(3);
    QApplication::setActiveWindow(m_frame);
    Key(Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(day->MessageCount(UM_GO_TODAY), 1);

    // The address book takes no date keys.
    m_frame->SwitchView(VIEW_ADDRESS);
    Key(Qt::Key_PageUp);
    QCoreApplication::processEvents();
    EXPECT_EQ(View(VIEW_ADDRESS)->MessageCount(UM_STEP_DATE), 0);
}

TEST_F(FrameTest, PanesHearClicksLocksAndPasteableData)
{
    MakeFrame();
    CPlaceholderView* day = Current();
    QTest::mouseClick(day, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(day->StubSchedulePane()->ClickOutsideCount(), 1);

    SendMessage(m_frame, UM_LOCK_PANE_BUTTONS, 1);
    EXPECT_EQ(day->StubSchedulePane()->LastEnable(), 0);
    EXPECT_EQ(day->StubTaskPane()->LastEnable(), 0);
    EXPECT_EQ(day->StubTodayPlogPane()->LastEnable(), 0);

    m_frame->SwitchView(VIEW_WEEK);
    // The document's clipboard filling reaches every schedule pane.
    EXPECT_EQ(SendMessage(m_frame, UM_COPY_DATA_READY), 1);
    EXPECT_EQ(day->StubSchedulePane()->CopyDataReadyCount(), 1);
    EXPECT_EQ(View(VIEW_WEEK)->StubSchedulePane()->CopyDataReadyCount(), 1);
}

TEST_F(FrameTest, CommandsAskRemoveAndReload)
{
    MakeFrame();
    CPlaceholderView* day = Current();
    auto done = std::make_unique<CPrimaryTask>();
    done->Content = "done";
    done->Status = 0;
    done->TaskDate = COleDateTime(2025, 3, 7, 0, 0, 0);
    ASSERT_EQ(m_doc->NewData(done.get()), 0);

    // 32781: asks 10064, removes the finished tasks, reloads, tells 10063.
    testsupport::Prompt().QueueAnswer(IDOK, 10064);
    testsupport::Prompt().QueueAnswer(IDOK, 10063);
    SendMessage(m_frame, WM_COMMAND, ID_REMOVE_COMPLETE_TASK);
    QCoreApplication::processEvents();
    EXPECT_EQ(Messages(), (QList<int>{10064, 10063}));
    EXPECT_EQ(day->MessageCount(UM_RELOAD_TASK), 1);
    CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select("Select IsDelete From Primarytask");
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetValueAt(0).ToString(), "1");

    // Cancel changes nothing.
    testsupport::Prompt().QueueAnswer(IDCANCEL, 10066);
    SendMessage(m_frame, WM_COMMAND, ID_REMOVE_ALL_SCHEDULE);
    QCoreApplication::processEvents();
    EXPECT_EQ(day->MessageCount(UM_RELOAD_SCHEDULE), 0);

    // Empty slots: the import still refreshes; the Outlook import inserts nothing.
    const int updates = day->InitialUpdateCount();
    SendMessage(m_frame, WM_COMMAND, ID_IMPORT_DATA);
    EXPECT_EQ(day->InitialUpdateCount(), updates + 1);
    EXPECT_EQ(m_frame->ImportFromOutlook(), -1);
    SendMessage(m_frame, WM_COMMAND, ID_REMOVE_OLD_SCHEDULE);
    EXPECT_EQ(testsupport::Prompt().Calls().size(), 3);

    // The updater is started from the program folder.
    QString program;
    QStringList arguments;
    ShellHooks().startDetached = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_UPDATE);
    EXPECT_EQ(program, QCoreApplication::applicationDirPath() + "/Uplevant");
    EXPECT_EQ(arguments, QStringList{"MANUAL"});
}

TEST_F(FrameTest, OutlookImportStoresEachListAndReloads)
{
    struct FakeDlg : IOutlookSyncDlg {
        std::vector<std::unique_ptr<CBaseData>> keep;
        int DoModal() override { return IDOK; }
        QList<CBaseData*> GetScheduleList() override { return {}; }
        QList<CBaseData*> GetTaskList() override
        {
            auto task = std::make_unique<CPrimaryTask>();
            task->Content = "from outlook";
            task->TaskDate = COleDateTime(2025, 3, 7, 0, 0, 0);
            keep.push_back(std::move(task));
            return {keep.back().get()};
        }
        QList<CBaseData*> GetMemoList() override { return {}; }
        QList<CBaseData*> GetAddressList() override { return {}; }
    };
    QList<int> counts;
    ShellHooks().createOutlookSyncDlg = [](QWidget*) { return std::make_unique<FakeDlg>(); };
    ShellHooks().showOutlookSyncResult = [&](QWidget*, int s, int t, int m, int a) { counts = {s, t, m, a}; };
    MakeFrame();
    EXPECT_EQ(m_frame->ImportFromOutlook(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counts, (QList<int>{0, 1, 0, 0}));
    EXPECT_EQ(Current()->MessageCount(UM_RELOAD_MAINTASK), 1);
    EXPECT_EQ(Current()->MessageCount(UM_RELOAD_SCHEDULE), 0);
}

// The lists are stored as one bulk operation in which a record that cannot
// be stored is left out, uncounted, and the others are kept.
TEST_F(FrameTest, OutlookImportLeavesOutARefusedRecord)
{
    struct FakeDlg : IOutlookSyncDlg {
        std::vector<std::unique_ptr<CBaseData>> keep;
        int DoModal() override { return IDOK; }
        QList<CBaseData*> GetScheduleList() override { return {}; }
        QList<CBaseData*> GetTaskList() override
        {
            QList<CBaseData*> list;
            for (const char* text : {"first", "refused", "third"}) {
                auto task = std::make_unique<CMainTask>();
                task->Content = QString::fromLatin1(text);
                list << task.get();
                keep.push_back(std::move(task));
            }
            return list;
        }
        QList<CBaseData*> GetMemoList() override { return {}; }
        QList<CBaseData*> GetAddressList() override { return {}; }
    };
    QList<int> counts;
    ShellHooks().createOutlookSyncDlg = [](QWidget*) { return std::make_unique<FakeDlg>(); };
    ShellHooks().showOutlookSyncResult = [&](QWidget*, int s, int t, int m, int a) { counts = {s, t, m, a}; };
    MakeFrame();
    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(
        "Create Trigger refuse Before Insert On MainTask When new.Content = 'refused' "
        "Begin Select Raise(Abort, 'refused'); End"));
    testsupport::Prompt().QueueAnswer(IDOK, 10187);
    EXPECT_EQ(m_frame->ImportFromOutlook(), 0);
    EXPECT_EQ(counts, (QList<int>{0, 2, 0, 0}));
    CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select("Select count(*) From MainTask");
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetValueAt(0).ToString(), "2");
}

TEST_F(FrameTest, ClosingHidesToTheTrayAndExitEndsWithABackup)
{
    MakeFrame();
    QSignalSpy closed(m_frame.data(), &CTrellaneFrame::programClosed);
    const auto hideAndShow = [&](const std::function<void()>& how) {
        how();
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_frame->isVisible());
        EXPECT_TRUE(m_frame->GetTrayIcon());
        EXPECT_EQ(m_doc->IsDatabaseOpen(0), 0);
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_OPEN);
        EXPECT_TRUE(m_frame->isVisible());
    };
    hideAndShow([&] { m_frame->close(); });
    hideAndShow([&] { SendMessage(m_frame, WM_COMMAND, ID_HIDE_TO_TRAY); });
    hideAndShow([&] { Key(Qt::Key_F4, Qt::AltModifier); });
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(shelltest::ProcessLogText().contains("Show main window"));

    SendMessage(m_frame, WM_COMMAND, ID_APP_EXIT);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(m_frame->IsShutDown());
    EXPECT_FALSE(m_frame->GetTrayIcon());
    EXPECT_TRUE(shelltest::ProcessLogText().contains("Program Close"));
    const QString backup = m_folders.DataFolder() + "KVEBack.bvdb";
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(Shell(backup, "pragma integrity_check"), "ok");
    EXPECT_EQ(Shell(backup, "select count(*) from UserInfo"), Shell(m_dataPath, "select count(*) from UserInfo"));
}

// A tray that comes after the planner (a login that starts the panel later):
// the icon is added at the next alarm check, and the close button hides the
// window only while a tray is there to bring it back.
TEST_F(FrameTest, ATrayThatComesLateGetsTheIconAndCloseHidesOnlyWithATray)
{
    auto tray = std::make_shared<bool>(false);
    ShellHooks().trayAvailable = [tray] { return *tray; };
    MakeFrame();
    EXPECT_FALSE(m_frame->GetTrayIcon());
    ASSERT_TRUE(m_frame->GetTrayMenu());
    m_frame->close();
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_frame->isMinimized());
    m_frame->showNormal();

    *tray = true;
    m_clock->Advance(21000);
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_frame->GetTrayIcon());
    EXPECT_TRUE(m_frame->GetTrayIcon()->isVisible());
    m_frame->close();
    EXPECT_FALSE(m_frame->isVisible());
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_OPEN);
    EXPECT_TRUE(m_frame->isVisible());

    // The panel quits, its tray with it: the close minimises again.
    *tray = false;
    m_frame->close();
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_frame->isMinimized());
}

// A backup that cannot be written, or whose source is damaged, leaves the
// previous copy byte for byte and no temporary file. Damage the close cannot
// mend is told to the user once: the closes after it, which keep the backup
// as it was, say nothing more.
TEST_F(FrameTest, FailedBackupKeepsThePreviousCopy)
{
    const struct {
        const char* name;
        std::function<void(CTrellaneDoc&, const QString&)> spoil;
        const char* logged;
        int told;
    } cases[] = {
        {"damaged page",
         [](CTrellaneDoc& doc, const QString& path) {
             doc.CloseDatabase();
             ASSERT_GT(testsupport::OverwriteRootPage(path, "Schedule"), 0);
         },
         "damaged data file not copied [", IDS_19048},
        // Another program's UNIQUE index, and a row written behind its back
        // that it forbids: the open's quick check passes it, and a rebuild of
        // the index fails.
        {"a UNIQUE index a rebuild cannot mend",
         [](CTrellaneDoc& doc, const QString& path) {
             doc.CloseDatabase();
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                       SQLITE_OK);
             const int rc = sqlite3_exec(db,
                                         "insert into MainTask(Content) values ('twice'); "
                                         "create unique index IX_Other_Content on MainTask(Content)",
                                         nullptr, nullptr, nullptr);
             sqlite3_close(db);
             ASSERT_EQ(rc, SQLITE_OK);
             ASSERT_TRUE(testsupport::MakeIndexDisagree(path, "IX_Other_Content",
                                                        "insert into MainTask(Content) values ('twice')"));
             ASSERT_EQ(Shell(path, "pragma quick_check"), "ok");
         },
         "Index not rebuilt [IX_Other_Content]", IDS_19048},
        {"damage met by a statement",
         [](CTrellaneDoc& doc, const QString& path) {
             doc.CloseDatabase();
             ASSERT_GT(testsupport::OverwriteRootPage(path, "Schedule"), 0);
             EXPECT_EQ(doc.GetGeneralDatabase().Select("Select * From Schedule"), nullptr);
             doc.CloseDatabase();
             // Written back sound: only what the session saw says it was not.
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_FALSE(CopyTemplate("KVEData.vdb", QFileInfo(path).absolutePath()).isEmpty());
         },
         "damaged data file not copied [", 0},
        // The close's wait promised a backup: the user is told it was not made.
        {"no data file",
         [](CTrellaneDoc&, const QString& path) { ASSERT_TRUE(QFile::remove(path)); },
         "backup db [", IDS_19098},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        delete m_frame.data();
        m_doc.reset();
        const QString folder = m_folders.DataFolder();
        m_dataPath = CopyTemplate("KVEData.vdb", folder);
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, folder + "KVEFile.vdb");
        MakeFrame();
        const QString backup = folder + "KVEBack.bvdb";
        QFile old(backup);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("previous");
        old.close();
        c.spoil(*m_doc, m_dataPath);
        if (c.told)
            testsupport::Prompt().QueueAnswer(IDOK, c.told);
        // The damage a rebuild cannot mend stays: a second run and close.
        const bool closeAgain = c.told && Shell(m_dataPath, "pragma quick_check") == "ok";
        for (const bool again : {false, true}) {
            if (again && !closeAgain)
                break;
            SCOPED_TRACE(again ? "the next close" : "the first close");
            if (again) {
                delete m_frame.data();
                m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, folder + "KVEFile.vdb");
                MakeFrame();
            }
            const qsizetype logBefore = shelltest::ProcessLogText().size();
            SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
            const QString log = shelltest::ProcessLogText().mid(logBefore);
            EXPECT_EQ(log.count(QString::fromLatin1(c.logged)), 1) << log.toStdString();
            // The calls of both closes: told once in all.
            EXPECT_EQ(Messages(), c.told ? QList<int>{c.told} : QList<int>{});
            QFile check(backup);
            ASSERT_TRUE(check.open(QIODevice::ReadOnly));
            EXPECT_EQ(check.readAll(), QByteArray("previous"));
            EXPECT_TRUE(QDir(folder).entryList({"*.tmp", "*-journal"}, QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

// A session that began by restoring the backup keeps that backup as it is.
TEST_F(FrameTest, ASessionRestoredFromTheBackupKeepsIt)
{
    m_doc.reset();
    const QString folder = m_folders.DataFolder();
    const QString backup = folder + "KVEBack.bvdb";
    ASSERT_TRUE(QFile::rename(CopyTemplate("KVEData.vdb", folder), backup));
    const QByteArray before = [&] {
        QFile f(backup);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    m_dataPath = CopyTemplate("KVEData.vdb", folder);
    ASSERT_GT(testsupport::OverwriteRootPage(m_dataPath, "UserInfo"), 0);
    m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, folder + "KVEFile.vdb");
    ASSERT_TRUE(m_doc->IsRestoredFromBackup());
    MakeFrame();
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
    QFile after(backup);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(Shell(backup, "pragma integrity_check"), "ok");
}

namespace {

struct FileOwner {
    quint64 inode;
    unsigned uid, gid, mode;
    bool operator==(const FileOwner&) const = default;
};

FileOwner OwnerOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0, 0, 0};
    return {quint64(st.st_ino), st.st_uid, st.st_gid, st.st_mode & 07777u};
}

} // namespace

// Data files shared with a group (0660, another owner) in a folder of that
// group: the close compacts both and replaces the backup, and every one
// keeps its owner, group and mode (the data files their inode too).
TEST_F(FrameTest, ACloseKeepsTheOwnerAndModeOfSharedDataFiles)
{
    m_doc.reset();
    const QString folder = m_folders.DataFolder();
    const QString file = folder + "KVEFile.vdb";
    const QString backup = folder + "KVEBack.bvdb";
    AddFreePages(m_dataPath, "shared");
    AddFreePages(file);
    ASSERT_TRUE(QFile::copy(m_dataPath, backup));
    const bool root = ::geteuid() == 0;
    // A folder the files' group shares: what the planner makes there is
    // that group's too.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid_t(-1), 4322), 0);
    }
    QHash<QString, FileOwner> before;
    for (const QString& path : {m_dataPath, file, backup}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
        }
        before.insert(path, OwnerOf(path));
    }
    const qint64 size = QFileInfo(m_dataPath).size();
    m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, file);
    MakeFrame();
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
    delete m_frame.data();
    m_doc.reset();

    EXPECT_LT(QFileInfo(m_dataPath).size(), size); // compacted
    EXPECT_EQ(OwnerOf(m_dataPath), before.value(m_dataPath));
    EXPECT_EQ(OwnerOf(file), before.value(file));
    const FileOwner was = before.value(backup), now = OwnerOf(backup);
    EXPECT_EQ(std::tie(now.uid, now.gid, now.mode), std::tie(was.uid, was.gid, was.mode));
    EXPECT_EQ(Shell(backup, "select Content from MainTask"), "shared");
}

// A general-data file that is a link to a file in a synced folder: two runs,
// each closing with compaction and backup; the link stays and the file it
// leads to holds the edits of both.
TEST_F(FrameTest, ALinkedDataFileStaysALinkOverTwoRuns)
{
    m_doc.reset();
    const QString synced = m_folders.Path("home") + "/synced";
    ASSERT_TRUE(QDir().mkpath(synced));
    const QString real = synced + "/KVEData.vdb";
    ASSERT_TRUE(QFile::rename(m_dataPath, real));
    ASSERT_TRUE(QFile::link(real, m_dataPath));
    for (const char* run : {"first run", "second run"}) {
        SCOPED_TRACE(run);
        AddFreePages(m_dataPath, run);
        const qint64 size = QFileInfo(real).size();
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, m_folders.DataFolder() + "KVEFile.vdb");
        MakeFrame();
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
        delete m_frame.data();
        m_doc.reset();
        EXPECT_LT(QFileInfo(real).size(), size); // compacted
        EXPECT_EQ(QFileInfo(m_dataPath).symLinkTarget(), real);
    }
    EXPECT_EQ(Shell(real, "select group_concat(Content) from (select Content from MainTask order by Content)"),
              "first run,second run");
    EXPECT_EQ(Shell(m_folders.DataFolder() + "KVEBack.bvdb", "select count(*) from MainTask"), "2");
    EXPECT_EQ(Shell(real, "pragma integrity_check"), "ok");
}

// A run that began without a record (a blank file in place of the data)
// never takes the place of a backup that holds records: that one is kept
// under a dated name, even when the run added records of its own. So is
// the backup of a file whose index disagreed with its table (a row lost
// behind the index's back, which the open's quick check passes): the index
// is rebuilt before the copy, and the row lost is still in the kept backup.
TEST_F(FrameTest, ARunThatBeganBlankKeepsABackupWithRecords)
{
    const struct {
        const char* name;
        bool beganBlank;
        bool rowLostBehindTheIndex;
    } cases[] = {
        {"began blank", true, false},
        {"began with records", false, false},
        {"an index disagrees with its table", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete m_frame.data();
        m_doc.reset();
        const QString folder = m_folders.DataFolder();
        for (const QString& name : QDir(folder).entryList({"*.bvdb"}, QDir::Files))
            QFile::remove(folder + name);
        const QString backup = folder + "KVEBack.bvdb";
        m_dataPath = CopyTemplate("KVEData.vdb", folder);
        AddFreePages(m_dataPath, "kept");
        ASSERT_TRUE(QFile::copy(m_dataPath, backup));
        if (c.beganBlank)
            m_dataPath = CopyTemplate("KVEData.vdb", folder);
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, folder + "KVEFile.vdb");
        MakeFrame();
        CMainTask task;
        task.Content = "new";
        ASSERT_EQ(m_doc->NewData(&task), 0);
        if (c.rowLostBehindTheIndex) {
            m_doc->CloseDatabase();
            ASSERT_TRUE(testsupport::MakeIndexDisagree(m_dataPath, "IX_MainTask_GUIDKey",
                                                       "delete from MainTask where Content = 'kept'"));
            ASSERT_EQ(Shell(m_dataPath, "pragma quick_check"), "ok");
            ASSERT_NE(Shell(m_dataPath, "pragma integrity_check"), "ok");
        }
        testsupport::Prompt().Reset();
        if (c.rowLostBehindTheIndex)
            testsupport::Prompt().QueueAnswer(IDOK, IDS_19049);
        const qsizetype logBefore = shelltest::ProcessLogText().size();
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
        const QString log = shelltest::ProcessLogText().mid(logBefore);
        const bool keep = c.beganBlank || c.rowLostBehindTheIndex;
        // 7 March, 9:00.
        const QString dated = folder + "3790KVEBack.bvdb";
        EXPECT_EQ(QFileInfo::exists(dated), keep);
        // The user is told where the rows the mended file lost may be.
        EXPECT_EQ(Messages(), c.rowLostBehindTheIndex ? QList<int>{IDS_19049} : QList<int>{});
        if (c.rowLostBehindTheIndex) {
            EXPECT_EQ(testsupport::Prompt().Calls().value(0).text.toStdString(), dated.toStdString());
        }
        if (keep) {
            EXPECT_EQ(Shell(dated, "select Content from MainTask"), "kept");
        }
        EXPECT_EQ(Shell(backup, "select count(*) from MainTask"), keep ? "1" : "2");
        EXPECT_EQ(log.contains("Index rebuilt, it disagreed with its table [IX_MainTask_GUIDKey]"),
                  c.rowLostBehindTheIndex)
            << log.toStdString();
        EXPECT_EQ(Shell(m_dataPath, "pragma integrity_check"), "ok");
        EXPECT_EQ(Shell(backup, "pragma integrity_check"), "ok");
    }
}

namespace {

// Every entry of a folder with its bytes.
QMap<QString, QByteArray> FolderBytes(const QString& folder)
{
    QMap<QString, QByteArray> bytes;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(folder + name);
        bytes.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
    }
    return bytes;
}

} // namespace

// The data folder renamed aside while the planner runs, and a new one made
// at its path with copies of the data files (where another planner may
// start): the close neither backs up nor compacts what the path names now,
// and tells the user where this run's data went.
TEST_F(FrameTest, ADataFolderMovedAwayWhileRunningIsLeftAloneAtTheClose)
{
    const struct {
        const char* name;
        bool copiesMade;
    } cases[] = {
        {"a new folder with copies at its path", true},
        {"nothing at its path", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A data folder of its own: the test process's log stays apart.
        const QString folder = m_folders.Path("home") + QStringLiteral("/planner/");
        const QString aside = QDir::cleanPath(folder) + QStringLiteral(".aside/");
        const QString file = FreshDataFolder(folder);
        // Enough free pages that a close would compact both files.
        AddFreePages(m_dataPath, "before the move");
        AddFreePages(file);
        m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, file);
        CDataFolderLock& claim = CDataFolderLock::Process();
        struct Release {
            CDataFolderLock& claim;
            ~Release() { claim.Release(); }
        } release{claim};
        ASSERT_EQ(claim.Hold({folder}, {m_dataPath, file}), CDataFolderLock::Held);
        MakeFrame();

        CMainTask task;
        task.Content = "this run";
        ASSERT_EQ(m_doc->NewData(&task), 0);
        ASSERT_TRUE(QDir().rename(folder, aside));
        if (c.copiesMade) {
            ASSERT_TRUE(QDir().mkpath(folder));
            for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
                ASSERT_TRUE(QFile::copy(aside + name, folder + name));
        }
        const QMap<QString, QByteArray> before = FolderBytes(folder);

        const qsizetype logBefore = shelltest::ProcessLogText().size();
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19070);
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
        delete m_frame.data();
        m_doc.reset();
        const QString log = shelltest::ProcessLogText().mid(logBefore);

        EXPECT_EQ(Messages(), QList<int>{IDS_19070});
        EXPECT_EQ(testsupport::Prompt().Calls().value(0).text, aside + "KVEData.vdb");
        EXPECT_EQ(QFileInfo::exists(folder), c.copiesMade);
        EXPECT_TRUE(FolderBytes(folder) == before) << FolderBytes(folder).keys().join(", ").toStdString();
        EXPECT_EQ(log.count("Backup skipped, not the data this planner holds [" + m_dataPath), 1) << log.toStdString();
        EXPECT_EQ(log.count("Compaction skipped, not the file this planner holds ["), c.copiesMade ? 2 : 0)
            << log.toStdString();
        // The moved files hold the run and are left as they are.
        EXPECT_EQ(Shell(aside + "KVEData.vdb",
                        "select group_concat(Content) from (select Content from MainTask order by Content)"),
                  "before the move,this run");
        EXPECT_FALSE(QFileInfo::exists(aside + "KVEBack.bvdb"));
    }
}

namespace {

// Every entry of a folder and below it, the folder itself too, with its
// inode, size and change times: what any write into it, even of a file made
// and removed again, changes.
QStringList FolderListing(const QString& folder)
{
    QStringList listing;
    const auto entry = [&](const QString& path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        listing << QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
                       .arg(QDir(folder).relativeFilePath(path))
                       .arg(st.st_ino)
                       .arg(st.st_size)
                       .arg(st.st_mtim.tv_sec)
                       .arg(st.st_mtim.tv_nsec)
                       .arg(st.st_ctim.tv_sec)
                       .arg(st.st_ctim.tv_nsec);
    };
    entry(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entry(it.next());
    listing.sort();
    return listing;
}

// A new attachment of the file at source, to a record "P".
CPlogFile NewAttachment(const QString& source)
{
    CPlogFile attachment;
    attachment.PlogGUID = QStringLiteral("P");
    attachment.FileName = QFileInfo(source).fileName();
    attachment.FilePath = source;
    attachment.State = CPlogFile::StateNew;
    return attachment;
}

} // namespace

// A planner of another computer took the claim over while this one was away
// (past the lapse time) and has begun a write (its journal there, nothing in
// it yet): this planner writes nothing more into the data folder (no
// record, no setting, no attachment, no export, no restore, no log line
// into what is the other planner's log now) and shows no failure of its own
// (the claim's message tells the user); its close removes no journal,
// copies nothing over the last good backup and compacts nothing.
TEST_F(FrameTest, AClaimTakenOverWhileAwayLeavesTheDataAloneAtTheClose)
{
    // An archive of other data to restore.
    const QString archive = m_folders.Path("home") + "/restore.mbk";
    {
        const QString other = m_folders.Path("home") + "/other/";
        ASSERT_TRUE(QDir().mkpath(other));
        m_doc.reset();
        CTrellaneDoc source(CopyTemplate("KVEData.vdb", other), CopyTemplate("KVEFile.vdb", other));
        CMainTask restored;
        restored.Content = "from the archive";
        ASSERT_EQ(source.NewData(&restored), 0);
        ASSERT_EQ(CMergeDB(source).Export(kAllCategories, archive, 0, 0), CMergeDB::ResultDone);
    }
    // The process's data folder: its settings file and log are there.
    const QString folder = m_folders.DataFolder();
    const QString file = FreshDataFolder(folder);
    // Enough free pages that a close would compact both files.
    AddFreePages(m_dataPath, "before the takeover");
    AddFreePages(file);
    m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, file);
    CDataFolderLock& claim = CDataFolderLock::Process();
    const auto release = qScopeGuard([&claim] { claim.Release(); });
    ASSERT_EQ(claim.Hold({folder}, {m_dataPath, file}), CDataFolderLock::Held);
    MakeFrame();
    CMainTask task;
    task.Content = "this run";
    ASSERT_EQ(m_doc->NewData(&task), 0);
    // Attachments are copied into the folder's attachment folder.
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
    ASSERT_TRUE(QFile::copy(m_dataPath, folder + "KVEBack.bvdb"));
    const QString attached = m_folders.Path("tmp") + QStringLiteral("/attached.txt");
    {
        QFile source(attached);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly) && source.write("attached") == 8);
    }

    ASSERT_TRUE(QFile::remove(folder + claimrecord::kName));
    ASSERT_TRUE(testsupport::PutClaimRecord(folder, claimrecord::Text(testsupport::Elsewhere())));
    QFile journal(m_dataPath + "-journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly) && journal.write(QByteArray(512, '\0')) == 512);
    journal.close();
    const QMap<QString, QByteArray> before = FolderBytes(folder);
    task.Content = "after the takeover";
    EXPECT_NE(m_doc->NewData(&task), 0);
    ASSERT_TRUE(claim.Lost());
    const QStringList listed = FolderListing(folder);

    // What the user may still do before the claim's message ends the run.
    EXPECT_FALSE(COstrivaneConfig().SetStartWindow(5));
    CPlogFile attachment = NewAttachment(attached);
    EXPECT_EQ(m_doc->SetFileData(&attachment), 0);
    EXPECT_NE(CMergeDB(*m_doc).Export(kAllCategories, folder + "exported.mbk", 0, 0), CMergeDB::ResultDone);
    EXPECT_NE(CMergeDB(*m_doc).ImportBackup(kAllCategories, archive), CMergeDB::ResultDone);
    CLogWriter().Log("FrameTest", __LINE__, 1, "A line after the takeover");
    QCoreApplication::processEvents();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().size();
    EXPECT_EQ(FolderListing(folder).join(u'\n').toStdString(), listed.join(u'\n').toStdString());

    const qsizetype logBefore = shelltest::ProcessLogText().size();
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
    delete m_frame.data();
    m_doc.reset();
    const QString log = shelltest::ProcessLogText().mid(logBefore);
    EXPECT_TRUE(FolderBytes(folder) == before) << FolderBytes(folder).keys().join(", ").toStdString();
    EXPECT_FALSE(log.contains("Left by a killed process")) << log.toStdString();
    EXPECT_EQ(Shell(m_dataPath, "pragma integrity_check"), "ok");
    EXPECT_EQ(Shell(folder + "KVEBack.bvdb",
                    "select group_concat(Content) from (select Content from MainTask order by Content)"),
              "before the takeover,this run");
}

namespace {

// A file layer put over the process's own that runs a step as a database
// file whose name holds a given part is opened to be read only (a copy
// written whole, opened for its check), or once such a file written is
// closed (a copy made whole): before whatever comes next.
namespace atcheck {

sqlite3_vfs* g_below = nullptr;
sqlite3_vfs g_vfs;
QByteArray g_part;
std::function<void()> g_step;
bool g_atClose = false;
const sqlite3_io_methods* g_belowMethods = nullptr;
sqlite3_io_methods g_methods;

int Close(sqlite3_file* file)
{
    const int rc = g_belowMethods->xClose(file);
    if (g_step)
        std::exchange(g_step, nullptr)();
    return rc;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const bool named = g_step && (flags & SQLITE_OPEN_MAIN_DB) && name && QByteArray(name).contains(g_part);
    if (named && !g_atClose && (flags & SQLITE_OPEN_READONLY))
        std::exchange(g_step, nullptr)();
    const int rc = g_below->xOpen(g_below, name, file, flags, outFlags);
    if (named && g_atClose && file->pMethods) {
        g_belowMethods = file->pMethods;
        g_methods = *file->pMethods;
        g_methods.xClose = Close;
        file->pMethods = &g_methods;
    }
    return rc;
}

// Installed until the object goes.
struct Layer {
    enum When { AtReadOnlyOpen, AtClose };
    Layer(const QByteArray& part, std::function<void()> step, When when = AtReadOnlyOpen)
    {
        g_atClose = when == AtClose;
        g_below = sqlite3_vfs_find(nullptr);
        g_vfs = *g_below;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "atcheck";
        g_vfs.xOpen = Open;
        g_part = part;
        g_step = std::move(step);
        sqlite3_vfs_register(&g_vfs, 1);
    }
    ~Layer()
    {
        g_step = nullptr;
        sqlite3_vfs_unregister(&g_vfs);
        sqlite3_vfs_register(g_below, 1);
    }
};

} // namespace atcheck

} // namespace

// Another planner takes the data over at the last step of a write of many:
// the close's backup between its copy's last page and its rename over the
// last backup (at the copy's check), an export into the data folder between
// its archive's last byte and its rename over the file there, the data
// file's move to another folder before its source goes, a Windows file's
// SQLite copy made whole before it takes the file's place (the restore's,
// and the start's conversion), the recovery from the backup between the
// backup's checked copy and its rename over the damaged file. The other
// planner's files stay as they are, the step is refused (the user is told
// of the claim's loss, and nothing of this planner goes into that folder's
// log any more) and the copy is removed.
TEST_F(FrameTest, AClaimLostBeforeACopysRenameLeavesTheOtherPlannersFileAlone)
{
    enum Copy { TheBackup, AnExport, TheMove, TheRestoresPlacement, TheConversion, TheRecovery };
    const struct {
        const char* name;
        Copy copy;
    } rows[] = {
        {"the close's backup", TheBackup},
        {"an export into the data folder", AnExport},
        {"the data file's move to another file system", TheMove},
        {"a Windows file's copy put in its place, as a restore does", TheRestoresPlacement},
        {"the start's conversion of a Windows file", TheConversion},
        {"the recovery from the backup", TheRecovery},
    };
    for (const auto& row : rows) {
        const Copy copy = row.copy;
        SCOPED_TRACE(row.name);
        const QString folder = m_folders.DataFolder();
        const auto release = qScopeGuard([] { CDataFolderLock::Process().Release(); });
        HoldFreshDataFolder(folder);
        CMainTask task;
        task.Content = "this run";
        ASSERT_EQ(m_doc->NewData(&task), 0);
        const QString target = folder
                               + (copy == TheBackup ? "KVEBack.bvdb"
                                  : copy == AnExport ? "exported.mbk"
                                  : copy == TheRestoresPlacement ? "restored.vdb"
                                                                 : "KVEData.vdb");
        QByteArray others = "the other planner's";
        if (copy == TheRestoresPlacement || copy == TheConversion) {
            QFile jet(QStringLiteral(TRELLANE_JET_SAMPLES "/windows/v2000/KVEData.vdb"));
            ASSERT_TRUE(jet.open(QIODevice::ReadOnly));
            others = jet.readAll();
        }
        if (copy != TheMove) {
            // Written over the file in place: the document's connection
            // keeps its descriptor, its locks and the claim on the file.
            if (copy == TheConversion || copy == TheRecovery)
                m_doc.reset();
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(others) == others.size());
        }
        if (copy == TheMove) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            others = file.readAll();
        }
        if (copy == TheRecovery) {
            ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/KVEData.vdb", folder + "KVEBack.bvdb"));
        }
        const auto takenOver = [&folder] {
            QFile::remove(folder + claimrecord::kName);
            testsupport::PutClaimRecord(folder, claimrecord::Text(testsupport::Elsewhere()));
        };
        const QString elsewhere = m_folders.Path("tmp") + "/moved/";
        if (copy == TheMove) {
            ASSERT_TRUE(QDir().mkpath(elsewhere));
            takenOver();
            EXPECT_FALSE(COstrivaneConfigDBLocation::CopyAcrossFileSystems(target, elsewhere + "KVEData.vdb"));
            EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList());
        } else if (copy == TheRestoresPlacement) {
            const atcheck::Layer layer("windows.db.", takenOver, atcheck::Layer::AtClose);
            QString reason;
            EXPECT_FALSE(ReplaceWithSqliteCopy(target, reason));
        } else if (copy == TheConversion) {
            const atcheck::Layer layer("KVEData.vdb.", takenOver, atcheck::Layer::AtClose);
            QString reason;
            EXPECT_EQ(ConvertWindowsDataFiles(target, QString(), reason), JetConversion::Failed);
        } else if (copy == TheRecovery) {
            const atcheck::Layer layer("KVEData.vdb.", takenOver);
            CTrellaneDoc doc(target, folder + "KVEFile.vdb");
            doc.InItDB(TRUE);
        } else if (copy == TheBackup) {
            const atcheck::Layer layer("KVEBack", takenOver);
            const DataFileBackup done =
                BackUpDataFile(m_dataPath, target, false, m_doc->Now(), "FrameTest::ClaimLostBeforeRename");
            EXPECT_FALSE(done.written);
        } else {
            CMergeDB merge(*m_doc);
            bool put = false;
            merge.SetProgress([&](qint64 done, qint64 total) {
                if (!put && total > 0 && done >= total) {
                    put = true;
                    takenOver();
                }
            });
            EXPECT_NE(merge.Export(kAllCategories, target, 0, 0), CMergeDB::ResultDone);
            EXPECT_TRUE(put);
        }
        EXPECT_TRUE(CDataFolderLock::Process().Lost());
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == others);
        // Nothing of the copy is left beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QFileInfo(target).fileName()),
                  QStringList{QFileInfo(target).fileName()});
        m_doc.reset();
    }
}

namespace {

// True when this process has the file at path open (any descriptor on its
// inode): a connection of the document, say.
bool OpenInThisProcess(const QString& path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        struct stat open {};
        if (::stat(QFile::encodeName(fd.filePath()).constData(), &open) == 0 && open.st_dev == file.st_dev
            && open.st_ino == file.st_ino)
            return true;
    }
    return false;
}

} // namespace

// Hiding or minimising closes the data files; the data folder is renamed
// aside meanwhile and copies of its files made at its path, where a second
// planner may start (rightly let in: the first holds the folder it renamed).
// The first planner's next write goes into the file it holds, where that is
// now, never into the copy, and it keeps no connection on the copy for the
// second to come in beside. Where the moved folder is gone, the claim is
// lost as its removal and the write refused: the claim's own message tells
// (the folder gone), nothing says the file was replaced, also for a window
// left shown (its connections open on the moved file).
TEST_F(FrameTest, AfterAMoveWhileHiddenTheDataOpensOnlyWhereThePlannerHoldsIt)
{
    enum Hide { ToTheTray, Minimised, StaysShown };
    enum Second { NoSecond, BeforeTheWrite, AfterTheWrite, HeldFilesRemoved };
    const struct {
        const char* name;
        Hide hide;
        Second second;
    } cases[] = {
        {"hidden to the tray, no second planner", ToTheTray, NoSecond},
        {"minimised, no second planner", Minimised, NoSecond},
        {"minimised, a second planner before the write", Minimised, BeforeTheWrite},
        {"hidden to the tray, a second planner after the write", ToTheTray, AfterTheWrite},
        {"hidden to the tray, the moved folder removed", ToTheTray, HeldFilesRemoved},
        {"shown, the moved folder removed", StaysShown, HeldFilesRemoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_folders.DataFolder();
        const QString aside = QDir::cleanPath(folder) + QStringLiteral(".aside/");
        const auto release = qScopeGuard([] { CDataFolderLock::Process().Release(); });
        HoldFreshDataFolder(folder);
        MakeFrame();
        CMainTask before;
        before.Content = "before the move";
        ASSERT_EQ(m_doc->NewData(&before), 0);

        if (c.hide == ToTheTray)
            m_frame->close();
        else if (c.hide == Minimised)
            m_frame->showMinimized();
        QCoreApplication::processEvents();
        ASSERT_EQ(m_doc->IsDatabaseOpen(0) == 0, c.hide != StaysShown);
        MoveAsideWithCopies(folder, aside, {"KVEData.vdb", "KVEFile.vdb"});
        if (c.second == HeldFilesRemoved) {
            ASSERT_TRUE(QDir(aside).removeRecursively());
        }

        QProcess second;
        const auto stopSecond = qScopeGuard([&second] {
            if (second.state() != QProcess::NotRunning) {
                second.kill();
                second.waitForFinished(60000);
            }
        });
        if (c.second == BeforeTheWrite)
            StartSecondPlanner(second);
        const QMap<QString, QByteArray> copies = FolderBytes(folder);

        CMainTask entry;
        entry.Content = "this run";
        EXPECT_EQ(m_doc->NewData(&entry) == 0, c.second != HeldFilesRemoved);
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
            EXPECT_FALSE(OpenInThisProcess(folder + name)) << name;
        if (c.second == AfterTheWrite) {
            StartSecondPlanner(second);
            for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
                EXPECT_FALSE(OpenInThisProcess(folder + name)) << name;
        }
        if (c.second == NoSecond || c.second == HeldFilesRemoved) {
            EXPECT_TRUE(FolderBytes(folder) == copies) << FolderBytes(folder).keys().join(", ").toStdString();
        }
        EXPECT_EQ(Shell(folder + "KVEData.vdb", "select count(*) from MainTask where Content = 'this run'"), "0");
        if (c.second == HeldFilesRemoved) {
            EXPECT_TRUE(CDataFolderLock::Process().Lost());
            EXPECT_EQ(CDataFolderLock::Process().GoneFolder(), QDir::cleanPath(folder));
            // The reads that find no file say nothing either.
            CRecordPtrList tasks;
            EXPECT_EQ(m_doc->GetData(DT_MAINTASK, tasks), -1);
            EXPECT_EQ(Messages(), QList<int>());
        } else {
            EXPECT_TRUE(Messages().isEmpty());
            EXPECT_EQ(Shell(aside + "KVEData.vdb",
                            "select group_concat(Content) from (select Content from MainTask order by Content)"),
                      "before the move,this run");
        }

        testsupport::Prompt().Reset();
        if (c.second != HeldFilesRemoved)
            testsupport::Prompt().QueueAnswer(IDOK, IDS_19070);
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
        delete m_frame.data();
        m_doc.reset();
        EXPECT_EQ(Messages(), c.second == HeldFilesRemoved ? QList<int>() : QList<int>{IDS_19070});
        EXPECT_EQ(Shell(folder + "KVEData.vdb", "select count(*) from MainTask where Content = 'this run'"), "0");
        if (c.second == BeforeTheWrite || c.second == AfterTheWrite) {
            second.terminate();
            EXPECT_TRUE(second.waitForFinished(60000));
            EXPECT_EQ(second.exitCode(), 0);
        }
    }
}

// The data folder renamed aside while the planner runs, nothing left at its
// path: whatever the user then does that writes (print, change settings,
// attach a file, the log), the planner writes where the folder it holds is
// now and makes nothing at the path. A folder made there would take the
// held one inside it when the user moves it back.
TEST_F(FrameTest, NothingIsMadeAtTheDataPathWhileTheHeldFolderIsAway)
{
    // Whatever modal dialog an action opens is answered: the print
    // library's choice of what to print is cancelled, the settings kept.
    const auto answerDialogs = [](int key) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [key] {
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key(key));
        });
        timer->start(50);
        return timer;
    };
    const QString folder = m_folders.DataFolder();
    const QString aside = QDir::cleanPath(folder) + QStringLiteral(".aside/");
    // The data folder's log where the folder is now, and this process's
    // own where an earlier case put it elsewhere.
    const auto logBytes = [&](const QString& path) {
        QFile log(path);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    const bool processLogElsewhere = QFileInfo(theLog.GetPath()).absolutePath() != QDir::cleanPath(folder);
    const auto processLog = [&] { return processLogElsewhere ? shelltest::ProcessLogText() : QString(); };
    const struct {
        const char* name;
        std::function<void()> run;
        const char* logged;
    } cases[] = {
        {"인쇄",
         [&] {
             // The print library beside the program, with its own copy of
             // the platform layer.
             ASSERT_TRUE(m_frame->GetPrintInterface() && m_frame->GetPrintInterface()->CanPrint());
             std::unique_ptr<QTimer> answer(answerDialogs(Qt::Key_Escape));
             SendMessage(m_frame, WM_COMMAND, ID_PRINT_DATA);
         },
         "Data file moved while the planner ran"},
        {"설정 changed",
         [&] {
             std::unique_ptr<QTimer> answer(answerDialogs(Qt::Key_Return));
             SendMessage(m_frame, WM_COMMAND, ID_CONFIGURE);
         },
         nullptr},
        {"a file attached",
         [&] {
             ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
             const QString source = m_folders.Path("tmp") + QStringLiteral("/attached.txt");
             QFile file(source);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("attached") == 8);
             file.close();
             CPlogFile attachment = NewAttachment(source);
             EXPECT_EQ(m_doc->SetFileData(&attachment), 1);
             EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("KVEData/attached.txt")));
         },
         nullptr},
        {"a log line",
         [] {
             // A writer of the data folder's log, as the planner's own is.
             CLogWriter log;
             log.Log("FrameTest", __LINE__, 1, "A line while the folder is away");
         },
         "A line while the folder is away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto release = qScopeGuard([] { CDataFolderLock::Process().Release(); });
        HoldFreshDataFolder(folder);
        MakeFrame();
        ASSERT_TRUE(QDir().rename(folder, aside));

        const qsizetype logBefore = logBytes(aside + "TolvaranPlannerForMobile.log").size();
        const qsizetype processLogBefore = processLog().size();
        c.run();
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFileInfo::exists(folder));
        // What it wrote is where the folder is now.
        const QString log = QString::fromUtf8(logBytes(aside + "TolvaranPlannerForMobile.log").mid(logBefore))
                            + processLog().mid(processLogBefore);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.toStdString();
        }

        testsupport::Prompt().Reset();
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19070);
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
        delete m_frame.data();
        m_doc.reset();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(Messages(), QList<int>{IDS_19070});
    }
}

namespace {

// A schedule of content on 7 March.
CSchedule ScheduleOf(const QString& content)
{
    CSchedule s;
    s.Content = content;
    s.SetCreateTime(COleDateTime(2025, 3, 1, 8, 0, 0));
    s.SetModifyTime(COleDateTime(2025, 3, 1, 8, 0, 0));
    s.StartTime = COleDateTime(2025, 3, 7, 9, 0, 0);
    s.EndTime = COleDateTime(2025, 3, 7, 10, 0, 0);
    return s;
}

// What the exchange code writes or reads of a data file that tells whose
// it is: the schedules and tasks, by content.
std::string RecordsIn(const QString& path)
{
    return Shell(path, "select group_concat(Content, '|') from (select Content from Schedule union all "
                       "select Content from MainTask order by 1)")
        .toStdString();
}

} // namespace

// The data folder renamed aside while the planner runs, shown or hidden,
// copies of its files made at its path (one record more in the copy) and a
// second planner started on them. Whatever this planner does then reaches
// the data it holds and never the copy: a record written, a restore, an
// export and a mobile exchange file made from the held data, a setting
// stored in the held folder's KVE.ini.
TEST_F(FrameTest, AfterAMoveEveryWayToTheDataGoesToWhatThePlannerHolds)
{
    // An archive of another planner's data to restore.
    const QString archive = m_folders.Path("home") + "/restore.mbk";
    {
        const QString other = m_folders.Path("home") + "/other/";
        ASSERT_TRUE(QDir().mkpath(other));
        m_doc.reset();
        CTrellaneDoc source(CopyTemplate("KVEData.vdb", other), CopyTemplate("KVEFile.vdb", other));
        CSchedule restored = ScheduleOf("from the archive");
        ASSERT_EQ(source.NewData(&restored), 0);
        ASSERT_EQ(CMergeDB(source).Export(kAllCategories, archive, 0, 0), CMergeDB::ResultDone);
    }
    const struct {
        const char* name;
        bool hidden;
    } cases[] = {
        {"the window shown", false},
        {"hidden to the tray", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_folders.DataFolder();
        const QString aside = QDir::cleanPath(folder) + QStringLiteral(".aside/");
        const auto release = qScopeGuard([] { CDataFolderLock::Process().Release(); });
        HoldFreshDataFolder(folder);
        MakeFrame();
        CSchedule before = ScheduleOf("before the move");
        ASSERT_EQ(m_doc->NewData(&before), 0);
        ASSERT_TRUE(COstrivaneConfig().SetDayOfTheWeek(1));
        if (c.hidden) {
            m_frame->close();
            QCoreApplication::processEvents();
            ASSERT_EQ(m_doc->IsDatabaseOpen(0), 0);
        } else {
            ASSERT_NE(m_doc->IsDatabaseOpen(0), 0);
        }

        MoveAsideWithCopies(folder, aside, {"KVEData.vdb", "KVEFile.vdb", "KVE.ini"});
        ASSERT_EQ(shelltest::CountIn(folder + "KVEData.vdb",
                          "Insert Into Schedule (GUIDKey, Content, IsDelete) Values ('COPY', 'only the copy', 0)",
                          false),
                  "");
        QProcess second;
        const auto stopSecond = qScopeGuard([&second] {
            if (second.state() != QProcess::NotRunning) {
                second.kill();
                second.waitForFinished(5000);
            }
        });
        StartSecondPlanner(second);
        const std::string copyRecords = RecordsIn(folder + "KVEData.vdb");
        QFile ini(folder + "KVE.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QByteArray copyIni = ini.readAll();
        ini.close();

        CSchedule entry = ScheduleOf("this run");
        EXPECT_EQ(m_doc->NewData(&entry), 0);
        EXPECT_EQ(CMergeDB(*m_doc).ImportBackup(kAllCategories, archive), CMergeDB::ResultDone);
        const QString exported = m_folders.Path("home") + "/exported.mbk";
        EXPECT_EQ(CMergeDB(*m_doc).Export(kAllCategories, exported, 0, 0), CMergeDB::ResultDone);
        const QString sent = m_folders.Path("home") + "/SendFile.db";
        std::atomic<int> running{1};
        EXPECT_EQ(CMergeDB(*m_doc).SyncDBExport("PHONE", sent, &running, 101), CMergeDB::ResultDone);
        EXPECT_TRUE(COstrivaneConfig().SetDayOfTheWeek(2));
        EXPECT_TRUE(Messages().isEmpty());

        // Nothing of it in the copy.
        EXPECT_EQ(RecordsIn(folder + "KVEData.vdb"), copyRecords);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll().toStdString(), copyIni.toStdString());
        ini.close();
        EXPECT_FALSE(QFileInfo::exists(folder + "KVEData"));
        // All of it in the held data, and only the held data in what went out.
        EXPECT_EQ(RecordsIn(aside + "KVEData.vdb"), "before the move|from the archive|this run");
        EXPECT_EQ(CIniFile(aside + "KVE.ini").GetString("Configure", "DayOfTheWeek").toStdString(), "2");
        const QString unzipped = m_folders.Path("home") + "/exported.vdb";
        QFile::remove(unzipped);
        ASSERT_TRUE(CUnzipper(exported).UnzipFile("KVEBack.bvdb", unzipped));
        EXPECT_EQ(RecordsIn(unzipped), "before the move|from the archive|this run");
        CQDCrypto crypto;
        const QString clear = crypto.File(sent, FALSE, FALSE, QString(), CQDCrypto::Pieces::Separate);
        ASSERT_FALSE(clear.isEmpty());
        EXPECT_EQ(Shell(clear, "select group_concat(Content, '|') from (select Content from Schedule order by 1)")
                      .toStdString(),
                  "before the move|from the archive|this run");
        QFile::remove(clear);

        testsupport::Prompt().Reset();
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19070);
        SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
        delete m_frame.data();
        m_doc.reset();
        EXPECT_EQ(Messages(), QList<int>{IDS_19070});
        second.terminate();
        EXPECT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(RecordsIn(folder + "KVEData.vdb"), copyRecords);
    }
}

// A data file chosen on the data-file page whose damage the page's check
// does not look for (a damaged page of a table), but the open's check finds:
// the open puts the backup in its place, and the claim follows the file put
// there, as at the start. So the quit finds the data it holds: no message,
// and the file is compacted; the next run's quit backs it up.
TEST_F(FrameTest, AFileTheDataFilePageChoseAndTheOpenRecoveredIsTheOneTheQuitKeeps)
{
    const QString folder = m_folders.DataFolder();
    const QString elsewhere = m_folders.Path("home") + "/elsewhere/";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString chosen = elsewhere + "Chosen.vdb";
    const QString file = folder + "KVEFile.vdb";
    ASSERT_TRUE(QFile::copy(m_dataPath, folder + "KVEBack.bvdb"));
    ASSERT_TRUE(shelltest::WriteDataWithRecords(chosen, 2500));
    // The file's last page, a leaf of the appointments: the first rows of
    // every table still read.
    {
        QFile damaged(chosen);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.seek(damaged.size() - 4096));
        ASSERT_EQ(damaged.write(QByteArray(4096, '\x5a')), 4096);
    }
    ASSERT_NE(Shell(chosen, "pragma quick_check"), "ok");
    m_doc.reset();
    m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, file);
    CDataFolderLock& claim = CDataFolderLock::Process();
    const auto release = qScopeGuard([&claim] { claim.Release(); });
    ASSERT_EQ(claim.Hold({folder}, {m_dataPath, file}), CDataFolderLock::Held);
    MakeFrame();
    {
        COstrivaneConfigWnd wnd;
        wnd.SetStartPage(COstrivaneConfigWnd::PageDBLocation);
        wnd.show();
        testsupport::Prompt().QueuePath(chosen);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10582);
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
        QWidget* browse = wnd.findChild<QWidget*>(QString::number(1447));
        ASSERT_TRUE(browse);
        QTest::mouseClick(browse, Qt::LeftButton, {}, browse->rect().center());
        QTest::mouseClick(wnd.GetOkButton(), Qt::LeftButton, {}, wnd.GetOkButton()->rect().center());
    }
    ASSERT_EQ(m_doc->GetPaths().dataFilePath, chosen);
    ASSERT_TRUE(m_doc->IsRestoredFromBackup());
    EXPECT_TRUE(claim.StillNames(chosen));
    CMainTask task;
    task.Content = "after the choice";
    ASSERT_EQ(m_doc->NewData(&task), 0);

    testsupport::Prompt().Reset();
    testsupport::LogTail log;
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
    delete m_frame.data();
    m_doc.reset();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_FALSE(log.Text().contains("not the data this planner holds")) << log.Text().toStdString();
    EXPECT_FALSE(log.Text().contains("not the file this planner holds")) << log.Text().toStdString();
    EXPECT_EQ(Shell(chosen, "pragma integrity_check"), "ok");

    // The next run, on the file in force, backs it up at its quit.
    CDocPaths paths;
    paths.dataFolder = folder;
    paths.dataFilePath = chosen;
    paths.fileDataFilePath = file;
    m_doc = std::make_unique<CTrellaneDoc>(paths);
    ASSERT_EQ(claim.Hold({folder}, {chosen, file}), CDataFolderLock::Held);
    MakeFrame();
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_EXIT);
    delete m_frame.data();
    m_doc.reset();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Shell(folder + "KVEBack.bvdb", "select Content from MainTask"), "after the choice");
}

TEST_F(FrameTest, TrayLockAsksThePasswordOnEveryShowPath)
{
    ASSERT_TRUE(m_doc->SetUserInfo("TrayLock", "1"));
    MakeFrame();
    m_frame->close();
    m_passwordAnswer = FALSE;
    SendMessage(m_frame, UM_TRAY_NOTIFY, 0, 0x0203);
    SendMessage(m_frame, WM_COMMAND, ID_TRAY_OPEN);
    EXPECT_EQ(m_passwordAsks, 2);
    EXPECT_FALSE(m_frame->isVisible());

    // A request that arrives while the prompt is open is ignored.
    ShellHooks().checkProgramPassword = [this](const QString&, BOOL) {
        ++m_passwordAsks;
        m_frame->ShowGuarded();
        return TRUE;
    };
    m_frame->ShowGuarded();
    EXPECT_EQ(m_passwordAsks, 3);
    EXPECT_TRUE(m_frame->isVisible());
}

// A second start's request while work holds the data files (a restore, a
// merge, each behind its progress dialog) is shown at once: the window with
// the work's dialog on top where the store says at once that no password
// guards the way back; else the work's dialog alone (it shows no records),
// and the window once the work has ended, through the lock as ever.
TEST_F(FrameTest, AShowAskedWhileWorkHoldsTheDataComesAtOnce)
{
    const struct {
        const char* name;
        const char* lock;
        bool writerHoldsTheFile; // the store cannot be read now
        bool windowAtOnce;
        int asksAfterTheWork;
    } rows[] = {
        {"no lock, the store readable", "0", false, true, 0},
        {"no lock, the store held by the writer", "0", true, false, 0},
        {"the lock set, the store readable", "1", false, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(m_doc->SetUserInfo("TrayLock", row.lock));
        m_passwordAsks = 0;
        m_passwordAnswer = TRUE;
        MakeFrame();
        // The work's progress dialog, as a restore runs it.
        auto* progress = new QDialog(m_frame);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeModalWidget(), progress);
        // The window put away, its dialog iconified with it.
        m_frame->hide();
        progress->showMinimized();
        std::optional<testsupport::CExclusiveHold> writer;
        {
            const CTrellaneDoc::CHoldingWork holding(*m_doc);
            if (row.writerHoldsTheFile) {
                writer.emplace(m_dataPath);
                ASSERT_TRUE(writer->IsHeld());
            }
            m_frame->ShowGuarded();
            EXPECT_TRUE(progress->isVisible() && !progress->isMinimized());
            EXPECT_EQ(m_frame->isVisible(), row.windowAtOnce);
            EXPECT_EQ(m_passwordAsks, 0);
            writer.reset();
        }
        // The work has ended: the window comes, through the lock.
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_frame->isVisible());
        EXPECT_EQ(m_passwordAsks, row.asksAfterTheWork);
        delete m_frame.data();
    }
}

// Linux trays report a single click as the activation (Trigger); it takes
// the double click's guarded way back. The right button only opens the menu.
TEST_F(FrameTest, TrayClickShowsTheHiddenWindowThroughTheLock)
{
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        const char* lock;
        BOOL answer;
        bool shown;
        int asks;
    } cases[] = {
        {QSystemTrayIcon::Trigger, "0", TRUE, true, 0},
        {QSystemTrayIcon::DoubleClick, "0", TRUE, true, 0},
        {QSystemTrayIcon::Trigger, "1", FALSE, false, 1},
        {QSystemTrayIcon::Trigger, "1", TRUE, true, 1},
        {QSystemTrayIcon::DoubleClick, "1", FALSE, false, 1},
        {QSystemTrayIcon::Context, "0", TRUE, false, 0},
        {QSystemTrayIcon::MiddleClick, "0", TRUE, false, 0},
    };
    MakeFrame();
    ASSERT_TRUE(m_frame->GetTrayIcon());
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reason) * 10 + (c.lock[0] - '0'));
        ASSERT_TRUE(m_doc->SetUserInfo("TrayLock", c.lock));
        m_frame->close();
        ASSERT_FALSE(m_frame->isVisible());
        m_passwordAsks = 0;
        m_passwordAnswer = c.answer;
        emit m_frame->GetTrayIcon()->activated(c.reason);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_frame->isVisible(), c.shown);
        EXPECT_EQ(m_passwordAsks, c.asks);
        m_frame->GetTrayMenu()->hide();
    }
    // The tray menu is popup 11 of menu 156.
    QList<UINT> commands;
    for (QAction* action : m_frame->GetTrayMenu()->actions())
        commands << action->data().toUInt();
    EXPECT_EQ(commands, (QList<UINT>{ID_TRAY_OPEN, ID_TRAY_UPDATE, ID_TRAY_EXIT}));
}

TEST_F(FrameTest, AlarmCheckOpensOnePopupInTheAlarmMinute)
{
    m_clock->Set(COleDateTime(2025, 3, 7, 9, 44, 30));
    auto meeting = std::make_unique<CSchedule>();
    meeting->Content = "meeting";
    meeting->StartTime = COleDateTime(2025, 3, 7, 10, 0, 0);
    meeting->EndTime = COleDateTime(2025, 3, 7, 11, 0, 0);
    meeting->Alarm = 3; // 15 minutes before
    ASSERT_EQ(m_doc->NewData(meeting.get()), 0);
    MakeFrame(false);
    const auto notices = [] {
        int n = 0;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            n += call.kind == CScriptedPrompt::Kind::AlarmNotice;
        return n;
    };
    EXPECT_TRUE(m_frame->HasTimer(TIMER_ALARM_CHECK));
    EXPECT_TRUE(m_frame->HasTimer(TIMER_ALARM_SCAN));
    EXPECT_FALSE(m_frame->HasTimer(TIMER_INCOMPLETE_TASK_IMPORT));
    EXPECT_FALSE(m_frame->HasTimer(TIMER_GOOGLE_SYNC));
    m_clock->Advance(29000); // 09:44:59: checks at :31 and :51
    EXPECT_EQ(notices(), 0);
    m_clock->Advance(20000); // 09:45:19: the check at :11
    EXPECT_EQ(notices(), 1);
    m_clock->Advance(120000);
    EXPECT_EQ(notices(), 1);
}

TEST_F(FrameTest, CarryOverRunsOncePerDay)
{
    int runs = 0;
    BOOL autoRun = FALSE;
    ShellHooks().runIncompleteTaskImport = [&](QWidget*, int source, BOOL isAuto) {
        ++runs;
        autoRun = isAuto;
        EXPECT_EQ(source, 1);
        return IDCANCEL;
    };
    ASSERT_TRUE(m_doc->SetUserInfo("IncompletePrimaryTaskImport", "1"));
    ASSERT_TRUE(m_doc->SetUserInfo("IncompletePrimaryTaskImportLastDate", "45722"));
    MakeFrame(false);
    m_clock->Advance(20);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(autoRun);
    EXPECT_EQ(m_doc->GetUserInfo("IncompletePrimaryTaskImportLastDate"), "45723");
    EXPECT_FALSE(m_frame->HasTimer(TIMER_INCOMPLETE_TASK_IMPORT));

    // The same day again: not run.
    delete m_frame.data();
    MakeFrame(false);
    m_clock->Advance(20);
    EXPECT_EQ(runs, 1);
}

TEST_F(FrameTest, PlacementRoundTripsAndMaximisedKeepsTheRectangle)
{
    MakeFrame();
    const QRect placed(100, 120, 1000, 700);
    m_frame->setGeometry(placed);
    m_frame->SavePlacement();
    QString text;
    ASSERT_TRUE(m_doc->GetRegString("MainFrmLeft", text));
    EXPECT_EQ(text, "107");
    delete m_frame.data();
    MakeFrame();
    EXPECT_EQ(m_frame->geometry(), placed);

    // Saved while maximised: only the flag changes; the next start is maximised.
    m_frame->showMaximized();
    m_frame->SavePlacement();
    ASSERT_TRUE(m_doc->GetRegString("MainFrmLeft", text));
    EXPECT_EQ(text, "107");
    ASSERT_TRUE(m_doc->GetRegString("MainFrmIsZoomed", text));
    EXPECT_EQ(text, "1");
    delete m_frame.data();
    MakeFrame();
    EXPECT_TRUE(m_frame->isMaximized());

    // A rectangle that is no rectangle gives the default, centred.
    m_doc->SetRegString("MainFrmIsZoomed", "0");
    m_doc->SetRegString("MainFrmRight", "x");
    delete m_frame.data();
    MakeFrame();
    EXPECT_EQ(m_frame->size(), QSize(900, 712));
}

TEST_F(FrameTest, BorderComesFromTheColourBlockAndBadIndexesFallBack)
{
    uitest::ScopedSkin skin(uitest::ProbeAtlas());
    MakeFrame();
    SendMessage(m_frame, UM_BGCOLOR_CHANGED, 0);
    EXPECT_EQ(m_frame->GetColorIndex(), 0);
    const auto pieces = CTrellaneFrame::BorderPieces(900, 712, 0);
    EXPECT_EQ(pieces.front().second, QRect(201, 488, 10, 117));
    EXPECT_EQ(pieces.back().first, QRect(890, 682, 10, 30));
    const QImage shot = m_frame->grab().toImage();
    const CSkinAtlas& atlas = uitest::ProbeAtlas();
    EXPECT_EQ(shot.pixel(3, 60), atlas.Pixel(201 + 3, 488 + 60));       // top-left corner
    EXPECT_EQ(shot.pixel(3, 400), atlas.Pixel(201 + 3, 607 + 5));       // left edge
    EXPECT_EQ(shot.pixel(896, 700), atlas.Pixel(201 + 24 + 6, 619 + 18)); // bottom-right

    SendMessage(m_frame, UM_BGCOLOR_CHANGED, 23);
    EXPECT_EQ(m_frame->GetColorIndex(), GetBGColorIndex(FALSE));
    EXPECT_EQ(CTrellaneFrame::CheckedColorIndex(-1), GetBGColorIndex(FALSE));
    EXPECT_EQ(CTrellaneFrame::CheckedColorIndex(22), 22);
}

TEST_F(FrameTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    uitest::ScopedSkin skin(uitest::RealAtlas());
    MakeFrame();
    testsupport::SaveShot(m_frame, "frame-index11");
    SendMessage(m_frame, UM_BGCOLOR_CHANGED, 12);
    QCoreApplication::processEvents();
    testsupport::SaveShot(m_frame, "frame-index12");

    // The File popup drawn in place over the window.
    SendMessage(m_frame, UM_BGCOLOR_CHANGED, 11);
    m_frame->GetMenuWnd()->OpenPopup(10101, 0);
    QCoreApplication::processEvents();
    if (QMenu* popup = m_frame->GetMenuWnd()->GetOpenPopup()) {
        QImage image = m_frame->grab().toImage();
        QPainter painter(&image);
        painter.drawPixmap(popup->pos() - m_frame->pos(), popup->grab());
        painter.end();
        const QString dir = qEnvironmentVariable("TRELLANE_SHOTS");
        QDir().mkpath(dir);
        image.save(dir + "/frame-file-popup.png");
        popup->close();
    }
}

// The application's start: the frame replaces the plain window, view 1 gets
// its one initial update, and "SHOW" from a second start goes through the
// same guard as the tray.
TEST(FrameStart, AppMakesTheFrameAndShowRequestsAreGuarded)
{
    shelltest::CUserFolders folders;
    folders.Apply();
    CFakeScreenList screens;
    screens.SetSingle(kScreen, kWorkArea);
    CScreenList::Install(&screens);
    ShellHooks() = CShellHooks{};
    ShellHooks().trayAvailable = [] { return true; };
    int asks = 0;
    ShellHooks().checkProgramPassword = [&](const QString&, BOOL) {
        ++asks;
        return asks == 1; // the start's own prompt
    };
    {
        CTrellaneApp app({});
        ASSERT_TRUE(app.InitInstance());
        auto* frame = qobject_cast<CTrellaneFrame*>(app.MainWindow());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame, theFrame);
        auto* day = qobject_cast<CPlaceholderView*>(frame->GetView(VIEW_DAY));
        ASSERT_TRUE(day);
        EXPECT_EQ(day->InitialUpdateCount(), 1);
        EXPECT_EQ(frame->geometry().center(), kWorkArea.center());

        ASSERT_TRUE(theDoc->SetUserInfo("TrayLock", "1"));
        frame->close();
        ASSERT_FALSE(frame->isVisible());
        EXPECT_TRUE(CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("SHOW"), folders.ChannelFolder(), 30000));
        EXPECT_TRUE(shelltest::WaitFor([&] { return asks == 2; }, 30000));
        QTest::qWait(50);
        EXPECT_FALSE(frame->isVisible());

        // The document's clipboard notice reaches the frame's panes.
        CSchedule copied;
        copied.Content = "copied";
        theDoc->AddClipboardData(&copied, 1, COleDateTime(2025, 3, 7, 0, 0, 0));
        EXPECT_EQ(day->StubSchedulePane()->CopyDataReadyCount(), 1);
        app.ExitInstance(0);
    }
    ShellHooks() = CShellHooks{};
    CScreenList::Install(nullptr);
}

TEST_F(FrameTest, RemoveDuplicatesAsksThenRemovesTellsAndRefreshes)
{
    int removals = 0;
    struct CCountingMerge : CDocMerge {
        int* count = nullptr;
        int MergeDatabase(const QString&, CQDDatabase*, int, int) override { return 0; }
        void RemoveAllDuplicateData() override { ++*count; }
        void RemoveDuplicateData(int) override {}
    };
    const DocMergeFactory previous = GetDocMergeFactory();
    RegisterDocMergeFactory([&removals](CTrellaneDoc&) {
        auto merge = std::make_unique<CCountingMerge>();
        merge->count = &removals;
        return merge;
    });
    // A document takes the factory when it is made.
    m_doc.reset();
    m_doc = std::make_unique<CTrellaneDoc>(m_dataPath, m_folders.DataFolder() + "KVEFile.vdb");
    MakeFrame();
    CPlaceholderView* view = Current();
    ASSERT_TRUE(view);

    // 32967, OK: every kind's duplicates, 10248, the view refreshed.
    testsupport::Prompt().QueueAnswer(IDOK, 10247);
    testsupport::Prompt().QueueAnswer(IDOK, 10248);
    SendMessage(m_frame, WM_COMMAND, ID_REMOVE_DUPLICATE);
    QCoreApplication::processEvents();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(view->MessageCount(UM_REFRESH_VIEW), 1);

    // Cancel: nothing.
    testsupport::Prompt().QueueAnswer(IDCANCEL, 10247);
    SendMessage(m_frame, WM_COMMAND, ID_REMOVE_DUPLICATE);
    QCoreApplication::processEvents();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(view->MessageCount(UM_REFRESH_VIEW), 1);
    EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
    RegisterDocMergeFactory(previous);
}

} // namespace
