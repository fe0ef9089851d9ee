// The unified search: kinds, paging across kinds, literal keywords, the
// row texts, the keys, the type column, and opening a found record in its
// dialog (scripted) with the postponement copy.
#include <QCheckBox>
#include <QFile>
#include <QTimer>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "PlogTestKit.h"
#include "data/MainTask.h"
#include "data/Mission.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WeeklyVellicor.h"
#include "ui/CommonEditCtrl.h"
#include "support/TestSupport.h"
#include "ui/ItemData.h"
#include "ui/PageButton.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"
#include "views/planning/AddHistoryDlg.h"
#include "views/planning/QDSearchWnd.h"
#include "views/planning/SearchDialogTable.h"
#include "views/planning/UnifySearchView.h"
#include "views/planning/UnitfySearchListCtrl.h"

using namespace plogtest;

namespace {

// Runs each search test on the plog fixture's document. The view itself is created later by Open.
class SearchTest : public PlogFixture
{
protected:
    void TearDown() override
    {
        // Clears any scripted dialog a test installed, then destroys the view before the fixture
        // drops the services and document it was built on.
        CSearchDialogTable::Instance().Reset();
        m_view.reset();
        PlogFixture::TearDown();
    }
    // The view with its pane, sized so that rows fit a page.
    CQDSearchWnd* Open(int rows = 10)
    {
        m_view = std::make_unique<CSearchView>(nullptr);
        m_view->resize(1000, 600);
        m_view->show();
        // OnInitialUpdate is called directly once the view is shown, so the pane and its list
        // exist before they are measured.
        m_view->OnInitialUpdate();
        QCoreApplication::processEvents();
        CQDSearchWnd* pane = m_view->Pane();
        // Grow or shrink the view until the list shows that many rows.
        const int viewport = pane->List()->viewport()->height();
        m_view->resize(1000, 600 + rows * 25 - viewport);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->List()->viewport()->height() / 25, rows);
        pane->Search();
        return pane;
    }
    // Return in the keyword box runs the search. The tests rely on this to apply each keyword.
    void Type(const QString& keyword)
    {
        CQDSearchWnd* pane = m_view->Pane();
        pane->KeywordEdit()->setText(keyword);
        QTest::keyClick(pane->KeywordEdit(), Qt::Key_Return);
    }
    QStringList Texts(int column = 1) const
    {
        QStringList texts;
        CUnitfySearchListCtrl* list = m_view->Pane()->List();
        for (int row = 0; row < list->GetRowCount(); ++row)
            texts << list->CellText(row, column);
        return texts;
    }
    // Status defaults to 1 and priority is 2; the postponement copy check later looks for that
    // priority. Each task is kept in m_tasks for the whole test.
    CPrimaryTask* AddTask(const QString& text, const COleDateTime& day, WORD status = 1)
    {
        auto* task = new CPrimaryTask;
        task->Content = text;
        task->TaskDate = day;
        task->Status = status;
        task->Priority = 2;
        task->SetCreateTime(day);
        EXPECT_EQ(m_doc->NewData(task), 0);
        m_tasks.emplace_back(task);
        return task;
    }
    // A one-hour schedule whose repeat starts on its start time.
    void AddSchedule(const QString& text, const COleDateTime& start)
    {
        CSchedule s;
        s.Content = text;
        s.StartTime = start;
        s.EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
        s.RepeatStartDate = start;
        EXPECT_EQ(m_doc->NewData(&s), 0);
    }
    // Returns the first column of the first row as an int, or -1 when the query yields no
    // recordset or no rows.
    int Count(const QString& sql)
    {
        CQDRecordsetPtr rows = m_doc->GetGeneralDatabase().Select(sql);
        return rows && !rows->IsEOF() ? rows->GetValueAt(0).ToString().toInt() : -1;
    }
    // Selects whole rows through the selection model, with no clicks, so the list sends no click
    // messages.
    void SelectRows(std::initializer_list<int> rows)
    {
        CUnitfySearchListCtrl* list = m_view->Pane()->List();
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<CSearchView> m_view;
    std::vector<std::unique_ptr<CPrimaryTask>> m_tasks;
};

// Day(0) is 1 March 2025 at 09:00, and each step adds a day.
COleDateTime Day(int n)
{
    return COleDateTime(2025, 3, 1, 9, 0, 0) + COleDateTimeSpan(n, 0, 0, 0);
}

} // namespace

TEST_F(SearchTest, UntickingEveryKindEmptiesTheListAndHidesThePager)
{
    // Twenty-five tasks are more than one 10-row page, so the pager shows.
    for (int i = 0; i < 25; ++i)
        AddTask(QStringLiteral("task %1").arg(i), Day(i));
    CQDSearchWnd* pane = Open();
    EXPECT_EQ(pane->GetResultCount(), 25);
    EXPECT_TRUE(pane->IsPagerShown());

    // Box 0 toggles every kind. Unticking it clears the mask, unticks box 1, empties the list and
    // hides the pager.
    QTest::mouseClick(pane->KindBox(0), Qt::LeftButton);
    EXPECT_EQ(pane->GetSearchTypeMask(), 0);
    EXPECT_FALSE(pane->KindBox(1)->isChecked());
    EXPECT_EQ(pane->List()->GetRowCount(), 0);
    EXPECT_FALSE(pane->IsPagerShown());

    // Ticking every kind one by one ticks "all" again.
    for (int i = 1; i <= CQDSearchWnd::kKindCount; ++i)
        QTest::mouseClick(pane->KindBox(i), Qt::LeftButton);
    EXPECT_TRUE(pane->KindBox(0)->isChecked());
    EXPECT_EQ(pane->GetSearchTypeMask(), CQDSearchWnd::kAllKinds);
}

TEST_F(SearchTest, DeletingTheLastPageClampsToTheNewLastPage)
{
    // Zero-padded numbers keep the text order equal to the number order. Three pages hold 10, 10
    // and 5 rows.
    for (int i = 0; i < 25; ++i)
        AddTask(QStringLiteral("task %1").arg(i, 2, 10, QLatin1Char('0')), Day(i));
    CQDSearchWnd* pane = Open(10);
    EXPECT_EQ(pane->GetPageCount(), 3);
    pane->GoToPage(3);
    ASSERT_EQ(pane->List()->GetRowCount(), 5);

    pane->List()->setFocus();
    pane->List()->selectAll();
    // Queues OK for the delete confirmation so the key press goes through.
    Answer(IDS_10048);
    QTest::keyClick(pane->List(), Qt::Key_Delete);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask Where IsDelete = 0")), 20);
    // After the last page's five rows are deleted, 20 rows remain and make two pages. The current
    // page moves from 3 down to the new last page, 2, which shows 10 rows.
    EXPECT_EQ(pane->GetCurrentPage(), 2);
    EXPECT_EQ(pane->GetPageCount(), 2);
    EXPECT_EQ(pane->List()->GetRowCount(), 10);
}

TEST_F(SearchTest, KindsStraddlingThePageAreFetchedOnlyForTheirRowsOnIt)
{
    // Eight tasks, eight schedules and nine records make 25 rows, in that kind order. Page 2
    // covers rows 10 to 19: six schedules (rows 10 to 15) and four records (rows 16 to 19). The
    // tasks are never queried for page 2.
    for (int i = 0; i < 8; ++i)
        AddTask(QStringLiteral("task %1").arg(i), Day(i));
    for (int i = 0; i < 8; ++i)
        AddSchedule(QStringLiteral("appointment %1").arg(i), Day(i));
    for (int i = 0; i < 9; ++i)
        AddPlog(QStringLiteral("g"), QStringLiteral("record %1").arg(i), Day(i));
    CQDSearchWnd* pane = Open(10);
    pane->GoToPage(2);
    EXPECT_EQ(pane->GetResultCount(), 25);
    EXPECT_EQ(pane->FetchedKinds(), (QList<int>{DT_SCHEDULE, DT_PLOG}));
    QMap<QString, int> kinds;
    for (const QString& kind : Texts(0))
        ++kinds[kind];
    EXPECT_EQ(kinds.value(CUnitfySearchListCtrl::KindName(DT_SCHEDULE)), 6);
    EXPECT_EQ(kinds.value(CUnitfySearchListCtrl::KindName(DT_PLOG)), 4);
    EXPECT_EQ(pane->List()->GetRowCount(), 10);
}

TEST_F(SearchTest, AChangedKeywordEvenByBlanksReturnsToPageOne)
{
    for (int i = 0; i < 25; ++i)
        AddTask(QStringLiteral("abc %1").arg(i), Day(i));
    CQDSearchWnd* pane = Open(10);
    // Typing the same keyword again keeps page 3. A leading blank counts as a change and returns
    // to page 1, while the stored keyword is trimmed to "abc".
    Type(QStringLiteral("abc"));
    pane->GoToPage(3);
    Type(QStringLiteral("abc"));
    EXPECT_EQ(pane->GetCurrentPage(), 3);
    Type(QStringLiteral(" abc"));
    EXPECT_EQ(pane->GetCurrentPage(), 1);
    EXPECT_EQ(pane->GetKeyword(), QStringLiteral("abc"));
    EXPECT_EQ(pane->GetResultCount(), 25);
}

TEST_F(SearchTest, KeywordsMatchLiterally)
{
    // Each text holds a character that a LIKE pattern or an SQL string would treat specially. Each
    // keyword must find only the record that contains it as plain text.
    for (const char* text : {"50% 할인", "500원", "5_0", "O'Neil [팀]", "a\\b"})
        AddTask(QString::fromUtf8(text), Day(1));
    Open();
    const struct {
        const char* keyword;
        QStringList found;
    } cases[] = {
        {"50%", {QStringLiteral("50% 할인")}},
        {"_", {QStringLiteral("5_0")}},
        {"'", {QStringLiteral("O'Neil [팀]")}},
        {"[팀]", {QStringLiteral("O'Neil [팀]")}},
        {"\\", {QStringLiteral("a\\b")}},
        {"   ", {}}, // blanks only: every record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        Type(QString::fromUtf8(c.keyword));
        if (c.found.isEmpty())
            EXPECT_EQ(Texts().size(), 5);
        else
            EXPECT_EQ(Texts(), c.found);
    }
    // A 16384-character keyword of percent signs finds nothing and shows no message box.
    Type(QString(16384, QLatin1Char('%')));
    EXPECT_EQ(Texts(), QStringList());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SearchTest, RowTextsOfRecordsAndWeeklyPlans)
{
    AddPlog(QStringLiteral("여행"), QStringLiteral("바다"), Day(1));
    CWeeklyVellicor sheet;
    sheet.StartDate = Day(2);
    ASSERT_EQ(m_doc->NewData(&sheet), 0);
    CQDSearchWnd* pane = Open();
    // A daily record shows its group in brackets before its text. A weekly plan with no fields
    // filled shows only its separators.
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("[여행] 바다"), QStringLiteral(" |  |  |  ..")}));
    (void)pane;
}

TEST_F(SearchTest, DownOnTheLastRowOfTheLastPageWrapsToPageOne)
{
    for (int i = 0; i < 25; ++i)
        AddTask(QStringLiteral("task %1").arg(i), Day(i));
    CQDSearchWnd* pane = Open(10);
    pane->GoToPage(3);
    CUnitfySearchListCtrl* list = pane->List();
    list->setFocus();
    // Row 4 is the last of page 3's five rows, so Down moves past the end.
    list->setCurrentIndex(list->model()->index(4, 0));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(pane->GetCurrentPage(), 1);
    EXPECT_EQ(list->currentIndex().row(), 0);
    // Right on the last page wraps as well; Left from page 1 goes to the last.
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(pane->GetCurrentPage(), 3);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(pane->GetCurrentPage(), 1);
}

TEST_F(SearchTest, TheTypeColumnNeverFreezesTheSearch)
{
    AddTask(QStringLiteral("x early"), Day(1));
    AddTask(QStringLiteral("x late"), Day(5));
    AddTask(QStringLiteral("other"), Day(3));
    CQDSearchWnd* pane = Open();
    QHeaderView* header = pane->List()->Header();
    // Clicking 20 pixels into the type column leaves the date column, 2, as the sort column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, 5));
    EXPECT_EQ(pane->List()->GetSortColumn(), 2);
    Type(QStringLiteral("x"));
    // Ordered by the date column, later days first.
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("x late"), QStringLiteral("x early")}));
}

TEST_F(SearchTest, OpeningARecordStoresTheEditAndSearchesAgain)
{
    CPrimaryTask* task = AddTask(QStringLiteral("보고서"), Day(1));
    CQDSearchWnd* pane = Open();
    int runs = 0;
    // The scripted dialog counts its runs. It edits the text, marks the task postponed with a
    // delay day, stores it through the given callback and answers OK.
    CSearchDialogTable::Instance().Set(DT_PRIMARYTASK, [&](QWidget*, CBaseData* record, const SearchStore& store) {
        ++runs;
        auto* t = static_cast<CPrimaryTask*>(record);
        t->Content = QStringLiteral("보고서 완료");
        t->Status = 4; // postponed
        t->DelayTime = COleDateTime(2025, 3, 10, 0, 0, 0);
        store();
        return int(IDOK);
    });

    // Two rows selected, or none: nothing opens.
    AddTask(QStringLiteral("둘째"), Day(2));
    pane->Search();
    SelectRows({0, 1});
    SendMessage(m_view.get(), WM_COMMAND, ID_SEARCH_EDIT);
    EXPECT_EQ(runs, 0);

    // Finds the row of the first task by its text, since the sort puts the later second task
    // first.
    SelectRows({static_cast<int>(Texts().indexOf(QStringLiteral("보고서")))});
    SendMessage(m_view.get(), WM_COMMAND, ID_SEARCH_EDIT);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask Where Content = '보고서 완료' And Status = 4")), 1);
    // The copy: unset, on the postponement day, same text and priority.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask Where Content = '보고서 완료' And Status = 6 "
                                   "And Priority = 2 And TaskDate = 45726")),
              1);
    EXPECT_TRUE(Texts().contains(QStringLiteral("보고서 완료")));
    (void)task;

    // Already postponed: no second copy.
    for (int row = 0; row < pane->List()->GetRowCount(); ++row)
        if (static_cast<CPrimaryTask*>(pane->List()->GetItemData(row)->Record)->Status == 4)
            SelectRows({row});
    SendMessage(m_view.get(), WM_COMMAND, ID_SEARCH_EDIT);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask Where IsDelete = 0")), 3);
}

TEST_F(SearchTest, AFailedUpdateStoresNeitherTheEditNorTheCopy)
{
    AddTask(QStringLiteral("보고서"), Day(1));
    CQDSearchWnd* pane = Open();
    CSearchDialogTable::Instance().Set(DT_PRIMARYTASK, [&](QWidget*, CBaseData* record, const SearchStore& store) {
        auto* t = static_cast<CPrimaryTask*>(record);
        t->Status = 4;
        t->DelayTime = COleDateTime(2025, 3, 10, 0, 0, 0);
        // The update replaces the row: blocking inserts after the copy's
        // own insert makes it fail.
        EXPECT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral(
            "Create Trigger block_update Before Insert On Primarytask When NEW.Status = 4 "
            "Begin Select RAISE(ABORT, 'no'); End")));
        store();
        return int(IDOK);
    });
    SelectRows({0});
    // Answers are queued in the order the two messages are expected.
    Answer(IDS_10187); // the store's own message
    Answer(IDS_10057);
    SendMessage(m_view.get(), WM_COMMAND, ID_SEARCH_EDIT);
    // Still one row, with its original status 1: neither the edit nor the copy was stored.
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask")), 1);
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask Where Status = 1")), 1);
    EXPECT_TRUE(Messages().contains(IDS_10057));
    (void)pane;
}

// A daily record's attachments are stored under its key, so only once the
// record itself is stored: a refused update leaves PlogFile as it was.
TEST_F(SearchTest, ARecordsNewAttachmentIsNotStoredWhenTheRecordIsNot)
{
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("PlogFileAddAction"), QStringLiteral("1")));
    AddPlog(QStringLiteral("업무"), QStringLiteral("보고서 초안"), Day(2));
    const QString path = Path(QStringLiteral("memo.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("memo");
    }
    Open();
    Type(QStringLiteral("보고서"));
    ASSERT_EQ(m_view->Pane()->List()->GetRowCount(), 1);
    SelectRows({0});
    // A temp trigger refuses every insert into Plog, so the record's update fails.
    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral(
        "Create Temp Trigger no_plog Before Insert On Plog Begin Select raise(abort, 'blocked'); End")));
    // Runs once the dialog's modal loop starts. It takes the active modal history dialog, attaches
    // the file and presses OK. A failed ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [path] {
        auto* dlg = qobject_cast<CAddHistoryDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->AddFile(path);
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    Answer(IDS_10187); // the store's own message
    Answer(IDS_10057);
    SendMessage(m_view.get(), WM_COMMAND, ID_SEARCH_EDIT);
    // The attachment table lives in the file database and must still be empty.
    CQDRecordsetPtr files = m_doc->GetFileDatabase().Select(QStringLiteral("Select Count(*) From PlogFile"));
    ASSERT_TRUE(files && !files->IsEOF());
    EXPECT_EQ(files->GetValueAt(0).ToString().toInt(), 0);
    EXPECT_TRUE(Messages().contains(IDS_10057));
    // The trigger is dropped once the checks are done.
    ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral("Drop Trigger no_plog")));
}

TEST_F(SearchTest, CancellingStoresNothingAndDoesNotSearchAgain)
{
    AddTask(QStringLiteral("보고서"), Day(1));
    CQDSearchWnd* pane = Open();
    // The dialog changes the text in memory but answers Cancel, so nothing is stored.
    CSearchDialogTable::Instance().Set(DT_PRIMARYTASK, [](QWidget*, CBaseData* record, const SearchStore&) {
        static_cast<CPrimaryTask*>(record)->Content = QStringLiteral("바뀜");
        return int(IDCANCEL);
    });
    SelectRows({0});
    CItemData* before = pane->List()->GetItemData(0);
    SendMessage(m_view.get(), WM_COMMAND, ID_SEARCH_EDIT);
    // The same item pointer shows that the rows were not rebuilt by a new search.
    EXPECT_EQ(pane->List()->GetItemData(0), before); // the rows were not rebuilt
    EXPECT_EQ(Count(QStringLiteral("Select Count(*) From Primarytask Where Content = '보고서'")), 1);
}

TEST_F(SearchTest, Shots)
{
    // Runs only when TRELLANE_SHOTS is set.
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    // Five kinds on page 1 and a second page, so the pager shows.
    for (int i = 0; i < 2; ++i)
        AddTask(QStringLiteral("주간 보고서 %1").arg(i), Day(i));
    AddSchedule(QStringLiteral("보고서 검토 회의"), Day(3));
    CPlog* plog = AddPlog(QStringLiteral("업무"), QStringLiteral("보고서 초안 작성"), Day(4));
    // An attachment row under the record's key gives that record the clip picture in the shot.
    m_doc->GetFileDatabase().QueryExecute(
        QStringLiteral("Insert Into PlogFile (GUIDKey, PlogGUID, IsDelete) Values ('F1', ?, 0)"),
        {plog->GetGUIDKey()});
    CMainTask main;
    main.Content = QStringLiteral("분기 보고서");
    ASSERT_EQ(m_doc->NewData(&main), 0);
    // Two tasks, a schedule, a record, a main task and six missions make 11 rows, one more than a
    // 10-row page.
    for (int i = 0; i < 6; ++i) {
        CMission mission;
        mission.Content = QStringLiteral("보고서로 말하는 사람 %1").arg(i);
        ASSERT_EQ(m_doc->NewData(&mission), 0);
    }
    Open(10);
    Type(QStringLiteral("보고서"));
    testsupport::SaveShot(m_view.get(), QStringLiteral("search-view"));
}
