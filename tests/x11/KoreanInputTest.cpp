// Hangul typed through a real input method: ibus-daemon with the ibus-hangul
// engine, Qt's own IBus plugin and keys and clicks through the X server
// (xdotool), as a Korean user types into the planner's dialogs. A syllable
// still being composed when the user clicks into the next field stays in the
// field it was typed in, once. Runs inside tests/x11/korean-input-session.
#include <QApplication>
#include <QDeadlineTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include <functional>
#include <tuple>

#include <gtest/gtest.h>

#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "data/GoalSet.h"
#include "data/AddressBook.h"
#include "platform/Ids.h"
#include "platform/gui/InputMethodFocus.h"
#include "support/TestSupport.h"
#include "ui/CommonEditCtrl.h"
#include "views/planning/AddressDialogs.h"
#include "X11Props.h"

namespace {

using x11test::XDoTool;

// Keys of the 2-beolsik layout, typed as a user types them; the last
// syllable stays in composition.
void Type(const char* keys)
{
    XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QString::fromLatin1(keys)});
    QTest::qWait(300);
}

// The point of the widget on the screen (by default its centre), through
// the window's geometry, which follows the window manager's moves
// (mapToGlobal may not have heard of them yet).
QStringList ScreenPoint(const QWidget* widget, QPoint at = QPoint())
{
    const QPoint global =
        widget->window()->geometry().topLeft() + widget->mapTo(widget->window(), at.isNull() ? widget->rect().center() : at);
    return {QString::number(global.x()), QString::number(global.y())};
}

// A left click at the point of the widget, through the X server, then a
// wait until the focus is where the click puts it (by default the widget)
// and for the input method's answers to the focus change, a round trip to
// the daemon.
void ClickInto(QWidget* widget, QPoint at = QPoint(), const std::function<bool()>& landed = {})
{
    XDoTool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + ScreenPoint(widget, at)
            + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    const QDeadlineTimer deadline(30000);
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 30000));
        // The window manager places the window after it is shown, at its
        // own pace: the click goes where it is then, until it lands.
        for (int attempt = 0; attempt < 10 && !field->hasFocus(); ++attempt) {
            QTest::qWait(300);
            ClickInto(field, QPoint(), [field] { return field->hasFocus(); });
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 30000));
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

// Where a caret before the character at position stands in the line edit
// that holds text: the point a click puts the caret there.
QPoint CaretPoint(QLineEdit* line, const QString& text, int position)
{
    const QString before = line->text();
    line->setText(text);
    line->setCursorPosition(position);
    const QPoint at = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    line->setText(before);
    return at;
}

// A click inside the field that is composing a syllable, with nothing typed
// in between: the syllable is stored once, where it was typed, and the caret
// stands where the click put it.
TEST_F(KoreanInput, AClickInsideTheComposingLineEditStoresTheSyllableOnce)
{
    CAddressBook card;
    CAddressAddDlg dlg(nullptr);
    dlg.SetSecondMember(&card);
    dlg.SetNewFlag(TRUE);
    auto* name = qobject_cast<QLineEdit*>(dlg.Control(IDC_CARD_NAME));
    ASSERT_TRUE(name);
    ASSERT_NO_FATAL_FAILURE(Open(&dlg, name));
    const QString typed = QStringLiteral("홍길동");
    struct Row
    {
        const char* where;
        QPoint at;
        int caret;
    };
    const Row rows[] = {
        {"at the start", QPoint(3, name->height() / 2), 0},
        {"in the middle", CaretPoint(name, typed, 1), 1},
        {"past the end", QPoint(name->width() - 4, name->height() / 2), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.where);
        name->clear();
        Type("ghdrlfehd");
        ClickInto(name, row.at);
        EXPECT_EQ(name->text().toStdString(), typed.toStdString());
        EXPECT_EQ(name->cursorPosition(), row.caret);
    }
    // A drag that selects inside the composing field.
    const QStringList from = ScreenPoint(name, QPoint(3, name->height() / 2));
    const QStringList to = ScreenPoint(name, CaretPoint(name, typed, 2));
    name->clear();
    Type("ghdrlfehd");
    XDoTool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--sync")} + from
            + QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.1"),
                          QStringLiteral("mousemove"), QStringLiteral("--sync")}
            + to + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
    QTest::qWait(400);
    EXPECT_EQ(name->text().toStdString(), typed.toStdString());
    EXPECT_EQ(name->selectedText().toStdString(), "홍길");
    // The memo box: a click below its text, and at the start of its first line.
    auto* memo = qobject_cast<QPlainTextEdit*>(dlg.Control(IDC_CARD_MEMO));
    ASSERT_TRUE(memo);
    ClickInto(memo);
    for (const auto& [where, at, caret] : {std::tuple{"below the text", QPoint(memo->width() / 2, memo->height() - 8), 5},
                                           std::tuple{"at the start", QPoint(6, 6), 0}}) {
        SCOPED_TRACE(where);
        memo->clear();
        Type("apah");
        XDoTool({QStringLiteral("key"), QStringLiteral("Return")});
        Type("sodyd");
        ClickInto(memo, at);
        EXPECT_EQ(memo->toPlainText().toStdString(), "메모\n내용");
        EXPECT_EQ(memo->textCursor().position(), caret);
    }
    testsupport::SaveShot(&dlg, QStringLiteral("korean_input_click_inside"));
}

// The same in a grid's in-place editor, left by a click elsewhere
// afterwards.
TEST_F(KoreanInput, AClickInsideTheComposingGridEditorStoresTheSyllableOnce)
{
    CGoalSet goal;
    CGoalSetSettingDlg dlg(nullptr, 1);
    dlg.SetGoalSet(&goal);
    auto* what = dlg.findChild<QPlainTextEdit*>(QString::number(CGoalSetSettingDlg::IDC_GOAL));
    ASSERT_TRUE(what);
    ASSERT_NO_FATAL_FAILURE(Open(&dlg, what));
    CMiddleStepListCtrl* steps = dlg.StepList();
    const auto stepCell = [steps] { return steps->visualRect(steps->model()->index(0, 1)).center(); };
    ClickInto(steps->viewport(), stepCell(), [steps] { return steps->GetEditor() && steps->GetEditor()->hasFocus(); });
    CEditListCtrl* editor = steps->GetEditor();
    ASSERT_TRUE(editor && editor->hasFocus());
    Type("dkcla"); // 아침
    ClickInto(editor, QPoint(3, editor->height() / 2));
    ASSERT_EQ(steps->GetEditor(), editor);
    EXPECT_EQ(editor->toPlainText().toStdString(), "아침");
    EXPECT_EQ(editor->textCursor().position(), 0);
    ClickInto(what);
    EXPECT_EQ(steps->RowText(0).toStdString(), "아침");
}

// The main window's search keyword, clicked past its end.
TEST_F(KoreanInput, AClickPastTheEndOfTheComposingSearchKeywordStoresItOnce)
{
    QWidget window;
    window.resize(440, 60);
    auto* keyword = new CCommonEditCtrl(&window);
    keyword->setGeometry(20, 20, 400, 20);
    ASSERT_NO_FATAL_FAILURE(Open(&window, keyword));
    Type("rla"); // 김
    ClickInto(keyword, QPoint(keyword->width() - 4, keyword->height() / 2));
    EXPECT_EQ(keyword->text().toStdString(), "김");
    EXPECT_EQ(keyword->cursorPosition(), 1);
}

} // namespace
