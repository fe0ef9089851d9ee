// The weekly-plan dialog with its two panes, and the role editor.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTimer>

#include "../views_planning/WeeklyPlanKit.h"
#include "DialogTestSupport.h"
#include "dialogs/CfgBodyTranningDlg.h"
#include "dialogs/CfgVellicorGoalDlg.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "dialogs/SettingVellicorRole.h"
#include "dialogs/WeeklyVellicorSetDlg.h"
#include "ui/CommonEditCtrl.h"
#include "ui/EditListCtrl.h"

using namespace dlgtest;
using namespace weeklytest;

namespace {

// Week start: a new plan's StartDate is this Sunday at midnight, and its EndDate is the following
// Saturday at 23:59:59.
const COleDateTime kSunday(2025, 3, 2, 0, 0, 0);

class WeeklyPlanDialogsTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Answers left queued by earlier tests are cleared; TearDown then checks that every answer
        // queued here was used.
        testsupport::Prompt().Reset();
        // Four roles are stored in this order, so m_roles[1] is 직장, which later tests rely on.
        for (const char* name : {"가족", "직장", "친구", "건강"})
            m_roles.push_back(StoreRole(*m_doc, QString::fromUtf8(name)));
    }
    void TearDown() override
    {
        ResetWeeklyPlanDialogs();
        m_holder.reset();
        // A leftover answer means an expected prompt never appeared.
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
        DialogFixture::TearDown();
    }

    CWeeklyVellicorSetDlg* OpenPlan(CWeeklyVellicor* plan, int newRecord, int row = 0)
    {
        auto* dlg = new CWeeklyVellicorSetDlg(nullptr, newRecord);
        // Resetting the holder deletes the dialog opened before, so only one plan or role dialog
        // is alive at a time.
        m_holder.reset(dlg);
        dlg->SetWeeklyVellicor(plan);
        dlg->SetDate(COleDateTime(2025, 3, 5, 9, 0, 0));
        // The selected sheet row decides the opening tab and page: row 2 opens the renewal tab,
        // and rows 4 and 5 open the roles tab on page 1.
        dlg->SetSelectedRole(row);
        Drive(dlg);
        return dlg;
    }
    CSettingVellicorRole* OpenRoles()
    {
        auto* dlg = new CSettingVellicorRole(nullptr);
        m_holder.reset(dlg);
        Drive(dlg);
        return dlg;
    }
    // Types text into row of a middle-step list as the editor commits it.
    static void TypeRow(CMiddleStepListCtrl* list, int row, const QString& text)
    {
        // Clicking column 1 starts the editor, and EndEditing commits the text the same way the
        // list does when editing ends.
        list->ClickItem(row, 1, list->visualRect(list->model()->index(row, 1)).center());
        list->GetEditor()->SetWindowText(text);
        list->EndEditing();
        QCoreApplication::processEvents();
    }
    static void ChooseRole(CCfgVellicorGoalDlg* pane, const QString& text)
    {
        QComboBox* combo = pane->RoleCombo();
        const int index = combo->findText(text);
        // ASSERT inside a void helper returns only from the helper, so the caller carries on.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, the signal meant for user choices, so it is
        // emitted here to run the pane's handler.
        emit combo->activated(index);
        QCoreApplication::processEvents();
    }
    static QStringList ComboItems(CCfgVellicorGoalDlg* pane)
    {
        QStringList items;
        for (int i = 0; i < pane->RoleCombo()->count(); ++i)
            items << pane->RoleCombo()->itemText(i);
        return items;
    }
    QStringList LiveGoals()
    {
        // This reads the store, not the dialog, so it shows what has really been saved.
        return Column(*m_doc, QStringLiteral("Select Content From WLGoal Where IsDelete = 0 Order By Content"));
    }

    std::vector<CWLRole> m_roles;
    std::unique_ptr<QDialog> m_holder;
};

TEST(WeeklyPlanPages, SheetRowToPage)
{
    CWLRole r;
    // Three links with 2, 0 and 5 goals make four pages, the last being the empty page after the
    // final link.
    auto plan = MakePlan(kSunday, {{&r, {"1", "2"}}, {&r, {}}, {&r, {"1", "2", "3", "4", "5"}}});
    // Rows up to 9 map to page 1, row 10 to page 2, rows 15 to 22 to page 3, and rows from 23 on
    // to page 4.
    const std::pair<int, int> cases[] = {{2, 1}, {4, 1}, {9, 1}, {10, 2}, {15, 3}, {22, 3}, {23, 4}, {40, 4}};
    for (auto [row, page] : cases)
        EXPECT_EQ(PageForSheetRow(*plan, row), page) << row;
}

TEST_F(WeeklyPlanDialogsTest, OpeningTabAndRenewalTexts)
{
    auto plan = MakePlan(kSunday, {{&m_roles[0], {"g"}}});
    // The shown text becomes "a b    c": the CRLF turns into one space and the tab into four
    // spaces.
    plan->Social = QStringLiteral("a\r\nb\tc");
    CWeeklyVellicorSetDlg* dlg = OpenPlan(plan.get(), 0, 2);
    EXPECT_EQ(dlg->GetCurrentTab(), CWeeklyVellicorSetDlg::TabRenewal);
    EXPECT_EQ(CtrlAs<QLineEdit>(CCfgBodyTranningDlg::IDC_SOCIAL)->text(), QStringLiteral("a b    c"));
    EXPECT_EQ(FocusId(), CCfgBodyTranningDlg::IDC_PHYSICAL);
    // Enter moves on; Ctrl+Tab goes to the other tab and back.
    Key(Qt::Key_Return);
    EXPECT_EQ(FocusId(), CCfgBodyTranningDlg::IDC_SOCIAL);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dlg->GetCurrentTab(), CWeeklyVellicorSetDlg::TabRoles);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dlg->GetCurrentTab(), CWeeklyVellicorSetDlg::TabRenewal);
    // Tab from the last renewal field goes to the OK button.
    KeyOn(CCfgBodyTranningDlg::IDC_SPIRITUAL, Qt::Key_Tab);
    EXPECT_EQ(FocusId(), IDOK);

    dlg = OpenPlan(plan.get(), 0, 4);
    EXPECT_EQ(dlg->GetCurrentTab(), CWeeklyVellicorSetDlg::TabRoles);
    // Row 4 opens on page 1, and the one link plus the empty last page make 2 pages.
    EXPECT_EQ(dlg->GoalPane()->CurrentPage(), 1);
    EXPECT_EQ(dlg->GoalPane()->PageCount(), 2);
}

TEST_F(WeeklyPlanDialogsTest, SaveNeedsARenewalTextAndDatesANewPlan)
{
    CWeeklyVellicor plan;
    CWeeklyVellicorSetDlg* dlg = OpenPlan(&plan, 1);
    // The save is refused with message 10095 while no renewal text is filled in.
    testsupport::Prompt().QueueAnswer(IDOK, 10095);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(IsOpen());
    Type(CCfgBodyTranningDlg::IDC_MENTAL, QStringLiteral("read"));
    // Ctrl+S saves the same way OK does.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(plan.Mental, QStringLiteral("read"));
    EXPECT_EQ(plan.StartDate, kSunday);
    EXPECT_EQ(plan.EndDate, COleDateTime(2025, 3, 8, 23, 59, 59));
    // The create time comes from the fake clock.
    EXPECT_EQ(plan.GetCreateTime(), COleDateTime(2025, 3, 4, 10, 40, 0));
}

TEST_F(WeeklyPlanDialogsTest, GoalsPanePagesAndRoles)
{
    CWeeklyVellicor empty;
    empty.Physically = QStringLiteral("p");
    // A new empty plan has no links, so the roles pane has just the single empty page.
    CWeeklyVellicorSetDlg* dlg = OpenPlan(&empty, 1, 5);
    CCfgVellicorGoalDlg* pane = dlg->GoalPane();
    EXPECT_EQ(pane->CurrentPage(), 1);
    EXPECT_EQ(pane->PageCount(), 1);
    EXPECT_EQ(pane->GoalList()->GetRowCount(), 0);

    // A role chosen on the last page makes a link and a new last page; it is
    // not offered on that new page.
    ChooseRole(pane, QStringLiteral("직장"));
    EXPECT_EQ(pane->PageCount(), 2);
    ASSERT_NE(pane->ShownLink(), nullptr);
    EXPECT_EQ(pane->GoalList()->GetRowCount(), 1);
    TypeRow(pane->GoalList(), 0, QStringLiteral("보고서"));
    Click(CCfgVellicorGoalDlg::IDC_ROLE_ADD);
    EXPECT_EQ(pane->CurrentPage(), 2);
    // Roles already linked are left out of the combo, which always ends with the " " entry used to
    // remove a role.
    EXPECT_FALSE(ComboItems(pane).contains(QStringLiteral("직장")));
    EXPECT_EQ(ComboItems(pane).last(), QStringLiteral(" "));

    // " " on a role page asks; No keeps the role.
    pane->SetCurrentPage(1);
    // Choosing " " asks with message 10308; Cancel leaves the combo on 직장 and keeps the page
    // count.
    testsupport::Prompt().QueueAnswer(IDCANCEL, 10308);
    ChooseRole(pane, QStringLiteral(" "));
    EXPECT_EQ(pane->RoleCombo()->currentText(), QStringLiteral("직장"));
    EXPECT_EQ(pane->PageCount(), 2);

    // Another role on a page with goals asks 10231; Yes keeps the goals.
    testsupport::Prompt().QueueAnswer(IDOK, 10231);
    ChooseRole(pane, QStringLiteral("친구"));
    ASSERT_NE(pane->ShownLink(), nullptr);
    EXPECT_EQ(pane->ShownLink()->Role->Content, QStringLiteral("친구"));
    EXPECT_EQ(pane->GoalList()->RowText(0), QStringLiteral("보고서"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Describe(empty), QStringList{"친구: 보고서"});
}

// Roles saved in the role editor reach the open plan's role combo at once;
// the editor opens centred over the plan dialog, its hint shown whole.
TEST_F(WeeklyPlanDialogsTest, RolesFromTheEditorReachTheOpenPlan)
{
    CWeeklyVellicor empty;
    empty.Physically = QStringLiteral("p");
    CWeeklyVellicorSetDlg* dlg = OpenPlan(&empty, 1, 5);
    // The dialog is moved off its default spot so that the centring check compares a real
    // position.
    dlg->move(300, 150);
    CCfgVellicorGoalDlg* pane = dlg->GoalPane();
    ASSERT_FALSE(ComboItems(pane).contains(QStringLiteral("운동")));

    QRect editorFrame;
    QRect hint;
    QSize hintNeeds;
    bool typed = false;
    // Click blocks inside the modal editor's own event loop, so this zero-delay timer runs inside
    // that loop and works on the editor while it is open.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<CSettingVellicorRole*>(QApplication::activeModalWidget());
        // If no role editor is modal, typed stays false and the ASSERT after Click fails.
        if (!editor)
            return;
        editorFrame = editor->geometry();
        if (auto* label = editor->findChild<QLabel*>(QString::number(CSettingVellicorRole::IDC_HINT))) {
            hint = label->geometry();
            // heightForWidth gives the height the wrapped hint needs at the label's current width.
            hintNeeds = QSize(label->width(), label->heightForWidth(label->width()));
        }
        CMiddleStepListCtrl* list = editor->RoleList();
        // The last row is the empty one where a new role is typed.
        TypeRow(list, list->GetRowCount() - 1, QStringLiteral("운동"));
        typed = true;
        QTest::mouseClick(editor->OkButton(), Qt::LeftButton);
    });
    Click(CCfgVellicorGoalDlg::IDC_ROLE_SETTINGS);
    ASSERT_TRUE(typed);
    EXPECT_EQ(editorFrame.center(), dlg->geometry().center());
    EXPECT_GE(hint.height(), hintNeeds.height());
    // The new role shows in the open plan's combo without reopening the plan dialog.
    EXPECT_TRUE(pane->RoleCombo()->isEnabled());
    EXPECT_TRUE(ComboItems(pane).contains(QStringLiteral("운동"))) << ComboItems(pane).join('|').toStdString();
    ChooseRole(pane, QStringLiteral("운동"));
    ASSERT_NE(pane->ShownLink(), nullptr);
    EXPECT_EQ(pane->ShownLink()->Role->Content, QStringLiteral("운동"));
    Click(IDCANCEL);
}

// The role editor's hint is broken only between words, every line within
// the hint's width: the advice reads as one paragraph, no word left alone.
TEST_F(WeeklyPlanDialogsTest, RoleHintBreaksBetweenWords)
{
    CSettingVellicorRole* dlg = OpenRoles();
    auto* label = dlg->findChild<QLabel*>(QString::number(CSettingVellicorRole::IDC_HINT));
    ASSERT_NE(label, nullptr);
    // Line breaks are explicit newlines in the label text, so each line can be measured on its
    // own.
    const QStringList lines = label->text().split(u'\n');
    const QFontMetrics metrics(label->font());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), label->width()) << line.toStdString();
    // Joining the lines with spaces restores the sentence, which proves every break replaced a
    // space between words.
    EXPECT_EQ(lines.join(u' '), QStringLiteral("역할 - 일과 생활의 균형적인 관점에서 현재의 자신의 역활을 설정해주세요. "
                                              "너무 많은 역할의 설정보다는 현재의 자신을 가장 잘 표현 할 수 있는 "
                                              "5~7개의 설정을 권장합니다."));
    // The list starts below the last line.
    EXPECT_GE(label->height(), metrics.lineSpacing() * int(lines.size()) - metrics.leading());
    EXPECT_GT(dlg->RoleList()->geometry().top(), label->geometry().bottom());
    testsupport::SaveShot(dlg, QStringLiteral("role_editor_hint"));
    Click(IDCANCEL);
}

TEST_F(WeeklyPlanDialogsTest, GoalsPaneKeysTurnPages)
{
    // Eleven links with one goal each, plus the empty last page, give 12 pages.
    std::vector<RoleGoals> links(11, RoleGoals{&m_roles[0], {"g"}});
    auto plan = MakePlan(kSunday, links);
    CWeeklyVellicorSetDlg* dlg = OpenPlan(plan.get(), 0, 5);
    CCfgVellicorGoalDlg* pane = dlg->GoalPane();
    ASSERT_EQ(pane->PageCount(), 12);
    // Each case gives a start page, a key with modifiers, and the expected page: Ctrl moves seven
    // pages here (3 to 10, 10 to 3), plain arrows wrap at the ends (12 to 1, 1 to 12), and PageUp
    // steps back one page.
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    } cases[] = {
        {3, Qt::Key_Right, Qt::ControlModifier, 10},
        {12, Qt::Key_Right, Qt::NoModifier, 1},
        {1, Qt::Key_Left, Qt::NoModifier, 12},
        {5, Qt::Key_PageUp, Qt::NoModifier, 4},
        {10, Qt::Key_Left, Qt::ControlModifier, 3},
    };
    for (const Case& c : cases) {
        pane->SetCurrentPage(c.from);
        pane->GoalList()->setFocus();
        QTest::keyPress(pane->GoalList(), c.key, c.mods);
        // Pressing the key alone turns no page; the page changes only on release.
        EXPECT_EQ(pane->CurrentPage(), c.from) << "acts on release";
        QTest::keyRelease(pane->GoalList(), c.key, c.mods);
        EXPECT_EQ(pane->CurrentPage(), c.to) << c.from;
    }
    Click(IDCANCEL);
}

TEST_F(WeeklyPlanDialogsTest, DeletedGoalStaysStoredWhenCancelled)
{
    auto plan = MakePlan(kSunday, {{&m_roles[0], {"a", "b"}}});
    ASSERT_EQ(m_doc->NewData(plan.get()), 0);
    // The first round cancels and the second saves, which shows that only a save stores the
    // deletion.
    for (bool ok : {false, true}) {
        CWeeklyVellicorSetDlg* dlg = OpenPlan(plan.get(), 0, 5);
        CMiddleStepListCtrl* list = dlg->GoalPane()->GoalList();
        list->setFocus();
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Message 10235 answered with OK confirms deleting the selected goal row.
        testsupport::Prompt().QueueAnswer(IDOK, 10235);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(list->RowText(0), QStringLiteral("b"));
        // The goal is gone from the list, but both goals stay live in the store until the plan is
        // saved.
        EXPECT_EQ(LiveGoals(), (QStringList{"a", "b"}));
        if (!ok) {
            Click(IDCANCEL);
            continue;
        }
        ASSERT_TRUE(PressOk());
        ASSERT_EQ(m_doc->UpdateData(plan.get()), 0);
        EXPECT_EQ(LiveGoals(), QStringList{"b"});
    }
}

TEST_F(WeeklyPlanDialogsTest, RoleChosenAgainStartsEmpty)
{
    // R removed in an earlier edit (stored deleted), chosen again.
    auto plan = MakePlan(kSunday, {{&m_roles[0], {"old"}}, {&m_roles[1], {"keep"}}});
    ASSERT_EQ(m_doc->NewData(plan.get()), 0);
    // The first link is marked deleted and stored, so the reloaded plan holds 가족 only as a deleted
    // link.
    static_cast<CWLLink*>(plan->GetAt(0))->IsDelete = 1;
    ASSERT_EQ(m_doc->UpdateData(plan.get()), 0);
    auto stored = LoadPlans(*m_doc);
    ASSERT_EQ(stored.size(), 1u);
    CWeeklyVellicor* edited = stored[0].get();

    // And within one dialog: 직장 removed with " " and chosen again.
    CWeeklyVellicorSetDlg* dlg = OpenPlan(edited, 0, 5);
    CCfgVellicorGoalDlg* pane = dlg->GoalPane();
    testsupport::Prompt().QueueAnswer(IDOK, 10308);
    // Removing 직장, the only live link, leaves just the empty page.
    ChooseRole(pane, QStringLiteral(" "));
    EXPECT_EQ(pane->PageCount(), 1);
    for (const char* role : {"가족", "직장"}) {
        Click(CCfgVellicorGoalDlg::IDC_ROLE_ADD);
        ChooseRole(pane, QString::fromUtf8(role));
        // Each role chosen again starts with one empty row, not with its old goals.
        EXPECT_EQ(pane->GoalList()->GetRowCount(), 1) << role;
        TypeRow(pane->GoalList(), 0, QStringLiteral("g-") + QString::fromUtf8(role));
    }
    ASSERT_TRUE(PressOk());
    ASSERT_EQ(m_doc->UpdateData(edited), 0);

    EXPECT_EQ(LiveGoals(), (QStringList{"g-가족", "g-직장"}));
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select count(*) From WLLink Where IsDelete = 0")).value(0),
              QStringLiteral("2"));
    auto reread = LoadPlans(*m_doc);
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(Describe(*reread[0]), (QStringList{"가족: g-가족", "직장: g-직장"}));
    // No GUIDKey appears on two WLLink rows, which shows that choosing a role again does not write
    // a second row under an existing key.
    EXPECT_TRUE(Column(*m_doc, QStringLiteral("Select GUIDKey From WLLink Group By GUIDKey Having count(*) > 1")).isEmpty());
}

TEST_F(WeeklyPlanDialogsTest, RoleEditor)
{
    // Two rows with one name block the save.
    CSettingVellicorRole* dlg = OpenRoles();
    CMiddleStepListCtrl* list = dlg->RoleList();
    // The four stored roles plus one empty row for a new role.
    ASSERT_EQ(list->GetRowCount(), 5);
    TypeRow(list, 4, QStringLiteral("가족"));
    // A duplicate name triggers message 10309 and the save is refused.
    testsupport::Prompt().QueueAnswer(IDOK, 10309);
    EXPECT_FALSE(PressOk());

    // An edit in the second of opening, and one edited back, are stored.
    dlg = OpenRoles();
    list = dlg->RoleList();
    // Returns -1 when no row holds the text.
    auto rowOf = [&list](const QString& text) {
        for (int row = 0; row < list->GetRowCount(); ++row)
            if (list->RowText(row) == text)
                return row;
        return -1;
    };
    TypeRow(list, rowOf(QStringLiteral("가족")), QStringLiteral("가정"));
    const int work = rowOf(QStringLiteral("직장"));
    TypeRow(list, work, QStringLiteral("회사"));
    // 직장 is edited and then edited back to its old name; the fake clock has not moved, so the edit
    // falls in the same second the dialog opened.
    TypeRow(list, work, QStringLiteral("직장"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select Content From WLRole Where IsDelete = 0 Order By Content")),
              (QStringList{"가정", "건강", "직장", "친구"}));
    // The row still gets a ModifyTime newer than its stored one, so it was written even though its
    // name ended up unchanged.
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select count(*) From WLRole Where Content = '직장' And ModifyTime > ?"),
                     {CSqlValue(m_roles[1].GetModifyTime())})
                  .value(0),
              QStringLiteral("1"));

    // A deleted role (stored at once) may be typed again.
    dlg = OpenRoles();
    list = dlg->RoleList();
    list->setFocus();
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString first = list->RowText(0);
    testsupport::Prompt().QueueAnswer(IDOK, 10308);
    QTest::keyClick(list, Qt::Key_Delete);
    // The deletion reaches the store at once, before OK is pressed.
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select IsDelete From WLRole Where Content = ?"), {CSqlValue(first)}),
              QStringList{"1"});
    TypeRow(list, 3, first);
    ASSERT_TRUE(PressOk());
    // The deleted name, typed again, counts among the four live roles.
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select count(*) From WLRole Where IsDelete = 0")).value(0),
              QStringLiteral("4"));

    // A failing store shows 10057, stores nothing and keeps the dialog.
    dlg = OpenRoles();
    list = dlg->RoleList();
    TypeRow(list, 0, QStringLiteral("새 이름"));
    TypeRow(list, 4, QStringLiteral("새 역할"));
    Trigger(*m_doc, QStringLiteral("WLRole"));
    // The first answer takes whichever message comes first; message 10057 then reports the failed
    // store.
    testsupport::Prompt().QueueAnswer(IDOK);
    testsupport::Prompt().QueueAnswer(IDOK, 10057);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(IsOpen());
    DropTrigger(*m_doc, QStringLiteral("WLRole"));
    // None of the new names were written, so nothing was half stored.
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select count(*) From WLRole Where Content Like '새%'")).value(0),
              QStringLiteral("0"));
    testsupport::SaveShot(dlg, QStringLiteral("weekly_role_editor"));
    Click(IDCANCEL);
}

} // namespace
