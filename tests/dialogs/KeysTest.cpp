// The keys of the schedule dialog and its panes, pressed where the focus is.
#include <QCheckBox>
#include <QPlainTextEdit>

#include "DialogTestSupport.h"
#include "dialogs/RecordTabCtrl.h"

using namespace dlgtest;

namespace {

class KeysTest : public DialogFixture
{
protected:
    // Runs before every test here, so each one starts with a fresh appointment already open in the
    // dialog with mode 0.
    void SetUp() override
    {
        // The base fixture is set up before any record is built or opened in it.
        DialogFixture::SetUp();
        m_s = Appointment();
        // The snapshot is taken before Open, so it holds the fields as handed in, before the
        // dialog can touch the record.
        m_before = Fields(m_s);
        Open(&m_s, 0);
    }
    // True only when the dialog is hidden and its result matches. A dialog that is still shown
    // never counts as ended, whatever its result reads.
    bool Ended(int result) const { return !m_dlg->isVisible() && m_dlg->result() == result; }

    CSchedule m_s;
    QStringList m_before;
};

} // namespace

TEST_F(KeysTest, EnterMovesOnOrBreaksTheLine)
{
    // Return on 1108 moves the focus to 1109 and does not close the dialog. The later focus test
    // calls 1108 a date picker.
    KeyOn(1108, Qt::Key_Return);
    EXPECT_EQ(FocusId(), 1109);

    auto* content = CtrlAs<QPlainTextEdit>(1116);
    content->setFocus();
    content->moveCursor(QTextCursor::End);
    // Inside the multi-line content box, Return breaks the line and the focus stays on 1116. The
    // saved text joins the two lines with CRLF, giving "회의\r\n둘째 줄".
    Key(Qt::Key_Return);
    Compose(content, QStringLiteral("둘째 줄"));
    EXPECT_EQ(FocusId(), 1116);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Content, QStringLiteral("회의\r\n둘째 줄"));
}

TEST_F(KeysTest, SaveAndCancelKeys)
{
    // One case: the tab shown, the key and modifiers pressed, and the dialog result expected.
    struct Row
    {
        int tab;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int result;
    };
    // Ctrl+S saves on tabs 0 and 2, and Alt+S saves on tab 1. Escape cancels on tabs 0 and 1.
    // Return saves on tabs 1 and 2.
    const Row rows[] = {
        {0, Qt::Key_S, Qt::ControlModifier, IDOK}, {1, Qt::Key_S, Qt::AltModifier, IDOK},
        {2, Qt::Key_S, Qt::ControlModifier, IDOK}, {0, Qt::Key_Escape, Qt::NoModifier, IDCANCEL},
        {1, Qt::Key_Escape, Qt::NoModifier, IDCANCEL}, {2, Qt::Key_Return, Qt::NoModifier, IDOK},
        {1, Qt::Key_Return, Qt::NoModifier, IDOK},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString("tab %1 key %2").arg(row.tab).arg(row.key).toStdString());
        // Each case reopens a fresh record whose content ("edited?") differs from the text typed
        // next ("edited!"). A save is then told apart by the new text, and a cancel by every field
        // matching the snapshot.
        m_s = Appointment();
        m_s.Content = QStringLiteral("edited?");
        const QStringList before = Fields(m_s);
        Open(&m_s, 0);
        CtrlAs<QPlainTextEdit>(1116)->setPlainText(QStringLiteral("edited!"));
        ShowTab(row.tab);
        Key(row.key, row.mods);
        EXPECT_TRUE(Ended(row.result));
        if (row.result == IDCANCEL) {
            // A cancel leaves every field equal to the snapshot, so the typed text never reached
            // the record.
            EXPECT_EQ(Fields(m_s), before);
        } else {
            EXPECT_EQ(m_s.Content, QStringLiteral("edited!"));
            // A save also restamps the modify time, here expected as 2025-03-04 10:40.
            EXPECT_EQ(m_s.GetModifyTime(), At(2025, 3, 4, 10, 40));
        }
    }

    Open(&m_s, 0);
    // Return with the focus on the Cancel button ends the dialog as cancelled, not through the
    // default OK.
    KeyOn(IDCANCEL, Qt::Key_Return);
    EXPECT_TRUE(Ended(IDCANCEL));
}

TEST_F(KeysTest, DialogFocusChain)
{
    // The chain runs from OK to Cancel, then to the tab control 1103, then to 1116, the first
    // control of the general pane.
    Ctrl(IDOK)->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), IDCANCEL);
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 1103);
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 1116);
    // And back out of the pane's first control to the tab control.
    Key(Qt::Key_Backtab);
    EXPECT_EQ(FocusId(), 1103);

    // The last control of the general pane (1114 hidden) hands over to OK.
    KeyOn(1113, Qt::Key_Tab);
    EXPECT_EQ(FocusId(), IDOK);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(FocusId(), 1113);

    // A date picker gives Tab to the chain, not to its next section.
    KeyOn(1108, Qt::Key_Tab);
    EXPECT_EQ(FocusId(), 1109);

    // All day: the end time is skipped.
    Click(1112);
    KeyOn(1110, Qt::Key_Tab);
    // With 1112 clicked, Tab from 1110 lands on 1356 instead of the end time.
    EXPECT_EQ(FocusId(), 1356);
}

TEST_F(KeysTest, ShiftTabFromOkEntersThePaneAtItsEnd)
{
    ShowTab(2);
    // Backtab from OK on tab 2 enters the alarm pane. Only the ancestry is checked, not which
    // control inside it has the focus.
    KeyOn(IDOK, Qt::Key_Backtab);
    EXPECT_TRUE(m_dlg->AlarmPane()->isAncestorOf(QApplication::focusWidget()));

    ShowTab(1);
    // After clicking 1009 and then 1013, the pane's last reachable control is 1171, and that is
    // where Backtab from OK lands.
    Click(1009);
    Click(1013);
    KeyOn(IDOK, Qt::Key_Backtab);
    EXPECT_EQ(FocusId(), 1171);

    // After 1012 is clicked, Tab from 1018 leaves the pane for OK, and Backtab from 1016 goes back
    // to 1012.
    Click(1012);
    KeyOn(1018, Qt::Key_Tab);
    EXPECT_EQ(FocusId(), IDOK);
    KeyOn(1016, Qt::Key_Backtab);
    EXPECT_EQ(FocusId(), 1012);
}

TEST_F(KeysTest, CtrlTabCyclesTheFirstThreeTabs)
{
    // Starting on tab 0, four presses of Ctrl+Tab show tabs 1, 2, 0, 1, so the cycle wraps after
    // the third tab. From tab 3, one press goes to tab 0.
    QList<int> shown;
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Tab, Qt::ControlModifier);
        shown << m_dlg->GetCurrentTab();
    }
    EXPECT_EQ(shown, (QList<int>{1, 2, 0, 1}));
    ShowTab(3);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(m_dlg->GetCurrentTab(), 0);
}
