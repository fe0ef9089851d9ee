// The mission pane: its stamp, loading, the dialog paths and their failures,
// deleting and its keys.
#include <QPlainTextEdit>

#include "PlanningTestKit.h"
#include "common/DateUtil.h"
#include "ui/CommonEditCtrl.h"
#include "ui/CommonListCtrl.h"
#include "ui/ItemData.h"
#include "views/planning/MissionView.h"
#include "views/planning/MissionWnd.h"

using namespace plantest;

namespace {

// Each test gets a mission view shown at 900x600 over the planning fixture's document, with its
// pane and list cached; both pointers belong to the view and are valid only while it lives.
class MissionTest : public PlanningFixture
{
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        view = std::make_unique<CMissionView>(nullptr);
        view->resize(900, 600);
        view->show();
        pane = view->Pane();
        list = pane->GetList();
    }
    void TearDown() override
    {
        // The view goes first, while the base TearDown has not yet uninstalled the dialog factory
        // and document services or checked for unused answers.
        view.reset();
        PlanningFixture::TearDown();
    }
    // Writes a mission straight through the document, bypassing the view, with creation and
    // modification time both set to created; the list shows it only after a reload.
    void Store(const QString& text, const COleDateTime& created = kNow)
    {
        CMission m;
        m.Content = text;
        m.SetCreateTime(created);
        m.SetModifyTime(created);
        ASSERT_EQ(m_doc->NewData(&m), 0);
    }
    // Row texts in list order, so a comparison checks the order as well as the content.
    QStringList RowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < list->GetRowCount(); ++row)
            texts << list->GetItemData(row)->Text;
        return texts;
    }

    std::unique_ptr<CMissionView> view;
    CMissionWnd* pane = nullptr;
    CCommonListCtrl* list = nullptr;
};

} // namespace

// The same moment under two language ids: one gives year, month and day with Korean unit suffixes,
// the other month-day-year joined by dashes; both keep the Korean weekday and pad the time to
// 08:05:09.
TEST(MissionStamp, KoreanAndOtherLanguages)
{
    const COleDateTime created(2025, 3, 2, 8, 5, 9);
    EXPECT_EQ(MissionStampText(created, 1042), QStringLiteral("2025년 03월 02일 일요일 08:05:09"));
    EXPECT_EQ(MissionStampText(created, 1033), QStringLiteral("03-02-2025-일요일 08:05:09"));
}

TEST_F(MissionTest, LoadShowsTheFirstStatementOfTheSortedList)
{
    view->OnInitialUpdate();
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_TRUE(pane->ShownText().isEmpty());
    EXPECT_TRUE(pane->ShownStamp().isEmpty());
    EXPECT_TRUE(list->GetSelectedRows().empty());

    // Created b on 3/1, c at kNow (3/7), a on 3/2: the expected rows a, b, c follow the text, not
    // the creation time in either direction (b, a, c or c, a, b).
    Store(QStringLiteral("b"), COleDateTime(2025, 3, 1, 7, 0, 0));
    Store(QStringLiteral("c"));
    Store(QStringLiteral("a"), COleDateTime(2025, 3, 2, 8, 5, 9));
    SendMessage(view.get(), UM_MISSION_RELOAD);
    EXPECT_EQ(RowTexts(), (QStringList{"a", "b", "c"}));
    // After a load the first row is selected and drives the text and stamp; the stamp is built
    // with UILanguageId() so the check holds in any interface language.
    EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{0});
    EXPECT_EQ(pane->ShownText(), QStringLiteral("a"));
    EXPECT_EQ(pane->ShownStamp(), MissionStampText(COleDateTime(2025, 3, 2, 8, 5, 9), UILanguageId()));

    // Selecting another row shows it.
    list->SelectRow(2);
    EXPECT_EQ(pane->ShownText(), QStringLiteral("c"));
    testsupport::SaveShot(view.get(), QStringLiteral("mission_view"));
}

TEST_F(MissionTest, AddAndEditGoThroughTheDialogAndKeepStateOnFailure)
{
    view->OnInitialUpdate();
    // The fill runs only because the answer is IDOK; it plays the user typing into the mission
    // record the dialog was handed.
    m_dialogs.Queue(IDOK, [](CBaseData* r, QString&) { static_cast<CMission*>(r)->Content = QStringLiteral("새 사명"); });
    Command(pane, IDC_MISSION_ADD);
    ASSERT_EQ(m_dialogs.calls.size(), 1u);
    // An add opens the dialog with no parent and newRecord 1; the edit below passes the pane and
    // 0.
    EXPECT_EQ(m_dialogs.calls[0].parent, nullptr);
    EXPECT_EQ(m_dialogs.calls[0].newRecord, 1);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("새 사명")});
    EXPECT_EQ(pane->ShownText(), QStringLiteral("새 사명"));
    EXPECT_EQ(Rows("SELECT Content, IsDelete FROM Mission"), QStringList{QStringLiteral("새 사명|0")});

    // An edit the store refuses: message 10057, row, record and texts kept.
    list->SelectRow(0);
    // With INSERT on Mission blocked the edit must fail, so saving an edit goes through an insert.
    Block("Mission", "INSERT");
    m_dialogs.Queue(IDOK, [](CBaseData* r, QString&) { static_cast<CMission*>(r)->Content = QStringLiteral("바뀜"); });
    // Both prompts are queued in the order they are expected; TearDown fails the test if either is
    // left unanswered.
    Answer(10187);
    Answer(10057);
    Command(pane, ID_MISSION_EDIT);
    EXPECT_EQ(m_dialogs.calls.back().parent, pane);
    EXPECT_EQ(m_dialogs.calls.back().newRecord, 0);
    EXPECT_TRUE(Messages().contains(10057));
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("새 사명")});
    // The list's record keeps the old content, so the dialog's change did not stay on it after the
    // failure.
    EXPECT_EQ(static_cast<CMission*>(list->GetItemData(0)->Record)->Content, QStringLiteral("새 사명"));
    EXPECT_EQ(pane->ShownText(), QStringLiteral("새 사명"));

    // The same edit once the store takes it.
    Unblock("INSERT");
    m_dialogs.Queue(IDOK, [](CBaseData* r, QString&) { static_cast<CMission*>(r)->Content = QStringLiteral("바뀜"); });
    // A double-click on the list reaches the same edit path as the edit command.
    SendMessage(pane, UM_LIST_DBLCLK, 0, 0);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("바뀜")});
    EXPECT_EQ(pane->ShownText(), QStringLiteral("바뀜"));
    EXPECT_EQ(Rows("SELECT Content FROM Mission WHERE IsDelete = 0"), QStringList{QStringLiteral("바뀜")});

    // Cancel changes nothing and stores nothing.
    m_dialogs.Queue(IDCANCEL);
    // Even with WPARAM(-1) the dialog must open: TearDown requires the queued IDCANCEL to be
    // consumed.
    SendMessage(pane, UM_LIST_DBLCLK, WPARAM(-1), 0);
    EXPECT_EQ(list->GetRowCount(), 1);
}

TEST_F(MissionTest, DeleteKeyDeletesOnlyFromTheList)
{
    Store(QStringLiteral("유일한 사명"));
    view->OnInitialUpdate();
    // The view must be the active window for the key clicks to reach the focused widget.
    QApplication::setActiveWindow(view.get());

    // In the text box Delete is the text's own key.
    pane->GetTextBox()->setFocus();
    // Delete with the text box focused is left to the text box: no prompt appears and the mission
    // stays.
    QTest::keyClick(pane->GetTextBox(), Qt::Key_Delete);
    Pump();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(list->GetRowCount(), 1);

    list->setFocus();
    Answer(10047);
    QTest::keyClick(list, Qt::Key_Delete);
    Pump();
    EXPECT_EQ(Messages(), QList<int>{10047});
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_TRUE(pane->ShownText().isEmpty());
    EXPECT_TRUE(pane->ShownStamp().isEmpty());
    // The row stays in the data file with IsDelete set to 1, and it is the only row there.
    EXPECT_EQ(doctest::Shell(m_dataPath, QStringLiteral("SELECT IsDelete FROM Mission")), QStringLiteral("1"));
}

// Both missions share kNow; 둘 lists before 하나 as the text order puts it.
TEST_F(MissionTest, DeleteAllKeepsEverythingWhenTheStoreFails)
{
    Store(QStringLiteral("하나"));
    Store(QStringLiteral("둘"));
    view->OnInitialUpdate();
    const QString stamp = pane->ShownStamp();

    Block("Mission", "UPDATE");
    // Confirmation first, then the message reporting that the blocked UPDATE failed.
    Answer(10050);
    Answer(10189);
    Command(pane, IDC_MISSION_DELETE_ALL);
    EXPECT_EQ(RowTexts(), (QStringList{QStringLiteral("둘"), QStringLiteral("하나")}));
    EXPECT_EQ(pane->ShownText(), QStringLiteral("둘"));
    EXPECT_EQ(pane->ShownStamp(), stamp);

    Unblock("UPDATE");
    Answer(10050);
    Command(pane, IDC_MISSION_DELETE_ALL);
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_TRUE(pane->ShownText().isEmpty());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Mission WHERE IsDelete = 0"), QStringList{QStringLiteral("0")});

    // Nothing left: 10051 for both deletes.
    Answer(10051);
    // Each command is expected to show 10051 once; both queued answers must be used.
    Answer(10051);
    Command(pane, IDC_MISSION_DELETE_ALL);
    Command(pane, IDC_MISSION_DELETE);
}

// No fixture here: there is no document, so the test resets the prompts and sets a skin itself.
TEST(MissionWithoutDocument, AddAndEditReportFailureAndNothingElseHappens)
{
    Prompt().Reset();
    uitest::ScopedSkin skin(uitest::RealAtlas());
    ASSERT_EQ(theDoc, nullptr);
    CMissionView view(nullptr);
    view.OnInitialUpdate();
    Prompt().QueueAnswer(IDOK, 10056);
    Prompt().QueueAnswer(IDOK, 10057);
    // Add and edit each report one message; PendingAnswers() of 0 below shows that both messages
    // were shown.
    Command(view.Pane(), IDC_MISSION_ADD);
    Command(view.Pane(), IDC_MISSION_EDIT);
    EXPECT_EQ(view.Pane()->GetList()->GetRowCount(), 0);
    EXPECT_EQ(Prompt().PendingAnswers(), 0);
}
