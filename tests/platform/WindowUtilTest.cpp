/*
 * Tests the window helpers: a registry for the main window that forgets a widget once it is
 * deleted, and LimitEditText, which caps how many UTF-16 units the user can add to a line edit or
 * a text box. Each case drives the edit as a user would, through key clicks, input-method commits,
 * paste and undo, or as the program would, through setPlainText, setHtml and insertPlainText, and
 * then compares the resulting text. The first test expects that no main window was set earlier in
 * the binary.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include "platform/gui/WindowUtil.h"

TEST(WindowUtil, MainWindowAndSafeHwnd)
{
    EXPECT_EQ(GetMainWindow(), nullptr);
    auto* frame = new QWidget;
    SetMainWindow(frame);
    EXPECT_EQ(GetMainWindow(), frame);
    QPointer<QWidget> kept(frame);
    // HasSafeHwnd reads the QPointer, which Qt clears when the widget is destroyed, so it turns
    // FALSE after the delete below.
    EXPECT_EQ(HasSafeHwnd(kept), TRUE);
    delete frame;
    // Deleting the widget also empties the registry, so GetMainWindow does not hand back a
    // dangling pointer.
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(HasSafeHwnd(kept), FALSE);
}

TEST(WindowUtil, LineEditLimit)
{
    QLineEdit edit;
    LimitEditText(&edit, 5);
    QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
    LimitEditText(&edit, 0); // lifted
    QTest::keyClicks(&edit, QStringLiteral("fg"));
    EXPECT_EQ(edit.text(), QStringLiteral("abcdefg"));
    // A null edit must be accepted without a crash.
    LimitEditText(static_cast<QLineEdit*>(nullptr), 5);
}

namespace {

// Hangul arrives through the input method, one committed syllable at a time.
void CommitText(QWidget* edit, const QString& text)
{
    // One event per QChar: each syllable used here is a single UTF-16 unit, so the limit sees them
    // arrive one at a time.
    for (const QChar c : text) {
        QInputMethodEvent event;
        event.setCommitString(QString(c));
        QApplication::sendEvent(edit, &event);
    }
}

} // namespace

// Typing, pasting and inserting stop at the limit (counted in UTF-16 units,
// never splitting a pair); text the program sets whole is kept whole.
template <typename Edit>
void CheckTextEditLimit()
{
    Edit edit;
    LimitEditText(&edit, 6);
    edit.show();
    // Seven syllables against a limit of 6 keep the first six.
    CommitText(&edit, QStringLiteral("가나다라마바사"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("가나다라마바"));
    // In the middle of the text only what was typed is held back.
    edit.setPlainText(QStringLiteral("abcde"));
    QTextCursor caret = edit.textCursor();
    caret.setPosition(2);
    edit.setTextCursor(caret);
    // "abcde" already holds 5 of the 6 units, so "X" goes in at position 2 and "Y" is dropped.
    CommitText(&edit, QStringLiteral("XY"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abXcde"));

    edit.setPlainText(QStringLiteral("abc"));
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    edit.moveCursor(QTextCursor::End);
    // Only 3 of the 5 pasted characters fit after "abc", giving "abc123".
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abc123"));
    // The trimmed paste is a single undo step, so one undo restores "abc".
    edit.undo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abc"));

    edit.insertPlainText(QStringLiteral("de\U0001F600")); // 2 + 2 units: the pair does not fit
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcde"));

    const QString loaded = QStringLiteral("0123456789");
    // Ten units set by the program stay whole although the limit is 6.
    edit.setPlainText(loaded);
    EXPECT_EQ(edit.toPlainText(), loaded);
    edit.moveCursor(QTextCursor::End);
    // Once the text is over the limit no key adds to it, but Backspace still removes.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.toPlainText(), loaded);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("012345678"));

    LimitEditText(&edit, 0);
    QTest::keyClicks(&edit, QStringLiteral("xyz"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("012345678xyz"));
}

TEST(WindowUtil, TextEditLimit)
{
    CheckTextEditLimit<QTextEdit>();
    CheckTextEditLimit<QPlainTextEdit>();
    QTextEdit rich;
    LimitEditText(&rich, 3);
    // Nine characters set as rich text stay whole under a limit of 3.
    rich.setHtml(QStringLiteral("<b>bold text</b>"));
    EXPECT_EQ(rich.toPlainText(), QStringLiteral("bold text"));
}
