// The settings window and its pages, driven headless with real input on a
// document in a private data folder.
#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <functional>
#include <iostream>
#include <memory>

#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/OstrivaneConfig.h"
#include "data/QDCalender.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/IniFile.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigCalender.h"
#include "shell/OstrivaneConfigDBLocation.h"
#include "shell/OstrivaneConfigFileSaveLocationWnd.h"
#include "shell/OstrivaneConfigGeneralWnd.h"
#include "shell/OstrivaneConfigPrimaryTaskImportWnd.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/FindPasswordDlg.h"
#include "shell/SettingPasswordDlg.h"
#include "ui/ShellHooks.h"
#include "ui/CommonStaticCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ShellTestSupport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the main frame: keeps every message it is sent.
class CRecordingFrame : public QWidget, public CMessageTarget
{
public:
    // Hands this widget to the CMessageTarget base, so messages sent to the main window are
    // recorded by OnMessage.
    CRecordingFrame()
        : CMessageTarget(this)
    {
    }
    // Returns the wParam of each recorded message with id msg, in the order sent, or an empty
    // list; the colour case compares it with {22} or {22, 11}.
    QList<WPARAM> Params(UINT msg) const
    {
        QList<WPARAM> found;
        for (const auto& m : m_messages)
            if (m.first == msg)
                found << m.second;
        return found;
    }
    // Every message as an (id, wParam) pair; public so a case can clear it between rounds.
    QList<QPair<UINT, WPARAM>> m_messages;

protected:
    // Records all messages, whatever their id, and answers 1.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM) override
    {
        m_messages.append({msg, wParam});
        return 1;
    }
};

// The ids of the scripted prompt's Message calls in the order shown; picker calls are left out.
QList<int> OstrivaneConfigWndAskedMessages()
{
    QList<int> ids;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        if (call.kind == CScriptedPrompt::Kind::Message)
            ids << call.id;
    return ids;
}

// Writes one key of the Configure section into the ini file COstrivaneConfig reads; whether
// SetString succeeds is not checked.
void WriteIni(const char* key, const QString& value)
{
    CIniFile(COstrivaneConfig().GetPath()).SetString(QStringLiteral("Configure"), QLatin1String(key), value);
}

// Fixture for the whole settings window: private folders, fresh copies of both template data
// files, a document over them, and a recording frame as the main window.
class ConfigWndTest : public ::testing::Test
{
protected:
    // GetBGColorIndex(TRUE) at the end reads the stored colour again, as TearDown does after
    // removing the settings file, so each case starts from the same colour (index 11 in the colour
    // case).
    void SetUp() override
    {
        m_folders.Apply();
        QDir().mkpath(m_folders.DataFolder());
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
            ASSERT_FALSE(shelltest::CopyTemplate(name, m_folders.DataFolder()).isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_folders.DataFolder() + "KVEData.vdb",
                                               m_folders.DataFolder() + "KVEFile.vdb");
        SetMainWindow(&m_frame);
        GetBGColorIndex(TRUE);
    }
    // The window goes before the frame is unset and the document is destroyed. The shell hooks are
    // cleared because cases set lambdas that capture their own locals, which end with the case.
    void TearDown() override
    {
        m_wnd.reset();
        SetMainWindow(nullptr);
        m_doc.reset();
        ShellHooks().createMobileSyncConfigPage = nullptr;
        ShellHooks().runGoogleAuthDlg = nullptr;
        // The colour a case stored stays read for the whole process: the
        // next one starts from the default again.
        QFile::remove(COstrivaneConfig().GetPath());
        GetBGColorIndex(TRUE);
        // An answer still queued means a message a case expected was never shown.
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
    }

    // Builds a new window on each call, replacing any earlier one. The display-settings applier
    // only counts into m_displayApplied, so cases can see whether OK or Apply ran it.
    COstrivaneConfigWnd& Open(int startPage = 0)
    {
        m_wnd = std::make_unique<COstrivaneConfigWnd>();
        m_wnd->SetStartPage(startPage);
        m_wnd->SetDisplaySettingsApplier([this] { ++m_displayApplied; });
        m_wnd->show();
        return *m_wnd;
    }
    // A control of the shown page (pages reuse control ids).
    template <typename T>
    T* Ctrl(int id) const
    {
        return m_wnd->GetPage(m_wnd->GetCurrentPage())->findChild<T*>(QString::number(id));
    }
    template <typename T>
    T* Page(int index) const
    {
        return qobject_cast<T*>(m_wnd->GetPage(index));
    }
    // Near the left end: a radio button or check box answers only on its
    // mark and text.
    void Click(QWidget* widget)
    {
        // x is min(8, width / 2): 8 for a 50-pixel button and 5 for a 10-pixel one, so the click
        // stays inside even a narrow widget.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(qMin(8, widget->width() / 2), widget->height() / 2));
    }
    void ClickOk() { Click(m_wnd->GetOkButton()); }
    void ClickCancel() { Click(m_wnd->GetCancelButton()); }
    // Clicks the centre of the row in viewport coordinates, so the change goes through the list's
    // own mouse handling, as a user's click would.
    void SelectPage(int index)
    {
        QListWidget* list = m_wnd->GetPageList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(index)).center());
    }
    // Reads a UserInfo value from the document as the pages stored it.
    QString Info(const char* name) { return m_doc->GetUserInfo(QLatin1String(name)); }

    shelltest::CUserFolders m_folders;
    std::unique_ptr<CTrellaneDoc> m_doc;
    CRecordingFrame m_frame;
    std::unique_ptr<COstrivaneConfigWnd> m_wnd;
    // Calls of the display-settings applier since Open.
    int m_displayApplied = 0;
};

// ---- the window ---------------------------------------------------------------

TEST_F(ConfigWndTest, OpensOnStartPageAndSwitchesOnlyToAnotherPage)
{
    // The window opens on the file-save page, index 4, with 7 pages listed; only that page is
    // visible, and every page is a child widget, not a window of its own.
    COstrivaneConfigWnd& wnd = Open(COstrivaneConfigWnd::PageFileSaveLocation);
    QListWidget* list = wnd.GetPageList();
    ASSERT_EQ(list->count(), 7);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("잠     금")); // inner blanks kept
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("파일 저장"));
    EXPECT_EQ(wnd.GetPageCaption()->text(), QStringLiteral("파일 저장"));
    QWidget* page = wnd.GetPage(4);
    EXPECT_TRUE(page->isVisible());
    // The page fills the caption's rectangle less 5 pixels at the left, right and bottom and 15 at
    // the top.
    EXPECT_EQ(page->geometry(), wnd.GetPageCaption()->geometry().adjusted(5, 15, -5, -5));
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(wnd.GetPage(i), nullptr) << i;
        EXPECT_EQ(wnd.GetPage(i)->isVisible(), i == 4) << i;
        EXPECT_FALSE(wnd.GetPage(i)->isWindow()) << i;
    }
    // OK, Apply, Cancel: 50 x 20 on one line 30 pixels above the bottom, 60 apart.
    const int top = wnd.height() - 30;
    // For a window 600 pixels wide, the buttons start at x 420, 480 and 540; each is 50 wide,
    // leaving 10 pixels between them and at the right edge.
    EXPECT_EQ(wnd.GetOkButton()->geometry(), QRect(wnd.width() - 180, top, 50, 20));
    EXPECT_EQ(wnd.GetApplyButton()->geometry(), QRect(wnd.width() - 120, top, 50, 20));
    EXPECT_EQ(wnd.GetCancelButton()->geometry(), QRect(wnd.width() - 60, top, 50, 20));

    SelectPage(4); // the shown page again: nothing changes
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(wnd.GetCurrentPage(), 4);

    // Choosing another page hides the old one, shows the new one and renames the caption, without
    // asking any message.
    SelectPage(0);
    EXPECT_EQ(wnd.GetCurrentPage(), 0);
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(wnd.GetPage(0)->isVisible());
    EXPECT_EQ(wnd.GetPageCaption()->text(), QStringLiteral("윈 도 우"));
    EXPECT_TRUE(OstrivaneConfigWndAskedMessages().isEmpty());
}

// Apply on a page with nothing changed still runs the display applier once and leaves the window
// open; the start window stays at 1.
TEST_F(ConfigWndTest, ApplyOnUnchangedPageAsksFrameAndKeepsWindowOpen)
{
    COstrivaneConfigWnd& wnd = Open();
    Click(wnd.GetApplyButton());
    EXPECT_EQ(m_displayApplied, 1);
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(COstrivaneConfig().GetStartWindow(), 1);
}

// Changes are made on three pages and then cancelled: nothing is stored, the applier is not run
// and the window's result is IDCANCEL.
TEST_F(ConfigWndTest, CancelStoresNothing)
{
    // Known values are set before the window opens, so any store would show as a change.
    m_doc->SetUserInfo("IncompletePrimaryTaskImport", "0");
    m_doc->SetUserInfo("DefaultCalender", "x");
    COstrivaneConfigWnd& wnd = Open();
    Click(Ctrl<QRadioButton>(1301)); // Month
    SelectPage(3);
    Click(Ctrl<QCheckBox>(1444));
    SelectPage(6);
    ClickCancel();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_EQ(wnd.result(), IDCANCEL);
    EXPECT_EQ(m_displayApplied, 0);
    EXPECT_EQ(COstrivaneConfig().GetStartWindow(), 1);
    EXPECT_EQ(Info("IncompletePrimaryTaskImport"), "0");
    EXPECT_EQ(Info("DefaultCalender"), "x");
}

// OK applies the pages in order and stops at page 5, whose general-data target folder is removed
// after it was picked. Pages 0 to 4 are stored, page 6 is not, and the window stays open on page 5
// with its list row selected.
TEST_F(ConfigWndTest, OkStopsAtFailingPageAndStaysOpenThere)
{
    m_doc->SetUserInfo("IncompletePrimaryTaskImport", "0");
    m_doc->SetUserInfo("DefaultCalender", "x");
    COstrivaneConfigWnd& wnd = Open();
    Click(Ctrl<QRadioButton>(1301)); // Month
    SelectPage(3);
    Click(Ctrl<QCheckBox>(1444));
    SelectPage(5);
    // A new general-data path in a folder that is gone by the time of OK.
    ASSERT_TRUE(QDir().mkpath(m_folders.Path("tmp") + "/missing"));
    testsupport::Prompt().QueuePath(m_folders.Path("tmp") + "/missing/KVEData.vdb");
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10584);
    Click(Ctrl<CImageRgnButton>(1447));
    SelectPage(0);
    // The folder is removed only after another page is shown, so the picker had accepted it.
    ASSERT_TRUE(QDir(m_folders.Path("tmp") + "/missing").removeRecursively());

    // The failing page tells the folder's cause with IDS_19044 and then shows IDS_10312.
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19044);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10312);
    ClickOk();
    EXPECT_EQ(OstrivaneConfigWndAskedMessages(), (QList<int>{IDS_10584, IDS_19044, IDS_10312}));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(wnd.GetCurrentPage(), 5);
    EXPECT_TRUE(wnd.GetPage(5)->isVisible());
    EXPECT_EQ(wnd.GetPageList()->currentRow(), 5);
    // The applier still ran once during this failed OK.
    EXPECT_EQ(m_displayApplied, 1);
    // Pages 0-4 stored, page 6 not.
    EXPECT_EQ(COstrivaneConfig().GetStartWindow(), 3);
    EXPECT_EQ(Info("IncompletePrimaryTaskImport"), "1");
    EXPECT_EQ(Info("FileSaveLocationType"), "1");
    EXPECT_EQ(Info("DefaultCalender"), "x");
}

// A key pressed on a page control ends the whole window: Escape with IDCANCEL and nothing stored,
// Return with IDOK and the box's new value stored.
TEST_F(ConfigWndTest, EnterAndEscapeOnPageActForWindow)
{
    const struct {
        Qt::Key key;
        int result;
        const char* stored;
    } cases[] = {{Qt::Key_Escape, IDCANCEL, "0"}, {Qt::Key_Return, IDOK, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        m_doc->SetUserInfo("IncompletePrimaryTaskImport", "0");
        COstrivaneConfigWnd& wnd = Open(3);
        QCheckBox* box = Ctrl<QCheckBox>(1444);
        // Each row starts from "0", so this click ticks the box and Return stores "1".
        Click(box);
        QTest::keyClick(box, c.key);
        EXPECT_FALSE(wnd.isVisible());
        EXPECT_EQ(wnd.result(), c.result);
        EXPECT_TRUE(wnd.GetPage(3)->isVisibleTo(&wnd)); // the page itself did not end
        EXPECT_EQ(Info("IncompletePrimaryTaskImport"), QLatin1String(c.stored));
    }
}

// Tab from the page's last control moves to OK, Shift+Tab from its first control goes to the page
// list, and Tab from the list enters the page again.
TEST_F(ConfigWndTest, TabAtThePageEdgesHandsTheFocusBack)
{
    COstrivaneConfigWnd& wnd = Open(3); // the carry-over page: one check box
    // Keyboard focus moves only in the active window, so the case waits until the window is
    // active.
    QApplication::setActiveWindow(&wnd);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd));
    QCheckBox* box = Ctrl<QCheckBox>(1444);
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), wnd.GetOkButton());

    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), wnd.GetPageList());

    // From the list, Tab goes into the page again.
    QTest::keyClick(wnd.GetPageList(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), box);
}

// With no createMobileSyncConfigPage hook, page 1 is an empty widget that answers 1 to load and
// apply, so OK still closes the window with IDOK.
TEST_F(ConfigWndTest, EmptySyncSlotGivesBlankPageThatAnswersOne)
{
    COstrivaneConfigWnd& wnd = Open(COstrivaneConfigWnd::PageMobileSync);
    QWidget* page = wnd.GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(wnd.GetPageList()->currentItem()->text(), QStringLiteral("동 기 화"));
    EXPECT_EQ(SendMessage(page, UM_CONFIG_LOAD), 1);
    EXPECT_EQ(SendMessage(page, UM_CONFIG_APPLY), 1);
    ClickOk();
    EXPECT_FALSE(wnd.isVisible());
    EXPECT_EQ(wnd.result(), IDOK);
}

// With the hook set, the window uses the page the hook returns and sends it load and then apply,
// recorded in that order once OK has run.
TEST_F(ConfigWndTest, FilledSyncSlotPageIsLoadedAndApplied)
{
    struct CSyncPage : public QWidget, public CMessageTarget {
        explicit CSyncPage(QWidget* parent) : QWidget(parent), CMessageTarget(this) {}
        LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override
        {
            received << msg;
            return 1;
        }
        QList<UINT> received;
    };
    // QPointer becomes null if the page is deleted with its window, so the checks below never
    // touch a freed object.
    QPointer<CSyncPage> created;
    ShellHooks().createMobileSyncConfigPage = [&created](QWidget* parent) {
        created = new CSyncPage(parent);
        return created.data();
    };
    COstrivaneConfigWnd& wnd = Open();
    ASSERT_TRUE(created);
    EXPECT_EQ(wnd.GetPage(1), created.data());
    ClickOk();
    EXPECT_EQ(created->received, (QList<UINT>{UM_CONFIG_LOAD, UM_CONFIG_APPLY}));
}

// ---- general page -------------------------------------------------------------

TEST_F(ConfigWndTest, GeneralPageShowsAndStoresStartViewAndFirstDay)
{
    // Each row gives the stored start window and first day, the radio and combo index the page
    // shows, and what OK stores back. For example, a start window of 9 shows radio 1 and is stored
    // as 2, -3 shows radio 0 and is stored as 1, and a first day of 3 shows index 0 and is stored
    // as 1.
    const struct {
        int startWindow, shownRadio, storedStart;
        int dayOfWeek, shownDay, storedDay;
    } cases[] = {
        {1, 0, 1, 2, 1, 2}, {8, 7, 8, 0, 0, 1}, {9, 1, 2, 3, 0, 1}, {0, 0, 1, 1, 0, 1}, {-3, 0, 1, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startWindow);
        // Stored before Open, so the page loads these values.
        COstrivaneConfig().SetStartWindow(c.startWindow);
        COstrivaneConfig().SetDayOfTheWeek(c.dayOfWeek);
        COstrivaneConfigWnd& wnd = Open();
        auto* general = Page<COstrivaneConfigGeneralWnd>(0);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->GetStartViewGroup()->checkedId(), c.shownRadio);
        EXPECT_EQ(general->GetDayOfWeekCombo()->currentIndex(), c.shownDay);
        ClickOk();
        EXPECT_EQ(wnd.result(), IDOK);
        EXPECT_EQ(COstrivaneConfig().GetStartWindow(), c.storedStart);
        EXPECT_EQ(COstrivaneConfig().GetDayOfTheWeek(), c.storedDay);
    }
}

// Presses the slider's handle, moves it by dx and lets it go.
void DragHandle(QSlider* slider, int dx)
{
    // The option is filled the way the slider draws itself, so the style gives the handle's
    // rectangle at its current value.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, handle);
    // No move event for dx 0: the handle is pressed and released in place.
    if (dx != 0)
        QTest::mouseMove(slider, handle + QPoint(dx, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handle + QPoint(dx, 0));
}

// With transparency enabled, a drag of 400 pixels to the left from 40 ends at 10, lowers the
// frame's opacity below 0.2 straight away and is stored by OK. With it disabled, setting 50 and
// releasing leaves the opacity at 1.0 and stores 50.
TEST_F(ConfigWndTest, SliderReleaseAppliesTransparencyUnlessDisabled)
{
    const struct {
        const char* enable;
        int setTo;
        int dx;
        int stored;
        bool opacityChanged;
    } cases[] = {{"1", 40, -400, 10, true}, {"0", 50, 0, 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enable);
        WriteIni("EnableTransparentLevel", QString::fromLatin1(c.enable));
        // Each row starts from level 100 and a fully opaque frame, since the first row lowers the
        // opacity.
        COstrivaneConfig().SetTransparentLevel(100);
        m_frame.setWindowOpacity(1.0);
        COstrivaneConfigWnd& wnd = Open();
        QSlider* slider = Page<COstrivaneConfigGeneralWnd>(0)->GetSlider();
        EXPECT_EQ(slider->value(), 100);
        slider->setValue(c.setTo);
        DragHandle(slider, c.dx);
        EXPECT_EQ(Page<COstrivaneConfigGeneralWnd>(0)->GetTransparencyLevel(), c.stored);
        if (c.opacityChanged)
            EXPECT_LT(m_frame.windowOpacity(), 0.2);
        else
            EXPECT_EQ(m_frame.windowOpacity(), 1.0);
        ClickOk();
        EXPECT_FALSE(wnd.isVisible());
        EXPECT_EQ(COstrivaneConfig().GetTransparentLevel(), c.stored);
    }
}

// The chosen colour is shown at once by sending UM_BGCOLOR_CHANGED with its index. Cancel sends
// the stored index 11 back, while OK stores 22 and sends nothing more.
TEST_F(ConfigWndTest, ColourPreviewIsUndoneByCancelAndStoredByOk)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        m_frame.m_messages.clear();
        COstrivaneConfigWnd& wnd = Open();
        QComboBox* colours = Page<COstrivaneConfigGeneralWnd>(0)->GetColorCombo();
        EXPECT_EQ(colours->currentIndex(), 11);
        colours->setFocus();
        // End selects the combo's last colour, index 22.
        QTest::keyClick(colours, Qt::Key_End);
        ASSERT_EQ(colours->currentText(), QStringLiteral("복숭아"));
        EXPECT_EQ(m_frame.Params(UM_BGCOLOR_CHANGED), (QList<WPARAM>{22}));
        EXPECT_EQ(wnd.GetColorIndex(), 22);
        if (ok)
            ClickOk();
        else
            ClickCancel();
        EXPECT_FALSE(wnd.isVisible());
        EXPECT_EQ(GetBGColorIndex(TRUE), ok ? 22 : 11);
        // Cancel repaints the frame in the stored scheme.
        EXPECT_EQ(m_frame.Params(UM_BGCOLOR_CHANGED), ok ? QList<WPARAM>{22} : (QList<WPARAM>{22, 11}));
    }
}

// ---- carry-over and attachment pages -----------------------------------------------

TEST_F(ConfigWndTest, AttachmentPageShowsAndStoresLocationBits)
{
    // Each row gives the stored FileSaveLocationType, the radio and check boxes shown for it, and
    // the value OK stores. For example, 24 shows radio 1423 with both boxes ticked and is stored
    // as 25, and 18 shows radio 1424 with only box 1427 ticked and stays 18.
    const struct {
        const char* stored; // nullptr: no row
        int radio;
        bool inDb, deleteLocal;
        const char* after;
    } cases[] = {
        {nullptr, 1423, false, false, "1"}, {"0", 1423, false, false, "1"}, {"24", 1423, true, true, "25"},
        {"4", 1425, false, false, "4"},     {"18", 1424, false, true, "18"},
        // Copy and move both set: the first bit wins and only it is stored,
        // so the document does not move files while the page says copy.
        {"6", 1424, false, false, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored)
            m_doc->SetUserInfo("FileSaveLocationType", c.stored);
        m_doc->SetUserInfo("FileSaveLocationUserPath", "/kept/");
        COstrivaneConfigWnd& wnd = Open(4);
        EXPECT_TRUE(Ctrl<QRadioButton>(c.radio)->isChecked());
        EXPECT_EQ(Ctrl<QCheckBox>(1426)->isChecked(), c.inDb);
        EXPECT_EQ(Ctrl<QCheckBox>(1427)->isChecked(), c.deleteLocal);
        // With radio 1423 the folder field and its browse button are disabled; with either other
        // radio they are enabled.
        const bool pathOnly = c.radio == 1423;
        EXPECT_EQ(Ctrl<QLineEdit>(1026)->isEnabled(), !pathOnly);
        EXPECT_EQ(Ctrl<CImageRgnButton>(1192)->isEnabled(), !pathOnly);
        // A stored folder that does not exist shows the default one.
        EXPECT_EQ(Ctrl<QLineEdit>(1026)->text(), m_folders.DataFolder() + "KVEData/");
        ClickOk();
        EXPECT_EQ(wnd.result(), IDOK);
        EXPECT_EQ(Info("FileSaveLocationType"), QLatin1String(c.after));
        // No folder was chosen: the stored one stays as it was.
        EXPECT_EQ(Info("FileSaveLocationUserPath"), QStringLiteral("/kept/"));
    }
}

TEST_F(ConfigWndTest, OkWithNothingChosenStoresNoAttachmentFolder)
{
    // The default folder is never written down as a full path: it has to
    // follow the data folder when that is copied to another home.
    for (const char* type : {"2", "4", "18", "12"}) {
        SCOPED_TRACE(type);
        // The path row is deleted before each type, so the count below shows whether OK wrote one.
        ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(
            "Delete From UserInfo Where VariableName = 'FileSaveLocationUserPath'"));
        m_doc->SetUserInfo("FileSaveLocationType", type);
        COstrivaneConfigWnd& wnd = Open(4);
        ClickOk();
        EXPECT_EQ(wnd.result(), IDOK);
        EXPECT_EQ(Info("FileSaveLocationType"), QLatin1String(type));
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(
            "Select count(*) From UserInfo Where VariableName = 'FileSaveLocationUserPath'");
        ASSERT_TRUE(rs && !rs->IsEOF());
        EXPECT_EQ(rs->GetValueAt(0).ToString(), "0");
    }
}

TEST_F(ConfigWndTest, AttachmentFolderComesOnlyFromLocalFolderPicker)
{
    const QString chosen = m_folders.Path("home") + "/attach";
    QDir().mkpath(chosen);
    Open(4);
    QLineEdit* edit = Ctrl<QLineEdit>(1026);
    EXPECT_TRUE(edit->isReadOnly());
    // Radio 1424 enables the field and its browse button.
    Click(Ctrl<QRadioButton>(1424));
    EXPECT_TRUE(edit->isEnabled());
    CImageRgnButton* browse = Ctrl<CImageRgnButton>(1192);

    testsupport::Prompt().QueuePath(""); // cancelled: nothing changes
    Click(browse);
    EXPECT_EQ(edit->text(), m_folders.DataFolder() + "KVEData/");

    testsupport::Prompt().QueuePath("smb://server/share"); // no local folder
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10311);
    testsupport::Prompt().QueuePath(chosen);
    Click(browse);
    EXPECT_EQ(edit->text(), chosen + "/");
    ClickOk();
    EXPECT_EQ(Info("FileSaveLocationType"), "2");
    EXPECT_EQ(Info("FileSaveLocationUserPath"), chosen + "/");
}

namespace {

// The detail of the last message asked with a detail.
QString LastDetail()
{
    // Later calls overwrite earlier ones, so this returns the detail of the last message shown
    // with one, or "" when none had a detail.
    QString detail;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        if (call.kind == CScriptedPrompt::Kind::Message && !call.text.isEmpty())
            detail = call.text;
    return detail;
}

} // namespace

// A folder that cannot take files is refused by the picker at once, by its
// cause; the folder in force stays and nothing is stored. Root writes into
// any folder whatever its mode: the mode row then picks as an ordinary user
// (this thread's file-system user), and an immutable folder refuses root too.
TEST_F(ConfigWndTest, ThePickerRefusesAFolderThatCannotTakeFilesWithItsCause)
{
    // Under root, the mode row runs its click with file-system user id 61301, because root would
    // write through mode 555. The home folders are opened to 0711 so that user can pass through
    // them without listing them. The immutable row refuses root as well.
    const bool root = ::geteuid() == 0;
    const uid_t user = 61301;
    const struct {
        const char* name;
        std::function<bool(const QString&)> spoil;
        int cause;
        bool asUser;
    } cases[] = {
        {"missing", [](const QString& f) { return QDir(f).removeRecursively(); }, IDS_19072, false},
        {"a file in its place",
         [](const QString& f) {
             QDir(f).removeRecursively();
             QFile file(f);
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
         },
         IDS_19072, false},
        {"mode 555",
         [&](const QString& f) {
             // Under root, the folder is first given to user 61301, so mode 0555 denies that user
             // writing; otherwise the mode alone denies the current user.
             return (!root || ::chown(QFile::encodeName(f).constData(), user, user) == 0)
                    && ::chmod(QFile::encodeName(f).constData(), 0555) == 0;
         },
         IDS_19073, root},
        {"immutable", [](const QString& f) { return testsupport::SetImmutable(f, true); }, IDS_19073, false},
    };
    // The ordinary user reaches the folders.
    for (const QString& folder : {testsupport::PrivateRoot(), QFileInfo(m_folders.Path("home")).absolutePath(),
                                  m_folders.Path("home")})
        ::chmod(QFile::encodeName(folder).constData(), 0711);
    ASSERT_TRUE(m_doc->SetUserInfo("FileSaveLocationType", "2"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Prompt().Reset();
        const QString folder = m_folders.Path("home") + "/store" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Only the immutable row may fail to spoil, where the file system or process cannot set
        // the flag; that row is then skipped.
        if (!c.spoil(folder)) {
            ASSERT_STREQ(c.name, "immutable");
            std::cerr << "no immutable folders here: row left out\n";
            continue;
        }
        Open(4);
        QLineEdit* edit = Ctrl<QLineEdit>(1026);
        const QString before = edit->text();
        testsupport::Prompt().QueuePath(folder);
        testsupport::Prompt().QueueAnswer(IDOK, c.cause);
        // The log's size before the click, so only text written by this pick is searched.
        const qsizetype logBefore = shelltest::ProcessLogText().size();
        // setfsuid returns the previous file-system user id, which is put back right after the
        // click; -1 marks rows that do not switch.
        const int fsuid = c.asUser ? ::setfsuid(user) : -1;
        Click(Ctrl<CImageRgnButton>(1192));
        if (c.asUser)
            ::setfsuid(uid_t(fsuid));
        EXPECT_EQ(OstrivaneConfigWndAskedMessages(), QList<int>{c.cause});
        EXPECT_EQ(LastDetail(), folder);
        EXPECT_EQ(edit->text(), before);
        EXPECT_TRUE(shelltest::ProcessLogText().mid(logBefore).contains("Folder cannot take attachments [" + folder + "]"));
        ClickOk();
        // OK after the refused pick stores no folder.
        EXPECT_EQ(Info("FileSaveLocationUserPath"), "");
        // The folder is made writable again so later cleanup can remove it.
        testsupport::SetImmutable(folder, false);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

// A full folder: a small file system of the test's own, mounted and filled,
// which only a mount namespace of its own allows (the ctest entry
// shell_full_folder runs this case there).
TEST_F(ConfigWndTest, InItsOwnMountNamespaceThePickerRefusesAFullFolder)
{
    // Mounting needs a mount namespace of the test's own; without one, the case is skipped.
    if (!testsupport::InOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own (ctest entry shell_full_folder)";
    const QString folder = m_folders.Path("home") + "/full";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A 64 KiB tmpfs over the folder gives a file system small enough to fill quickly.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k"), 0) << strerror(errno);
    // Unmounts when the case ends, even when an ASSERT returns early.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{QFile::encodeName(folder)};
    QFile filler(folder + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // Writes 4096-byte blocks until a write or flush fails. The flush is needed because QFile
    // buffers writes, and a buffered write succeeds even when the disk is full.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    ASSERT_TRUE(m_doc->SetUserInfo("FileSaveLocationType", "2"));
    Open(4);
    QLineEdit* edit = Ctrl<QLineEdit>(1026);
    const QString before = edit->text();
    testsupport::Prompt().QueuePath(folder);
    // The picker refuses the full folder with IDS_19074 and the folder as detail; the field keeps
    // its old path.
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19074);
    Click(Ctrl<CImageRgnButton>(1192));
    EXPECT_EQ(OstrivaneConfigWndAskedMessages(), QList<int>{IDS_19074});
    EXPECT_EQ(LastDetail(), folder);
    EXPECT_EQ(edit->text(), before);
}

// The settings on a full disk: the folder that holds the settings file is a
// small file system of the test's own, filled to the last block (ctest entry
// shell_full_folder). Two settings changed and OK pressed: the window says the
// disk is full and which folder, stays open, and the file keeps every byte;
// once there is room again the earlier settings are read.
TEST_F(ConfigWndTest, InItsOwnMountNamespaceSettingsOnAFullDiskAreToldAndKeptWhole)
{
    // Needs a mount namespace of its own, as the case above does.
    if (!testsupport::InOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own (ctest entry shell_full_folder)";
    const QString folder = m_folders.DataFolder();
    // The document is closed before the tmpfs is mounted over its folder, which would hide the
    // open files. The templates are then copied into the new file system and the document is
    // opened again there.
    m_doc.reset();
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4m"), 0) << strerror(errno);
    struct Unmount {
        QByteArray path;
        // MNT_DETACH lets the unmount go ahead even while files on it are still open, as after an
        // early ASSERT.
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(folder)};
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
        ASSERT_FALSE(shelltest::CopyTemplate(name, folder).isEmpty());
    m_doc = std::make_unique<CTrellaneDoc>(folder + "KVEData.vdb", folder + "KVEFile.vdb");
    COstrivaneConfig config;
    // Known values are stored first, so the ini file has content to keep and the end of the case
    // has values to read back.
    ASSERT_TRUE(config.SetStartWindow(1) && config.SetTransparentLevel(100) && config.SetDayOfTheWeek(1)
                && config.SetBGColor(0));
    WriteIni("EnableTransparentLevel", "1");
    const QString kve = config.GetPath();
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(kve);
    ASSERT_FALSE(before.isEmpty());

    COstrivaneConfigWnd& wnd = Open();
    auto* general = Page<COstrivaneConfigGeneralWnd>(0);
    ASSERT_NE(general, nullptr);
    {
        // The disk is filled only after the window has loaded the settings, so the failure comes
        // at OK.
        QFile filler(folder + "filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // Two changes: start-view radio 3, and the next day in the combo.
    Click(general->GetStartViewGroup()->button(3));
    QTest::keyClick(general->GetDayOfWeekCombo(), Qt::Key_Down);
    ASSERT_EQ(general->GetDayOfWeekCombo()->currentIndex(), 1);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19081);
    ClickOk();
    EXPECT_EQ(OstrivaneConfigWndAskedMessages(), QList<int>{IDS_19081});
    // The detail is IDS_19082's text filled in with the folder of the ini file.
    EXPECT_EQ(LastDetail(), StringTableText(IDS_19082).arg(QFileInfo(kve).absolutePath()));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(bytesOf(kve), before);
    // No temporary ".KVE.ini.*" file may be left beside the ini file.
    EXPECT_EQ(QDir(folder).entryList({".KVE.ini.*"}, QDir::Files | QDir::Hidden), QStringList());
    m_wnd.reset();

    // Room again: the settings read are the earlier ones.
    ASSERT_TRUE(QFile::remove(folder + "filler"));
    EXPECT_EQ(COstrivaneConfig().GetStartWindow(), 1);
    EXPECT_EQ(COstrivaneConfig().GetDayOfTheWeek(), 1);
    // The document is closed and the ini file removed before Unmount runs at the end of the case.
    m_doc.reset();
    QFile::remove(kve);
}

// For each starting value, OK without a click stores it unchanged, and OK after one click stores
// the other value.
TEST_F(ConfigWndTest, CarryOverBoxRoundTrips)
{
    for (const char* before : {"1", "0"}) {
        SCOPED_TRACE(before);
        m_doc->SetUserInfo("IncompletePrimaryTaskImport", before);
        Open(3);
        QCheckBox* box = Ctrl<QCheckBox>(1444);
        EXPECT_EQ(box->isChecked(), QLatin1String(before) == "1");
        ClickOk();
        EXPECT_EQ(Info("IncompletePrimaryTaskImport"), QLatin1String(before));
        Open(3);
        Click(Ctrl<QCheckBox>(1444));
        ClickOk();
        EXPECT_EQ(Info("IncompletePrimaryTaskImport"), QLatin1String(before) == "1" ? "0" : "1");
    }
}

// ---- calendar page --------------------------------------------------------------

// Every button under root leaves its label room: an image button the label's
// width in its own font plus its margins, a push button the same with the
// style's margins, a check box or radio button its size hint.
void ExpectLabelsFit(QWidget* root, const QString& where)
{
    // The mnemonic '&' is removed because it is not drawn, and buttons without a label are
    // skipped.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        QString text = button->text();
        text.remove(u'&');
        if (text.isEmpty())
            continue;
        // The trace names the place and label of each button checked.
        SCOPED_TRACE((where + u' ' + text).toStdString());
        if (auto* image = qobject_cast<CImageRgnButton*>(button)) {
            EXPECT_GE(image->width(), QFontMetrics(CImageRgnButton::LabelFont(image->GetKind())).horizontalAdvance(text)
                                          + 2 * CImageRgnButton::kLabelMargin);
        } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            EXPECT_GE(button->width(), button->sizeHint().width());
        } else {
            EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(text)
                                           + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
        }
    }
}

// Each page is selected before it is checked, so its buttons have their shown sizes. The window's
// own buttons and both password dialogs the lock page opens are checked after the pages.
TEST_F(ConfigWndTest, EveryButtonOfEveryPageFitsItsLabel)
{
    // The release button shows only with a password.
    ASSERT_TRUE(m_doc->SetUserInfo("ProgramPassword", "x"));
    COstrivaneConfigWnd& wnd = Open();
    for (int i = 0; i < COstrivaneConfigWnd::kPageCount; ++i) {
        SelectPage(i);
        ExpectLabelsFit(wnd.GetPage(i), QStringLiteral("page %1").arg(i));
    }
    ExpectLabelsFit(&wnd, QStringLiteral("window"));
    // The password dialogs the lock page opens.
    CSettingPasswordDlg setting(&wnd);
    ExpectLabelsFit(&setting, QStringLiteral("setting"));
    CFindPasswordDlg find(nullptr);
    ExpectLabelsFit(&find, QStringLiteral("find"));
}

TEST_F(ConfigWndTest, PathFieldsShowTheirStartAndTipTheWholePath)
{
    // 12 'd' and 40 'e' make the path wider than each field, as asserted below.
    const QString deep = m_folders.Path("tmp") + "/" + QString(12, u'd') + "/" + QString(40, u'e') + "/";
    ASSERT_TRUE(QDir().mkpath(deep));
    m_doc->SetUserInfo("FileSaveLocationType", "2");
    m_doc->SetUserInfo("FileSaveLocationUserPath", deep);
    Open(4);
    auto* folder = Ctrl<QLineEdit>(COstrivaneConfigFileSaveLocationWnd::IDC_FOLDER);
    ASSERT_TRUE(folder);
    SelectPage(5);
    // Page 5 has exactly two fields: the general-data path and the file-data path.
    const QList<QLineEdit*> dataFiles = m_wnd->GetPage(5)->findChildren<QLineEdit*>();
    ASSERT_EQ(dataFiles.size(), 2);
    for (QLineEdit* edit : QList<QLineEdit*>{folder, dataFiles[0], dataFiles[1]}) {
        SCOPED_TRACE(edit->text().toStdString());
        ASSERT_GT(QFontMetrics(edit->font()).horizontalAdvance(edit->text()), edit->width());
        // A cursor at 0 keeps the start of the path in view, while the tooltip carries the whole
        // path.
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_EQ(edit->toolTip(), edit->text());
        // The start is what the field shows: its first letter sits at the
        // left edge of the picture.
        const QImage shown = edit->grab().toImage();
        int firstInk = -1;
        for (int x = 0; x < shown.width() && firstInk < 0; ++x)
            for (int y = 3; y < shown.height() - 3; ++y)
                if (qGray(shown.pixel(x, y)) < 110) {
                    firstInk = x;
                    break;
                }
        EXPECT_GE(firstInk, 0);
        EXPECT_LT(firstInk, 12);
    }
    EXPECT_EQ(folder->text(), deep);
}

// The note wraps only at blanks: joined with blanks, the lines equal the note's simplified text.
// Each line fits the width without edge blanks, lines step by the font's line spacing, and all
// lines fit the height.
TEST_F(ConfigWndTest, StorageNoteBreaksAtBlanksWithTheFontsLineSpacing)
{
    Open(4);
    CCommonStaticCtrl* note = m_wnd->GetPage(4)->findChild<CCommonStaticCtrl*>();
    ASSERT_TRUE(note);
    const QStringList lines = note->WrappedLines();
    ASSERT_GE(lines.size(), 2);
    // Put back together at blanks, the lines are the note: no word was cut.
    EXPECT_EQ(lines.join(u' '), note->text().simplified());
    const QFontMetrics metrics(note->font());
    for (const QString& line : lines) {
        EXPECT_LE(metrics.horizontalAdvance(line), note->width()) << line.toStdString();
        EXPECT_FALSE(line.startsWith(u' ') || line.endsWith(u' ')) << line.toStdString();
    }
    EXPECT_EQ(note->LineStep(), metrics.lineSpacing());
    // Every line fits inside the note.
    EXPECT_LE(lines.size() * note->LineStep(), note->height());
}

// Calendar-page helpers: adding calendars with a use flag and an access role, the texts of a list
// or combo, and the stored row of a calendar.
class ConfigCalenderTest : public ConfigWndTest
{
protected:
    // Both key and summary are set to key; NewData must return 0.
    void AddCalendar(const QString& key, int used, int role)
    {
        CQDCalender calendar;
        calendar.used = used;
        calendar.accessRole = role;
        calendar.summary = key;
        ASSERT_EQ(m_doc->NewData(&calendar, key), 0);
    }
    // A is used and writable, B is used but read-only, and C is unused though owned.
    void AddThree()
    {
        AddCalendar("A", 1, CQDCalender::AccessWriter);
        AddCalendar("B", 1, CQDCalender::AccessReader);
        AddCalendar("C", 0, CQDCalender::AccessOwner);
    }
    static QStringList Texts(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    static QStringList Texts(const QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // The stored calendar of that key (used, IsDelete), or (-1, -1).
    QPair<int, int> Stored(const QString& key)
    {
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(
            QStringLiteral("Select used, IsDelete From QDCalender Where GUIDKey = ?"), {key});
        if (!rs || rs->IsEOF())
            return {-1, -1};
        return {rs->GetValueAt(0).ToString().toInt(), rs->GetValueAt(1).ToString().toInt()};
    }
    void ClickId(int id) { Click(Ctrl<QWidget>(id)); }
    void SelectRow(QListWidget* list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // The calendar page is index 6.
    COstrivaneConfigCalender* Calender() const { return Page<COstrivaneConfigCalender>(6); }
};

// The own calendar comes first among the shown ones, and unused C is in the other list. The
// default combo holds the own calendar and A, but not read-only B.
TEST_F(ConfigCalenderTest, ListsSplitByUseAndDefaultOnlyWritable)
{
    AddThree();
    Open(6);
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner", "A", "B"}));
    EXPECT_EQ(Texts(Calender()->GetOtherList()), (QStringList{"C"}));
    EXPECT_EQ(Texts(Calender()->GetDefaultCombo()), (QStringList{"TolvaranPlanner", "A"}));
}

// Hide all moves every calendar but the own one, so C, B and A end in the other list in that
// order. Hiding the own calendar alone asks IDS_10603 and leaves it where it is.
TEST_F(ConfigCalenderTest, OwnCalendarNeverLeavesShownList)
{
    AddThree();
    Open(6);
    ClickId(COstrivaneConfigCalender::IDC_HIDE_ALL);
    EXPECT_TRUE(OstrivaneConfigWndAskedMessages().isEmpty());
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner"}));
    EXPECT_EQ(Texts(Calender()->GetOtherList()), (QStringList{"C", "B", "A"}));
    SelectRow(Calender()->GetShownList(), 0);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10603);
    ClickId(COstrivaneConfigCalender::IDC_HIDE_SELECTED);
    EXPECT_EQ(OstrivaneConfigWndAskedMessages(), QList<int>{IDS_10603});
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner"}));
}

// Once C comes across, the shown list is own, A, B, C, so row 3 is C; after it goes back, row 1 is
// A. Apply stores A as unused, leaves C and B as they were, keeps the own calendar as default and
// sends a refresh.
TEST_F(ConfigCalenderTest, MovedAndBackIsUnchangedAndMovedIsFlippedOnApply)
{
    AddThree();
    Open(6);
    SelectRow(Calender()->GetOtherList(), 0); // C across
    ClickId(COstrivaneConfigCalender::IDC_SHOW_SELECTED);
    SelectRow(Calender()->GetShownList(), 3); // and back
    ClickId(COstrivaneConfigCalender::IDC_HIDE_SELECTED);
    SelectRow(Calender()->GetShownList(), 1); // A hidden
    ClickId(COstrivaneConfigCalender::IDC_HIDE_SELECTED);
    Click(m_wnd->GetApplyButton());
    EXPECT_EQ(Stored("C"), qMakePair(0, 0));
    EXPECT_EQ(Stored("A"), qMakePair(0, 0));
    EXPECT_EQ(Stored("B"), qMakePair(1, 0));
    EXPECT_EQ(Info("DefaultCalender"), "TolvaranPlanner");
    EXPECT_FALSE(m_frame.Params(UM_REFRESH_VIEW).isEmpty());
}

// Delete without a selection asks IDS_10046. With C selected it asks IDS_10047, removes C from the
// list and stores IsDelete 1 at once, so Cancel does not bring it back.
TEST_F(ConfigCalenderTest, DeleteIsStoredAtOnceAndSurvivesCancel)
{
    AddThree();
    Open(6);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10046);
    ClickId(COstrivaneConfigCalender::IDC_DELETE); // nothing selected
    SelectRow(Calender()->GetOtherList(), 0);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10047);
    ClickId(COstrivaneConfigCalender::IDC_DELETE);
    EXPECT_EQ(Calender()->GetOtherList()->count(), 0);
    ClickCancel();
    EXPECT_EQ(Stored("C"), qMakePair(0, 1));
}

// Only abc@x is added. "a" is not a whole name and "" names nothing, so both show the own
// calendar, while "ABC@X" shows abc@x. Apply stores the shown name and sends exactly one refresh.
TEST_F(ConfigCalenderTest, DefaultMatchesWholeNameIgnoringCase)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"a", "TolvaranPlanner"}, {"ABC@X", "abc@x"}, {"", "TolvaranPlanner"}};
    AddCalendar("abc@x", 1, CQDCalender::AccessOwner);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        m_doc->SetUserInfo("DefaultCalender", c.stored);
        Open(6);
        EXPECT_EQ(Calender()->GetDefaultCombo()->currentText(), QLatin1String(c.shown));
        m_frame.m_messages.clear();
        Click(m_wnd->GetApplyButton());
        EXPECT_EQ(Info("DefaultCalender"), QLatin1String(c.shown));
        EXPECT_EQ(m_frame.Params(UM_REFRESH_VIEW).size(), 1);
    }
}

// With no hook set, Add leaves the list as it was. With the hook, the run that returns IDCANCEL
// reloads nothing, and the run returning IDOK reloads and shows new@x, which was already in the
// document.
TEST_F(ConfigCalenderTest, AddRunsAccountSlotAndReloadsOnlyAfterOk)
{
    Open(6);
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner"}));
    EXPECT_EQ(Texts(Calender()->GetDefaultCombo()), (QStringList{"TolvaranPlanner"}));
    AddCalendar("new@x", 1, CQDCalender::AccessOwner);
    ClickId(COstrivaneConfigCalender::IDC_ADD); // empty slot: not IDOK
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner"}));
    // The hook returns IDCANCEL on its first run and IDOK afterwards.
    int runs = 0;
    ShellHooks().runGoogleAuthDlg = [&runs](QWidget*) { return ++runs == 1 ? IDCANCEL : IDOK; };
    ClickId(COstrivaneConfigCalender::IDC_ADD);
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner"}));
    ClickId(COstrivaneConfigCalender::IDC_ADD);
    EXPECT_EQ(Texts(Calender()->GetShownList()), (QStringList{"TolvaranPlanner", "new@x"}));
}

// ---- screenshots -------------------------------------------------------------------

TEST_F(ConfigCalenderTest, ShotOfEveryPage)
{
    // Each page is selected and checked as shown before its picture is saved as
    // config-page-<index>.
    AddThree();
    COstrivaneConfigWnd& wnd = Open();
    for (int i = 0; i < COstrivaneConfigWnd::kPageCount; ++i) {
        SelectPage(i);
        ASSERT_EQ(wnd.GetCurrentPage(), i);
        testsupport::SaveShot(&wnd, QStringLiteral("config-page-%1").arg(i));
    }
}

} // namespace
