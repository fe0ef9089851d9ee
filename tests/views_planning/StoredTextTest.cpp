// Every box that stores what it shows gives back the text it was opened
// on, byte for byte, when it is saved without an edit (a no-break space,
// U+2028, U+2029, a lone CR, CR LF and LF kept), and the record keeps its
// modification time; an edit changes only what it touched, its line break
// in the text's own form.
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>

#include <functional>

#include "PlogTestKit.h"
#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/GoogleSchedule.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/Schedule.h"
#include "dialogs/CfgMainTaskDlg.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "dialogs/MissionSettingDlg.h"
#include "platform/gui/StoredText.h"
#include "dialogs/PrimaryTaskSettingDlg.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "exchange/GoogleScheduleSettingDlg.h"
#include "ui/EditListCtrl.h"
#include "views/planning/AddHistoryDlg.h"
#include "views/planning/AddressDialogs.h"

using namespace plogtest;

namespace {

// A dialog open on a record whose text is the seed: its box, how it saves
// (true when it closed with OK), the stored text after the save and the
// record's modification time (none where the dialog only hands its text
// back).
struct COpenBox
{
    std::unique_ptr<QWidget> dialog;
    QPlainTextEdit* box = nullptr;
    std::function<bool()> save;
    std::function<QString()> stored;
    std::function<COleDateTime()> modified;
};

// The modification time every record starts with.
const COleDateTime kStoredAt(2020, 1, 2, 3, 4, 5);

QPlainTextEdit* BoxById(QWidget* dialog, int id)
{
    return dialog->findChild<QPlainTextEdit*>(QString::number(id));
}

// OK on a record dialog, as its button sends it.
std::function<bool()> PressOk(QDialog* dialog)
{
    return [dialog] {
        SendMessage(dialog, WM_COMMAND, IDOK);
        return !dialog->isVisible() && dialog->result() == IDOK;
    };
}

template <typename Dialog>
Dialog* Shown(COpenBox& open, Dialog* dialog)
{
    open.dialog.reset(dialog);
    dialog->show();
    QCoreApplication::processEvents();
    open.save = PressOk(dialog);
    return dialog;
}

} // namespace

class StoredTextTest : public PlogFixture
{
protected:
    COpenBox OpenGoal(const QString& goal, const QString& why, int boxId)
    {
        COpenBox open;
        m_goal = CGoalSet();
        m_goal.Content = goal;
        m_goal.Mission = why;
        m_goal.SetModifyTime(kStoredAt);
        auto* dlg = new CGoalSetSettingDlg(nullptr, 0);
        dlg->SetGoalSet(&m_goal);
        Shown(open, dlg);
        open.box = BoxById(dlg, boxId);
        QString CGoalSet::*field = boxId == CGoalSetSettingDlg::IDC_GOAL ? &CGoalSet::Content : &CGoalSet::Mission;
        open.stored = [this, field] { return m_goal.*field; };
        open.modified = [this] { return m_goal.GetModifyTime(); };
        return open;
    }


    CAddressBook m_card;
    CSchedule m_appointment;
    CPlog m_plog;
    CMission m_mission;
    CGoalSet m_goal;
    CPrimaryTask m_task;
    CGoogleSchedule m_google;
};

TEST_F(StoredTextTest, EachBoxStoresItsTextAsOpenedAndOnlyTheEditChangesIt)
{
    const QString seed = QStringLiteral("A\u00a0B\r\n둘째\u2028줄\r\n셋째\u2029줄\r\n넷째\r줄");
    const struct {
        const char* name;
        std::function<COpenBox(const QString&)> open;
    } boxes[] = {
        {"card memo",
         [this](const QString& text) {
             COpenBox open;
             m_card = CAddressBook();
             m_card.Name = QStringLiteral("가");
             m_card.Group.Content = QStringLiteral("기타");
             m_card.Memo = text;
             m_card.SetModifyTime(kStoredAt);
             auto* dlg = new CAddressAddDlg(nullptr);
             dlg->SetSecondMember(&m_card);
             dlg->SetNewFlag(FALSE);
             Shown(open, dlg);
             open.box = BoxById(dlg, IDC_CARD_MEMO);
             open.stored = [this] { return m_card.Memo; };
             open.modified = [this] { return m_card.GetModifyTime(); };
             return open;
         }},
        {"appointment content",
         [this](const QString& text) {
             COpenBox open;
             m_appointment = CSchedule();
             m_appointment.Content = text;
             m_appointment.StartTime = COleDateTime(2025, 10, 8, 10, 30, 0);
             m_appointment.EndTime = COleDateTime(2025, 10, 8, 11, 0, 0);
             m_appointment.RepeatStartDate = m_appointment.StartTime;
             m_appointment.SetModifyTime(kStoredAt);
             auto* dlg = new CScheduleSettingDlg(nullptr, 0);
             dlg->SetSchedule(&m_appointment);
             Shown(open, dlg);
             open.box = dlg->findChild<CContentEdit*>();
             open.stored = [this] { return m_appointment.Content; };
             open.modified = [this] { return m_appointment.GetModifyTime(); };
             return open;
         }},
        {"journal entry",
         [this](const QString& text) {
             COpenBox open;
             // As stored: its group is the stored group of that name.
             m_plog = *AddPlog(QStringLiteral("기타"), text, COleDateTime(2025, 10, 8, 9, 0, 0));
             m_plog.SetModifyTime(kStoredAt);
             auto* dlg = new CAddHistoryDlg(nullptr, FALSE);
             dlg->SetPlog(&m_plog);
             Shown(open, dlg);
             open.box = dlg->TextBox();
             open.stored = [this] { return m_plog.Content; };
             open.modified = [this] { return m_plog.GetModifyTime(); };
             return open;
         }},
        {"mission",
         [this](const QString& text) {
             COpenBox open;
             m_mission = CMission();
             m_mission.Content = text;
             m_mission.SetModifyTime(kStoredAt);
             auto* dlg = new CMissionSettingDlg(nullptr, 0);
             dlg->SetMission(&m_mission);
             Shown(open, dlg);
             open.box = dlg->findChild<CContentEdit*>();
             open.stored = [this] { return m_mission.Content; };
             open.modified = [this] { return m_mission.GetModifyTime(); };
             return open;
         }},
        {"goal", [this](const QString& text) { return OpenGoal(text, QStringLiteral("이유"), CGoalSetSettingDlg::IDC_GOAL); }},
        {"why of a goal",
         [this](const QString& text) { return OpenGoal(QStringLiteral("목표"), text, CGoalSetSettingDlg::IDC_WHY); }},
        {"middle step",
         [this](const QString& text) {
             COpenBox open;
             m_goal = CGoalSet();
             m_goal.Content = QStringLiteral("목표");
             auto* step = new CMiddleStep;
             step->Content = text;
             step->LimitDateStep = COleDateTime(2025, 10, 9, 0, 0, 0);
             step->SetModifyTime(kStoredAt);
             m_goal.AddDataPos(step);
             auto* dlg = new CGoalSetSettingDlg(nullptr, 0);
             dlg->SetGoalSet(&m_goal);
             Shown(open, dlg);
             CMiddleStepListCtrl* list = dlg->StepList();
             list->ClickItem(0, 1, list->visualRect(list->model()->index(0, 1)).center());
             open.box = list->GetEditor();
             open.stored = [this] { return static_cast<CMiddleStep*>(m_goal.GetAt(0))->Content; };
             open.modified = [this] { return m_goal.GetAt(0)->GetModifyTime(); };
             return open;
         }},
        {"main task",
         [](const QString& text) {
             COpenBox open;
             auto* dlg = new CCfgMainTaskDlg(nullptr, 0);
             dlg->SetContent(text);
             Shown(open, dlg);
             open.box = dlg->Edit();
             open.stored = [dlg] { return dlg->GetContent(); };
             return open;
         }},
        {"primary task",
         [this](const QString& text) {
             COpenBox open;
             m_task = CPrimaryTask();
             m_task.Content = text;
             m_task.TaskDate = COleDateTime(2025, 10, 8, 0, 0, 0);
             m_task.RepeatStartDate = m_task.TaskDate;
             m_task.SetModifyTime(kStoredAt);
             auto* dlg = new CPrimaryTaskSettingDlg(nullptr, 0);
             dlg->SetPrimaryTask(&m_task);
             Shown(open, dlg);
             open.box = dlg->findChild<CContentEdit*>();
             open.stored = [this] { return m_task.Content; };
             open.modified = [this] { return m_task.GetModifyTime(); };
             return open;
         }},
        {"Google appointment description",
         [this](const QString& text) {
             COpenBox open;
             // An appointment of a calendar the user may write to.
             if (m_doc->GetCalendarList().IsEmpty()) {
                 auto* calendar = new CQDCalender;
                 calendar->SetGUIDKey(QStringLiteral("me@example.com"));
                 calendar->accessRole = CQDCalender::AccessOwner;
                 m_doc->GetCalendarList().AddTail(calendar);
             }
             m_google = CGoogleSchedule();
             m_google.SetGUIDKey(QStringLiteral("ev1"));
             m_google.id = QStringLiteral("me@example.com");
             m_google.Content = QStringLiteral("회의");
             m_google.description = text;
             m_google.StartTime = COleDateTime(2025, 10, 8, 10, 30, 0);
             m_google.EndTime = COleDateTime(2025, 10, 8, 11, 0, 0);
             m_google.SetModifyTime(kStoredAt);
             m_google.sync = 0;
             auto* dlg = new CGoogleScheduleSettingDlg(nullptr);
             dlg->SetData(&m_google);
             Shown(open, dlg);
             // What its modal run lists for an event already sent: its own calendar.
             auto* calendars = dlg->findChild<QComboBox*>(QString::number(CGoogleScheduleSettingDlg::IDC_CALENDAR));
             if (calendars && calendars->count() == 0)
                 calendars->addItem(m_google.id);
             open.box = BoxById(dlg, CGoogleScheduleSettingDlg::IDC_DESCRIPTION);
             open.stored = [this] { return m_google.description; };
             // Sent already: a save that changed nothing leaves it so.
             open.modified = [this] { return m_google.sync == 0 ? m_google.GetModifyTime() : COleDateTime(); };
             return open;
         }},
    };
    // A text longer than the boxes' limit, with a line of 20,000 characters
    // (which a box holds in pieces), stays whole too (a paste into it would
    // find no room).
    QString line;
    while (line.size() < 20000)
        line += QStringLiteral("메모 ");
    for (const QString& text : {seed, seed + QStringLiteral("\r\n") + line}) {
        // The edit: two lines pasted just after "셋째", before its U+2029.
        const qsizetype editAt = text.indexOf(QStringLiteral("셋째")) + 2;
        const QString edited = text.left(editAt) + QStringLiteral("X\r\nY") + text.mid(editAt);
        for (const auto& b : boxes) {
            for (const bool edit : {false, true}) {
                if (edit && text.size() > CContentEdit::kMaxLength)
                    continue;
                SCOPED_TRACE(std::string(b.name) + (edit ? ", edited" : ", unedited") + ", "
                             + std::to_string(text.size()) + " characters");
                COpenBox open = b.open(text);
                ASSERT_NE(open.box, nullptr);
                if (edit) {
                    QTextCursor cursor(open.box->document());
                    cursor.setPosition(int(open.box->toPlainText().indexOf(QStringLiteral("셋째")) + 2));
                    open.box->setTextCursor(cursor);
                    QGuiApplication::clipboard()->setText(QStringLiteral("X\nY"));
                    QTest::keyClick(open.box, Qt::Key_V, Qt::ControlModifier);
                }
                ASSERT_TRUE(open.save());
                EXPECT_EQ(open.stored(), edit ? edited : text);
                // Nothing changed, nothing to synchronise.
                if (open.modified) {
                    EXPECT_EQ(open.modified() == kStoredAt, !edit);
                }
            }
        }
    }
}

// A box that shows a tab as four blanks keeps the tab until the user edits
// one of its blanks; what is left of it then is what the box shows. A tab
// the user types into a box that stores typed tabs as blanks is stored so.
TEST(StoredTextTabs, ATabShownAsBlanksStaysATabUntilItsBlanksAreEdited)
{
    const QString text = QStringLiteral("A\tB\r\n\t둘째");
    const QString blanks(4, u' ');
    const struct {
        const char* name;
        std::function<void(CContentEdit&)> edit;
        QString stored;
    } rows[] = {
        {"unedited", [](CContentEdit&) {}, text},
        {"a word typed after the tabs",
         [](CContentEdit& box) {
             box.moveCursor(QTextCursor::End);
             QTest::keyClicks(&box, "xy");
         },
         text + QStringLiteral("xy")},
        {"Backspace after the first tab's blanks",
         [](CContentEdit& box) {
             QTextCursor c = box.textCursor();
             c.setPosition(5);
             box.setTextCursor(c);
             QTest::keyClick(&box, Qt::Key_Backspace);
         },
         QStringLiteral("A   B\r\n\t둘째")},
        {"a letter typed between the second tab's blanks",
         [](CContentEdit& box) {
             QTextCursor c = box.textCursor();
             c.setPosition(9);
             box.setTextCursor(c);
             QTest::keyClicks(&box, "z");
         },
         QStringLiteral("A\tB\r\n  z  둘째")},
        {"an edit of the blanks undone",
         [](CContentEdit& box) {
             QTextCursor c = box.textCursor();
             c.setPosition(2);
             box.setTextCursor(c);
             QTest::keyClick(&box, Qt::Key_Delete);
             QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
         },
         text},
        {"an edit of the blanks undone after an earlier edit",
         [](CContentEdit& box) {
             box.moveCursor(QTextCursor::End);
             QTest::keyClicks(&box, "x");
             QTextCursor c = box.textCursor();
             c.setPosition(3);
             box.setTextCursor(c);
             QTest::keyClicks(&box, "z");
             QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
         },
         text + QStringLiteral("x")},
        // What is copied is what was selected: part of a tab is the
        // blanks selected, pasted at the end.
        {"blanks 2 to 4 of a tab copied and pasted",
         [](CContentEdit& box) {
             QTextCursor c = box.textCursor();
             c.setPosition(2);
             c.setPosition(5, QTextCursor::KeepAnchor);
             box.setTextCursor(c);
             QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
             box.moveCursor(QTextCursor::End);
             QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
         },
         text + QStringLiteral("   ")},
        {"blank 1 of a tab copied and pasted",
         [](CContentEdit& box) {
             QTextCursor c = box.textCursor();
             c.setPosition(1);
             c.setPosition(2, QTextCursor::KeepAnchor);
             box.setTextCursor(c);
             QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
             box.moveCursor(QTextCursor::End);
             QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
         },
         text + QStringLiteral(" ")},
        {"the whole tab selected and replaced",
         [](CContentEdit& box) {
             QTextCursor c = box.textCursor();
             c.setPosition(1);
             c.setPosition(5, QTextCursor::KeepAnchor);
             box.setTextCursor(c);
             QTest::keyClicks(&box, "-");
         },
         QStringLiteral("A-B\r\n\t둘째")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CContentEdit box;
        box.StoredText()->SetTabsShownAs(blanks);
        box.SetText(text);
        EXPECT_EQ(box.toPlainText(), QStringLiteral("A    B\n    둘째"));
        row.edit(box);
        EXPECT_EQ(box.Text(), row.stored);
        EXPECT_EQ(QString(box.Text()).replace(u'\t', blanks).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  box.toPlainText());
    }

    // Typed, a tab is stored as four blanks where the box says so; the tabs
    // it was given stay.
    CContentEdit box;
    box.StoredText()->SetTypedTabsStoredAs(blanks);
    box.SetText(text);
    box.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(QStringLiteral("\tC"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.Text(), text + blanks + QStringLiteral("C"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), text);
}
