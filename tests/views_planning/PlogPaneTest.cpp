// The daily-record pane and its entry dialog: paging and sorting, the record
// commands (cut, copy, paste, delete, regroup) with the rows they store, the
// order of a cut paste, copying rows as text, the keys the pane leaves to the
// main window, attachments in the dialog, and the view's answers.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "PlogTestKit.h"
#include "data/PrimaryTask.h"
#include "dialogs/ContentEdit.h"
#include "support/TestSupport.h"
#include "data/QDRecordset.h"
#include "platform/gui/WindowUtil.h"
#include "ui/ShellHooks.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "views/planning/AddHistoryDlg.h"
#include "views/planning/ImageViewer.h"
#include "views/planning/PhoneHistoryListCtrl.h"
#include "views/planning/PlogGroupListWnd.h"
#include "views/planning/PlogView.h"
#include "views/planning/PlogWnd.h"

using namespace plogtest;

namespace {

// Fixture that builds a CPlogWnd on demand. The entry dialog is replaced through ShellHooks by a
// scripted one, so setting edit and answer before a command decides what the dialog changes and
// returns.
class PlogPaneTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        // The hook captures this, so edit and answer are read at the moment each dialog is
        // created, not when the hook is installed.
        ShellHooks().createPlogEntryDlg = [this](QWidget*, BOOL) -> std::unique_ptr<IPlogEntryDlg> {
            auto dialog = std::make_unique<CScriptedEntryDlg>(edit, answer);
            lastGroup = &dialog->group;
            return dialog;
        };
    }
    void TearDown() override
    {
        // The pane goes first, while the hook still exists and before the base teardown.
        pane.reset();
        ShellHooks().createPlogEntryDlg = {};
        PlogFixture::TearDown();
    }
    // A shown pane whose grid holds rows records a page.
    void MakePane(int rows = 10)
    {
        // Grows the height one pixel at a time from 100 until the grid shows exactly rows records,
        // since the page size follows the visible row count. It fails if no height below 1200
        // fits.
        pane = std::make_unique<CPlogWnd>(nullptr);
        pane->resize(900, 120);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        for (int h = 100; h < 1200 && pane->Grid()->GetVisibleRowCount() != rows; ++h) {
            pane->resize(900, h);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(pane->Grid()->GetVisibleRowCount(), rows);
        // Refreshes after sizing, so the first page loads with its final size.
        pane->Refresh();
    }
    // Lists the first string of each cell's item in grid order, using an empty string for a cell
    // without an item.
    QStringList Texts() const
    {
        QStringList texts;
        for (GXPOSITION pos = pane->Grid()->GetFirstCellPosition(); pos;) {
            GXCell* cell = pane->Grid()->GetNextCell(pos);
            texts << (cell->GetItem() ? *cell->GetItem()->GetString(0) : QString());
        }
        return texts;
    }
    void SelectGroup(const QString& name)
    {
        CPlogGroup group;
        group.Content = name;
        pane->Groups()->SelectGroup(group);
    }
    void SelectRow(int row)
    {
        // Clears the selection first, so only the given row ends up selected.
        pane->Grid()->SelectCellAt(-1, -1, false);
        pane->Grid()->SelectCellAt(row, -1, true);
    }
    // Returns the first column of the first row as text, or an empty string when the query fails
    // or returns no row.
    QString Scalar(const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(sql, params);
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QString();
    }
    void AddNumbered(int n, const QString& group = QStringLiteral("업무"))
    {
        // Names run r00, r01 and so on. The day cycles through 1 to 28 and the minute equals i, so
        // every record gets its own time.
        for (int i = 0; i < n; ++i)
            AddPlog(group, QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')), COleDateTime(2025, 9, 1 + i % 28, 9, i, 0));
    }

    std::unique_ptr<CPlogWnd> pane;
    std::function<void(CPlog&)> edit;
    int answer = IDOK;
    QString* lastGroup = nullptr;
};

} // namespace

TEST_F(PlogPaneTest, PagesWrapAroundAndKeepToTheGroup)
{
    AddNumbered(25);
    AddNumbered(3, QStringLiteral("개인"));
    MakePane(10);
    // 25 + 3 records make 28, counted before any group is chosen.
    EXPECT_EQ(pane->GetGroupCount(), 28);
    SelectGroup(QStringLiteral("업무"));
    // 25 records at 10 per page make 3 pages, the last holding 5.
    EXPECT_EQ(pane->GetPageCount(), 3);
    EXPECT_EQ(Texts().size(), 10);
    pane->GoToPage(3);
    EXPECT_EQ(Texts().size(), 5);
    // Stepping forward from page 3 wraps to page 1, and stepping back from page 1 wraps to page 3.
    pane->StepPage(true, false);
    EXPECT_EQ(pane->GetCurrentPage(), 1);
    pane->StepPage(false, false);
    EXPECT_EQ(pane->GetCurrentPage(), 3);
    // Another group keeps the page number, clamped to its pages.
    SelectGroup(QStringLiteral("개인"));
    // 개인 has 3 records and so one page: the page 3 carried over becomes 1.
    EXPECT_EQ(pane->GetCurrentPage(), 1);
    EXPECT_EQ(pane->GetPageCount(), 1);
    EXPECT_EQ(Texts().size(), 3);
    // A group without records still has a page.
    AddGroup(QStringLiteral("빈"));
    // Refresh makes the new empty group selectable.
    pane->Refresh();
    SelectGroup(QStringLiteral("빈"));
    EXPECT_EQ(pane->GetPageCount(), 1);
    EXPECT_TRUE(Texts().isEmpty());

    // The first header column sorts by date with its direction flipped.
    SelectGroup(QStringLiteral("업무"));
    pane->GoToPage(2);
    const int before = pane->GetSortDirection(2);
    SendMessage(pane.get(), UM_GX_SORT, 0, 0);
    EXPECT_EQ(pane->GetSortKey(), 2);
    EXPECT_EQ(pane->GetSortDirection(2), before ? 0 : 1);
    // Sorting also returns to page 1.
    EXPECT_EQ(pane->GetCurrentPage(), 1);
}

TEST_F(PlogPaneTest, TheBlockOfPageButtonsStartsAtEachTenth)
{
    AddNumbered(20);
    // One visible row makes 20 records into 20 pages. Pages 1 to 10 share the block starting at 1,
    // and pages 11 to 20 the block starting at 11.
    MakePane(1);
    SelectGroup(QStringLiteral("업무"));
    ASSERT_EQ(pane->GetPageCount(), 20);
    for (auto [page, block] : {std::pair{10, 1}, {11, 11}, {20, 11}, {1, 1}}) {
        pane->GoToPage(page);
        EXPECT_EQ(pane->GetBlockStart(), block) << page;
    }
}

TEST_F(PlogPaneTest, CutPasteMovesTheRecordAndCopyPasteAddsOne)
{
    // Location is set after adding, so the test can check that a cut paste keeps fields other than
    // the group.
    CPlog* moving = AddPlog(QStringLiteral("업무"), QStringLiteral("moving"), COleDateTime(2025, 9, 3, 9, 0, 0));
    moving->Location = QStringLiteral("Seoul");
    ASSERT_EQ(m_doc->UpdateData(moving), 0);
    AddPlog(QStringLiteral("개인"), QStringLiteral("other"), COleDateTime(2025, 9, 4, 9, 0, 0));
    MakePane();
    SelectGroup(QStringLiteral("업무"));
    SelectRow(0);
    // Cut alone changes nothing stored. Pasting into 개인 moves the record, so two live records
    // remain, not three.
    SendMessage(pane.get(), WM_COMMAND, ID_PLOG_CUT, 0);
    SelectGroup(QStringLiteral("개인"));
    SendMessage(pane.get(), WM_COMMAND, ID_PLOG_PASTE, 0);
    const QString key = moving->GetGUIDKey();
    EXPECT_EQ(Scalar(QStringLiteral("Select count(*) From Plog Where IsDelete = 0")), QStringLiteral("2"));
    CRecordPtrList list;
    m_doc->SetSearchMode();
    ASSERT_EQ(m_doc->GetData(DT_PLOG, list), 0);
    const CPlog* moved = nullptr;
    for (CBaseData* r : list)
        if (r->GetGUIDKey() == key)
            moved = static_cast<const CPlog*>(r);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Group.Content, QStringLiteral("개인"));
    EXPECT_EQ(moved->Location, QStringLiteral("Seoul"));
    EXPECT_EQ(moved->GetCreateTime().m_dt, COleDateTime(2025, 10, 8, 10, 0, 0).m_dt);

    // Copy and paste under "전체": a new record in "기타".
    SelectGroup(QStringLiteral("개인"));
    SelectRow(0);
    // wParam 1 copies and 3 pastes, as the counts show: the copy leaves 2 live records and the
    // paste makes 3.
    SendMessage(pane.get(), UM_GX_CLIPBOARD, 1, 0);
    SelectGroup(QStringLiteral("전체"));
    SendMessage(pane.get(), UM_GX_CLIPBOARD, 3, 0);
    EXPECT_EQ(Scalar(QStringLiteral("Select count(*) From Plog Where IsDelete = 0")), QStringLiteral("3"));
    // Under 전체 the pasted record goes to 기타, and the group list follows it there.
    EXPECT_EQ(pane->Groups()->GetSelectedGroupName(), QStringLiteral("기타"));
}

TEST_F(PlogPaneTest, APastedCutTaskIsDeletedOnlyOnceTheRecordIsStored)
{
    // The task is a different kind of record. Pasting it into the pane makes a record from it, and
    // only then is the task deleted.
    CPrimaryTask task;
    task.Content = QStringLiteral("task");
    task.TaskDate = COleDateTime(2025, 10, 8, 0, 0, 0);
    ASSERT_EQ(m_doc->NewData(&task), 0);
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    MakePane();

    // The insert is refused: the task stays, and so does its clipboard key.
    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(
        QStringLiteral("Create Temp Trigger no_plog Before Insert On Plog Begin Select raise(abort, 'blocked'); End")));
    m_doc->AddClipboardData(&task, 1, none);
    // Replies for the two prompts the failed paste brings up.
    Answer(IDS_10187);
    Answer(IDS_10056);
    SendMessage(pane.get(), WM_COMMAND, ID_PLOG_PASTE, 0);
    EXPECT_EQ(Scalar(QStringLiteral("Select IsDelete From Primarytask Where GUIDKey = ?"), {task.GetGUIDKey()}),
              QStringLiteral("0"));
    // The clipboard still holds the task's key, so the same paste can be tried again.
    EXPECT_EQ(m_doc->GetClipboardList().GetHead()->GetGUIDKey(), task.GetGUIDKey());

    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral("Drop Trigger no_plog")));
    // With the trigger gone, the retry stores the record, marks the task IsDelete = 1 and clears
    // the clipboard key.
    SendMessage(pane.get(), WM_COMMAND, ID_PLOG_PASTE, 0);
    EXPECT_EQ(Scalar(QStringLiteral("Select Content From Plog Where IsDelete = 0")), QStringLiteral("task"));
    EXPECT_EQ(Scalar(QStringLiteral("Select IsDelete From Primarytask Where GUIDKey = ?"), {task.GetGUIDKey()}),
              QStringLiteral("1"));
    EXPECT_TRUE(m_doc->GetClipboardList().GetHead()->GetGUIDKey().isEmpty());
}

TEST_F(PlogPaneTest, DeleteAllTakesOnlyTheShownPage)
{
    AddNumbered(25);
    MakePane(10);
    SelectGroup(QStringLiteral("업무"));
    // Page 2 of 25 records at 10 per page holds 10. Deleting all removes only those and leaves 15.
    pane->GoToPage(2);
    Answer(IDS_10050);
    SendMessage(pane.get(), WM_COMMAND, IDC_PLOG_DELETE_ALL, 0);
    EXPECT_EQ(Scalar(QStringLiteral("Select count(*) From Plog Where IsDelete = 0")), QStringLiteral("15"));

    // Nothing selected, nothing shown: the messages instead.
    pane->Grid()->SelectCellAt(-1, -1, false);
    Answer(IDS_10046);
    SendMessage(pane.get(), WM_COMMAND, IDC_PLOG_DELETE, 0);
    Answer(IDS_10044);
    SendMessage(pane.get(), WM_COMMAND, IDC_PLOG_EDIT, 0);
}

TEST_F(PlogPaneTest, EditingIntoAnotherGroupFollowsTheRecordAndCtrlCCopiesText)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("line1\nline2"), COleDateTime(2025, 9, 3, 9, 0, 0));
    AddGroup(QStringLiteral("개인"));
    MakePane();
    SelectGroup(QStringLiteral("업무"));
    SelectRow(0);

    // Ctrl+C on the grid puts text on the system clipboard: the title, then each content line
    // after a tab, ending in CRLF. It also puts one record on the record clipboard.
    QTest::keyClick(pane->Grid(), Qt::Key_C, Qt::ControlModifier);
    GXPOSITION first = pane->Grid()->GetFirstSelectedCellPosition();
    ASSERT_TRUE(first);
    const QString title = pane->Grid()->GetNextSelectedCell(first)->GetSecondText();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), title + QStringLiteral("\tline1\n\tline2\r\n"));
    EXPECT_EQ(m_doc->GetClipboardList().GetCount(), 1);

    // The scripted dialog moves the record to 개인. After the edit the pane selects 개인 and the
    // edited row, whose content stays as it was.
    edit = [](CPlog& plog) { plog.Group = CPlogGroup(); plog.Group.Content = QStringLiteral("개인"); };
    SendMessage(pane.get(), WM_COMMAND, IDC_PLOG_EDIT, 0);
    EXPECT_EQ(pane->Groups()->GetSelectedGroupName(), QStringLiteral("개인"));
    EXPECT_EQ(pane->Grid()->GetSelectedCount(), 1);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("line1\nline2")});
}

namespace {

// A window that keeps the keys it is given (presses of a modifier alone
// aside: the test's Alt press comes on its own first).
class CKeyRecorder : public QWidget
{
public:
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Lone modifier presses are dropped, so each case compares a single combination.
        if (key != Qt::Key_Alt && key != Qt::Key_Control && key != Qt::Key_Shift)
            keys << event->keyCombination();
    }
};

} // namespace

TEST_F(PlogPaneTest, MainWindowKeysLeaveThePaneAndEscapeAndEnterStayInIt)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("a"), COleDateTime(2025, 9, 3, 9, 0, 0));
    AddPlog(QStringLiteral("업무"), QStringLiteral("b"), COleDateTime(2025, 9, 2, 9, 0, 0));
    // outer wraps the pane to catch keys that climb the parent chain. main stands as the main
    // window and catches the keys the pane hands over.
    CKeyRecorder outer;
    MakePane();
    pane->setParent(&outer);
    outer.resize(pane->size());
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
    CKeyRecorder main;
    SetMainWindow(&main);
    // Runs on every exit, including a failed ASSERT. It unparents the pane before outer is
    // destroyed, so Qt does not delete the pane that the unique_ptr also owns.
    const auto restore = qScopeGuard([this] {
        SetMainWindow(nullptr);
        pane->setParent(nullptr);
    });
    SelectGroup(QStringLiteral("업무"));
    int dialogs = 0;
    // Counts the dialogs opened. IDCANCEL makes Enter's edit leave the record unchanged.
    edit = [&dialogs](CPlog&) { ++dialogs; };
    answer = IDCANCEL;

    QWidget* grid = pane->Grid();
    QWidget* groups = pane->Groups()->GetList();
    const struct {
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool toMain;
        int clipboard; // records in the record clipboard afterwards
        int dialogs;   // entry dialogs opened so far
    } cases[] = {
        {grid, Qt::Key_X, Qt::ControlModifier, true, 0, 0},
        {grid, Qt::Key_V, Qt::ControlModifier, true, 0, 0},
        {grid, Qt::Key_A, Qt::ControlModifier, true, 0, 0},
        {grid, Qt::Key_Down, Qt::AltModifier, true, 0, 0},
        {groups, Qt::Key_Down, Qt::AltModifier, true, 0, 0},
        {groups, Qt::Key_Escape, Qt::NoModifier, false, 0, 0},
        {groups, Qt::Key_Return, Qt::NoModifier, false, 0, 0},
        {pane->DateBox(), Qt::Key_Return, Qt::NoModifier, false, 0, 0},
        {grid, Qt::Key_Escape, Qt::NoModifier, false, 0, 0},
        // The grid's own keys: Enter edits the selected record, Ctrl+C copies.
        {grid, Qt::Key_Return, Qt::NoModifier, false, 0, 1},
        {grid, Qt::Key_C, Qt::ControlModifier, false, 1, 1},
    };
    SelectRow(0);
    // Each case must leave this shown key, the single selection and the 업무 group unchanged.
    const QString shown = pane->ShownKey();
    ASSERT_FALSE(shown.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        // Selection and focus are set again for each case, so one case's effect does not carry
        // into the next.
        SelectRow(0);
        main.keys.clear();
        c.target->setFocus();
        QTest::keyClick(c.target, c.key, c.mods);
        // Keys meant for the main window arrive there exactly once with their modifiers; the
        // others never arrive.
        EXPECT_EQ(main.keys, c.toMain ? QList<QKeyCombination>{QKeyCombination(c.mods, c.key)} : QList<QKeyCombination>{});
        // Neither the record clipboard nor dialogs is reset, so both expected counts are running
        // totals across the cases.
        EXPECT_EQ(m_doc->GetClipboardList().GetCount(), c.clipboard);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(pane->Grid()->GetSelectedCount(), 1);
        EXPECT_EQ(pane->ShownKey(), shown);
        EXPECT_EQ(pane->Groups()->GetSelectedGroupName(), QStringLiteral("업무"));
        // None of them reaches the window around the pane (the grid's copy
        // key is the grid's business).
        if (c.key != Qt::Key_C) {
            EXPECT_TRUE(outer.keys.isEmpty());
        }
        outer.keys.clear();
    }
}

TEST_F(PlogPaneTest, TheViewAnswersEightAndRefreshReloadsNothing)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("a"), COleDateTime(2025, 9, 3, 9, 0, 0));
    CPlogView view(nullptr);
    view.resize(1000, 700);
    view.OnInitialUpdate();
    // The view answers UM_GET_VIEW_ID with VIEW_PLOG.
    EXPECT_EQ(SendMessage(&view, UM_GET_VIEW_ID, 0, 0), VIEW_PLOG);
    EXPECT_EQ(view.Pane()->Grid()->GetCellCount(), 1);
    AddPlog(QStringLiteral("업무"), QStringLiteral("b"), COleDateTime(2025, 9, 4, 9, 0, 0));
    // UM_REFRESH_VIEW returns 0 and keeps one cell although a second record exists. Only
    // UM_RELOAD_TODAYPLOG brings the second record in.
    EXPECT_EQ(SendMessage(&view, UM_REFRESH_VIEW, 0, 0), 0);
    EXPECT_EQ(view.Pane()->Grid()->GetCellCount(), 1);
    SendMessage(&view, UM_RELOAD_TODAYPLOG, 0, 0);
    EXPECT_EQ(view.Pane()->Grid()->GetCellCount(), 2);
    testsupport::SaveShot(&view, QStringLiteral("plog-view"));
}

// --- the entry dialog ---------------------------------------------------------------

namespace {

// Fixture for CAddHistoryDlg. The configure window is replaced by a hook that records the
// requested page and returns IDOK.
class AddHistoryTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        ShellHooks().runConfigureWnd = [this](QWidget*, std::function<void()>, int page) {
            configPages << page;
            return IDOK;
        };
        // With "1" the first attachment brings no notice. The test that sets "0" sees one
        // configure call and the value turn to "1".
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("PlogFileAddAction"), QStringLiteral("1")));
    }
    void TearDown() override
    {
        ShellHooks().runConfigureWnd = {};
        PlogFixture::TearDown();
    }
    QString File(const QString& name, int size = 100)
    {
        // Writes size bytes of 'x'. The FileLength checks rely on the default of 100.
        const QString path = Path(name);
        EXPECT_TRUE(Write(path, QByteArray(size, 'x')));
        return path;
    }
    // Drops files on the dialog at a point.
    static void Drop(CAddHistoryDlg& dialog, const QStringList& paths, QPoint at = QPoint(5, 40))
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        // The drop is sent only after drag-enter is accepted, because the ASSERT stops Drop
        // otherwise.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&dialog, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&dialog, &drop);
    }
    QStringList Names(CAddHistoryDlg& dialog)
    {
        QStringList names;
        // Lists the names in display order for four positions, leaving a position empty when it
        // has no slot.
        for (int p = 0; p < 4; ++p) {
            const int slot = dialog.Slots().SlotAt(p);
            names << (slot >= 0 ? dialog.Slots().Slot(slot).FileName : QString());
        }
        return names;
    }
    QList<int> configPages;
};

} // namespace

// The storage mode chosen in the notice of the first attachment applies to
// that file and to the next one in the same dialog.
TEST_F(AddHistoryTest, TheModeChosenAtTheFirstAttachmentAppliesAtOnce)
{
    const struct {
        const char* chosen; // FileSaveLocationType written in the notice
        bool held;          // the bytes are held, no path kept
    } cases[] = {{"9", true}, {"1", false}, {"0", false}, {"32", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case sets both values again: "0" brings the notice back, and the location type
        // starts at "1" until the hook writes the chosen one.
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("PlogFileAddAction"), QStringLiteral("0")));
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("1")));
        ShellHooks().runConfigureWnd = [this, &c](QWidget*, std::function<void()>, int page) {
            configPages << page;
            m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QString::fromLatin1(c.chosen));
            return IDOK;
        };
        CPlog plog;
        CAddHistoryDlg dialog(nullptr, TRUE);
        dialog.SetPlog(&plog);
        // Reply to the notice brought up by the first file.
        Answer(IDS_10315);
        dialog.AddFile(File(QStringLiteral("first.txt")));
        dialog.AddFile(File(QStringLiteral("second.txt")));
        // Both files follow the mode chosen at the first one: a held file keeps no path, and the
        // length is 100 either way.
        for (int p = 0; p < 2; ++p) {
            const CPlogFile& file = dialog.Slots().Slot(dialog.Slots().SlotAt(p));
            EXPECT_EQ(file.FilePath.isEmpty(), c.held) << file.FileName.toStdString();
            EXPECT_EQ(file.FileLength, 100);
        }
    }
}

TEST_F(AddHistoryTest, DroppedFilesAppendReplaceAndStopAtFour)
{
    CPlog plog;
    CAddHistoryDlg dialog(nullptr, TRUE);
    dialog.SetPlog(&plog);
    dialog.SetGroupName(QStringLiteral("전체"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Given 전체 as the group, the dialog shows 기타 in its group box.
    EXPECT_EQ(dialog.GroupBox()->currentText(), QStringLiteral("기타"));

    Drop(dialog, {File(QStringLiteral("a.txt")), File(QStringLiteral("b.txt"))});
    EXPECT_EQ(Names(dialog), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QString(), QString()}));
    // One file dropped on a thumbnail replaces it after the question.
    const QPoint onFirst = dialog.Slots().Thumbs().front()->geometry().center();
    Answer(IDS_10316);
    Drop(dialog, {File(QStringLiteral("c.txt"))}, onFirst);
    EXPECT_EQ(Names(dialog).first(), QStringLiteral("c.txt"));
    // A 600-character path is taken whole; six dropped give four.
    const QString deep = Path(QString(250, u'd') + u'/' + QString(250, u'e'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = deep + QStringLiteral("/long.txt");
    ASSERT_TRUE(Write(longPath, "x"));
    ASSERT_GT(longPath.size(), 500);
    // The two files fill the third and fourth positions, and the long path is kept whole.
    Drop(dialog, {longPath, File(QStringLiteral("d.txt"))});
    EXPECT_EQ(Names(dialog).at(2), QStringLiteral("long.txt"));
    EXPECT_EQ(dialog.Slots().Slot(dialog.Slots().SlotAt(2)).FilePath, longPath);
    // A fifth asks first and replaces the last.
    Answer(IDS_10317);
    // With all four positions taken, a fifth file asks IDS_10317 first, then takes the last
    // position; there are still 4 thumbnails.
    Drop(dialog, {File(QStringLiteral("e.txt"))}, QPoint(5, 40));
    EXPECT_EQ(Names(dialog).last(), QStringLiteral("e.txt"));
    EXPECT_EQ(dialog.Slots().Thumbs().size(), 4u);

    // Text that is not a file is refused at the door.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(5, 40), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(Messages(), (QList<int>{IDS_10316, IDS_10317}));
    testsupport::SaveShot(&dialog, QStringLiteral("plog-dialog"));
}

TEST_F(AddHistoryTest, AFileAddedAndRemovedIsNeverStoredAndTheFirstAttachAsksOnce)
{
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("PlogFileAddAction"), QStringLiteral("0")));
    CPlog plog;
    CAddHistoryDlg dialog(nullptr, TRUE);
    dialog.SetPlog(&plog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The notice appears only once: one configure call at page 4 sets the action to "1", so b.txt
    // asks nothing.
    Answer(IDS_10315);
    dialog.AddFile(File(QStringLiteral("a.txt")));
    dialog.AddFile(File(QStringLiteral("b.txt")));
    EXPECT_EQ(configPages, QList<int>{4});
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("PlogFileAddAction")), QStringLiteral("1"));
    // a.txt is selected and removed after IDS_10319, so only b.txt reaches the file table.
    dialog.SetCurrentThumb(dialog.Slots().Thumbs().front()->GetDlgCtrlID());
    Answer(IDS_10319);
    SendMessage(&dialog, WM_COMMAND, IDC_ADDPLOG_DELETE, 0);
    EXPECT_EQ(dialog.Slots().Thumbs().size(), 1u);

    // A typed new group is stored by name with an empty key.
    dialog.TextBox()->SetText(QStringLiteral("hello"));
    dialog.GroupBox()->setEditText(QStringLiteral("새 주제"));
    // OK stores the typed group by name. NewData gives the record its key before SaveAttachedFiles
    // writes the file rows.
    SendMessage(&dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(plog.Group.Content, QStringLiteral("새 주제"));
    EXPECT_TRUE(plog.Group.GetGUIDKey().isEmpty());
    ASSERT_EQ(m_doc->NewData(&plog), 0);
    dialog.SaveAttachedFiles();
    CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select FileName From PlogFile"));
    QStringList stored;
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        stored << rs->GetValueAt(0).ToString();
    EXPECT_EQ(stored, QStringList{QStringLiteral("b.txt")});
}

TEST_F(AddHistoryTest, AMissingFileKeepsItsAttachmentThroughASave)
{
    CPlog* plog = AddPlog(QStringLiteral("업무"), QStringLiteral("with file"), COleDateTime(2025, 9, 3, 9, 0, 0));
    const QString path = File(QStringLiteral("gone.pdf"));
    CPlogFile attached;
    // Stores the file under mode 1, then removes the stored copy, so the attachment points to a
    // missing file.
    ASSERT_EQ(attached.AttachFile(path, 1), 1);
    attached.PlogGUID = plog->GetGUIDKey();
    attached.FileOrder = 0;
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("1")));
    ASSERT_EQ(StorePlogFileSlot(*m_doc, attached, 1), 1);
    ASSERT_TRUE(QFile::remove(attached.FilePath));

    // The dialog edits a copy. The missing file brings IDS_10318 and shows as an icon, and after
    // the save its row still has IsDelete = 0.
    CPlog edited(*plog);
    CAddHistoryDlg dialog(nullptr, FALSE);
    dialog.SetPlog(&edited);
    Answer(IDS_10318);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.Slots().Thumbs().size(), 1u);
    EXPECT_TRUE(dialog.Slots().Thumbs().front()->IsIconMode());
    dialog.TextBox()->SetText(QStringLiteral("changed"));
    SendMessage(&dialog, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(m_doc->UpdateData(&edited), 0);
    dialog.SaveAttachedFiles();
    CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(QStringLiteral("Select IsDelete From PlogFile"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetValueAt(0).ToString(), QStringLiteral("0"));
    EXPECT_EQ(Messages(), QList<int>{IDS_10318});
}

// Attachments copied into a storage folder that cannot take them: OK names
// the folder and the cause, and the dialog stays with every attachment, so
// the entry is never saved without them; once the folder takes files again,
// OK saves the entry with its attachments there. A copy that still fails
// when it is stored names the folder and the cause as well.
TEST_F(AddHistoryTest, AStorageFolderThatCannotTakeTheFilesKeepsTheEntryAndItsAttachments)
{
    const QString store = Path(QStringLiteral("store"));
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2")));
    // Mode 2 with a user path ending in '/'. The detail messages name the folder in exactly this
    // form.
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("FileSaveLocationUserPath"), store + u'/'));
    // Root writes into any folder whatever its mode: an immutable one refuses it.
    const bool root = ::geteuid() == 0;
    // Returns whether the lock or unlock worked: mode 0555 makes the folder read-only and 0700
    // restores it.
    const auto lock = [&](bool on) {
        return root ? testsupport::SetImmutable(store, on)
                    : ::chmod(QFile::encodeName(store).constData(), on ? 0555 : 0700) == 0;
    };
    ASSERT_TRUE(lock(true)) << "no immutable folders here";
    // Unlocks even when a check fails early, so the folder can be removed afterwards.
    auto unlock = qScopeGuard([&] { lock(false); });
    // Collects the text of each IDS_19073 message, which is the folder path.
    const auto details = [] {
        QStringList found;
        for (const CScriptedPrompt::Call& call : Prompt().Calls())
            if (call.kind == CScriptedPrompt::Kind::Message && call.id == IDS_19073)
                found << call.text;
        return found;
    };

    CPlog plog;
    CAddHistoryDlg dialog(nullptr, TRUE);
    dialog.SetPlog(&plog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.AddFile(File(QStringLiteral("a.txt")));
    dialog.AddFile(File(QStringLiteral("b.txt")));
    dialog.TextBox()->SetText(QStringLiteral("with files"));
    Answer(IDS_19073);
    // While the folder is locked, OK keeps the dialog open with both attachments and reports the
    // folder once.
    SendMessage(&dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Names(dialog), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QString(), QString()}));
    EXPECT_EQ(details(), QStringList{store + u'/'});

    // The folder refuses only at the store itself.
    CPlogFile late;
    ASSERT_EQ(late.AttachFile(File(QStringLiteral("c.txt")), 2), 1);
    late.PlogGUID = QStringLiteral("{late}");
    late.FileOrder = 0;
    Answer(IDS_19073);
    // A direct store returns 0 and adds a second report naming the same folder.
    EXPECT_EQ(StorePlogFileSlot(*m_doc, late, 2), 0);
    EXPECT_EQ(details(), (QStringList{store + u'/', store + u'/'}));

    ASSERT_TRUE(lock(false));
    // Once the folder is unlocked, OK closes the dialog. The copies land in the folder and their
    // rows keep store/a.txt and store/b.txt.
    SendMessage(&dialog, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(m_doc->NewData(&plog), 0);
    dialog.SaveAttachedFiles();
    EXPECT_EQ(QDir(store).entryList(QDir::Files), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(
        QStringLiteral("Select FilePath From PlogFile Where PlogGUID = ? Order By FileName"), {plog.GetGUIDKey()});
    QStringList stored;
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        stored << rs->GetValueAt(0).ToString();
    EXPECT_EQ(stored, (QStringList{store + QStringLiteral("/a.txt"), store + QStringLiteral("/b.txt")}));
    EXPECT_EQ(Messages(), (QList<int>{IDS_19073, IDS_19073}));
}

// The attachment picker starts in the documents folder, or at home while
// there is none, not in the program's working folder; then in the folder of
// the file taken last, while it exists. The export offers the attachment's
// name in the same place.
TEST_F(AddHistoryTest, FilePickersStartInTheDocumentsOrHomeFolderThenTheLastOne)
{
    CPlog plog;
    CAddHistoryDlg dialog(nullptr, TRUE);
    dialog.SetPlog(&plog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString home = QDir::homePath() + u'/';
    // The first pick can start at home only if no Documents folder exists there.
    ASSERT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/Documents")));
    const QString picked = Path(QStringLiteral("picked"));
    ASSERT_TRUE(QDir().mkpath(picked));
    const QString file = picked + QStringLiteral("/a.txt");
    ASSERT_TRUE(Write(file, "x"));
    const struct {
        const char* what;
        UINT command;
        QString answer;
        std::function<void()> before;
        QString start;
    } cases[] = {
        {"first pick", IDC_ADDPLOG_IMPORT, file, [] {}, home},
        {"next pick", IDC_ADDPLOG_IMPORT, QString(), [] {}, picked + u'/'},
        {"export", IDC_ADDPLOG_EXPORT, QString(),
         [&dialog] { dialog.SetCurrentThumb(dialog.Slots().Thumbs().front()->GetDlgCtrlID()); },
         home + QStringLiteral("a.txt")},
        {"last folder gone", IDC_ADDPLOG_IMPORT, QString(), [&picked] { QDir(picked).removeRecursively(); }, home},
    };
    for (const auto& c : cases) {
        c.before();
        // Reset empties the recorded calls, so each case sees exactly one picker call. QueuePath
        // answers it, and an empty path picks nothing.
        testsupport::Prompt().Reset();
        testsupport::Prompt().QueuePath(c.answer);
        SendMessage(&dialog, WM_COMMAND, c.command, 0);
        const QList<CScriptedPrompt::Call> calls = testsupport::Prompt().Calls();
        ASSERT_EQ(calls.size(), 1) << c.what;
        EXPECT_EQ(calls[0].startPath, c.start) << c.what;
        EXPECT_EQ(calls[0].filter, QStringLiteral("모든 파일 (*)")) << c.what;
    }
    // Only the first pick added a file.
    EXPECT_EQ(Names(dialog).first(), QStringLiteral("a.txt"));
}
