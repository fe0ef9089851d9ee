// Hangul typed through a real input method: ibus-daemon with the ibus-hangul
// engine, Qt's own IBus plugin and keys and clicks through the X server
// (xdotool), as a Korean user types into the planner's dialogs. A syllable
// still being composed when the user clicks into the next field stays in the
// field it was typed in, once. Runs inside tests/x11/korean-input-session.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "data/GoalSet.h"
#include "data/AddressBook.h"
#include "platform/Ids.h"
#include "platform/gui/InputMethodFocus.h"
#include "support/TestSupport.h"
#include "views/planning/AddressDialogs.h"

namespace {

// Runs xdotool while this program goes on handling its events (the input
// method answers through them).
void XDoTool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(xdotool.waitForStarted(5000));
    while (!xdotool.waitForFinished(10))
        QCoreApplication::processEvents();
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// Keys of the 2-beolsik layout, typed as a user types them; the last
// syllable stays in composition.
void Type(const char* keys)
{
    XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QString::fromLatin1(keys)});
    QTest::qWait(300);
}

// A left click at the point of the widget, through the X server, then a
// wait until the focus is where the click puts it (by default the widget)
// and for the input method's answers to the focus change, a round trip to
// the daemon.
void ClickInto(QWidget* widget, QPoint at = QPoint(), const std::function<bool()>& landed = {})
{
    // Through the window's geometry, which follows the window manager's
    // moves (mapToGlobal may not have heard of them yet).
    const QPoint global =
        widget->window()->geometry().topLeft() + widget->mapTo(widget->window(), at.isNull() ? widget->rect().center() : at);
    XDoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
             QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
    const QDeadlineTimer deadline(3000);
    while (!(landed ? landed() : widget->hasFocus()) && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(400);
}

// Whether the input method composes Hangul in the focused field.
class CPreeditSeen : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod && !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty())
            seen = true;
        return false;
    }
};

class KoreanInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qgetenv("QT_IM_MODULE") != "ibus")
            GTEST_FAIL() << "runs inside tests/x11/korean-input-session (QT_IM_MODULE=ibus)";
        InstallInputMethodFocusCommit();
    }

    // Shows the dialog active, with the focus in field, once the input
    // method composes there (Qt's IBus plugin connects to the daemon on its
    // own time after the start).
    void Open(QWidget* dialog, QWidget* field)
    {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The window manager places the window after it is shown, at its
        // own pace: the click goes where it is then, until it lands.
        for (int attempt = 0; attempt < 10 && !field->hasFocus(); ++attempt) {
            QTest::qWait(300);
            ClickInto(field, QPoint(), [field] { return field->hasFocus(); });
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        ASSERT_TRUE(field->hasFocus());
        CPreeditSeen preedit;
        qApp->installEventFilter(&preedit);
        for (int attempt = 0; attempt < 30 && !preedit.seen; ++attempt) {
            Type("r");
            XDoTool({QStringLiteral("key"), QStringLiteral("BackSpace")});
            QTest::qWait(preedit.seen ? 300 : 500);
        }
        qApp->removeEventFilter(&preedit);
        ASSERT_TRUE(preedit.seen) << "the input method did not compose Hangul";
    }
};

QString TextOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
}

TEST_F(KoreanInput, EachAddressFieldHoldsWhatWasTypedIntoIt)
{
    CAddressBook card;
    CAddressAddDlg dlg(nullptr);
    dlg.SetSecondMember(&card);
    dlg.SetNewFlag(TRUE);
    struct Field
    {
        UINT id;
        const char* keys;
        const char* text;
    };
    // Line edit to line edit, to the memo box, and from the memo box back.
    const Field fields[] = {
        {IDC_CARD_NAME, "ghdrlfehd", "홍길동"},
        {IDC_CARD_NICKNAME, "rlfehd", "길동"},
        {IDC_CARD_COMPANY, "tkawkd", "삼장"},
        {IDC_CARD_MEMO, "apah", "메모"},
        {IDC_CARD_POSITION, "rhkwkd", "과장"},
    };
    ASSERT_NO_FATAL_FAILURE(Open(&dlg, dlg.Control(fields[0].id)));
    for (const Field& f : fields) {
        if (f.id != fields[0].id)
            ClickInto(dlg.Control(f.id));
        ASSERT_TRUE(dlg.Control(f.id)->hasFocus()) << f.text;
        Type(f.keys);
    }
    // The last one is committed by a click as well.
    ClickInto(dlg.Control(IDC_CARD_NICKNAME));
    testsupport::SaveShot(&dlg, QStringLiteral("korean_input_address"));
    for (const Field& f : fields)
        EXPECT_EQ(TextOf(dlg.Control(f.id)).toStdString(), f.text);
}

TEST_F(KoreanInput, GoalTextBoxesAndTheStepEditorHoldWhatWasTypedIntoThem)
{
    CGoalSet goal;
    CGoalSetSettingDlg dlg(nullptr, 1);
    dlg.SetGoalSet(&goal);
    auto* what = dlg.findChild<QPlainTextEdit*>(QString::number(CGoalSetSettingDlg::IDC_GOAL));
    auto* why = dlg.findChild<QPlainTextEdit*>(QString::number(CGoalSetSettingDlg::IDC_WHY));
    ASSERT_TRUE(what && why);
    ASSERT_NO_FATAL_FAILURE(Open(&dlg, what));
    CMiddleStepListCtrl* steps = dlg.StepList();
    const auto stepCell = [steps] { return steps->visualRect(steps->model()->index(0, 1)).center(); };

    Type("ahrvy"); // 목표
    ClickInto(why);
    Type("dldb"); // 이유
    // Into the step list's in-place editor, and from it into a text box.
    ClickInto(steps->viewport(), stepCell(), [steps] { return steps->GetEditor() && steps->GetEditor()->hasFocus(); });
    ASSERT_TRUE(steps->GetEditor() && steps->GetEditor()->hasFocus());
    Type("tlwkr"); // 시작
    ClickInto(what, QPoint(what->width() - 10, what->height() - 10));
    testsupport::SaveShot(&dlg, QStringLiteral("korean_input_goal"));

    EXPECT_EQ(what->toPlainText().toStdString(), "목표");
    EXPECT_EQ(why->toPlainText().toStdString(), "이유");
    EXPECT_EQ(steps->RowText(0).toStdString(), "시작");
}

} // namespace
