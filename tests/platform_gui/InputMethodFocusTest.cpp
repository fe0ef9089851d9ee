// A syllable being composed when the user clicks into another field ends
// once, in the field it was typed in.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "platform/gui/InputMethodFocus.h"

namespace {

void Compose(QWidget* field, const QString& preedit)
{
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(field, &event);
}

// What IBus does after a focus change: the reset that follows Qt's commit
// makes the engine commit its composition again, and that commit reaches
// whatever has the focus by then. ibus-hangul clears the preedit before and
// after that commit (events that carry nothing).
void InputMethodCommitsOnReset(const QString& text, bool clearsPreedit = false)
{
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return;
    QInputMethodEvent clear(QString(), {});
    if (clearsPreedit)
        QCoreApplication::sendEvent(focus, &clear);
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(focus, &event);
    if (clearsPreedit)
        QCoreApplication::sendEvent(focus, &clear);
}

QString TextOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    return static_cast<QPlainTextEdit*>(field)->toPlainText();
}

TEST(InputMethodFocus, ComposedSyllableEndsOnceInItsFieldWhenTheUserClicksAnother)
{
    InstallInputMethodFocusCommit();
    InstallInputMethodFocusCommit(); // once is enough

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit(&window);
    auto* memo = new QPlainTextEdit(&window);
    auto* phone = new QLineEdit(&window);
    layout->addWidget(name);
    layout->addWidget(memo);
    layout->addWidget(phone);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        const char* what;
        QWidget* from;
        QString typed;   // committed before the syllable
        QString preedit; // the syllable being composed
        QWidget* to;
        bool resetCommits; // the input method sends the syllable again
        bool clearsPreedit = false; // and clears the preedit around it
    };
    const Case cases[] = {
        {"line edit to line edit", name, QStringLiteral("김철"), QStringLiteral("수"), phone, true},
        {"text box to line edit", memo, QStringLiteral("운"), QStringLiteral("동"), name, true},
        {"line edit to text box", phone, QStringLiteral("수"), QStringLiteral("희"), memo, true},
        {"no commit on reset", name, QString(), QStringLiteral("자"), phone, false},
        {"preedit cleared around the repeat", phone, QStringLiteral("홍길"), QStringLiteral("동"), name, true, true},
        {"text box, preedit cleared", memo, QStringLiteral("목"), QStringLiteral("표"), phone, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (QWidget* field : {static_cast<QWidget*>(name), static_cast<QWidget*>(memo), static_cast<QWidget*>(phone)}) {
            if (auto* line = qobject_cast<QLineEdit*>(field))
                line->clear();
            else
                static_cast<QPlainTextEdit*>(field)->clear();
        }
        QTest::mouseClick(c.from, Qt::LeftButton);
        ASSERT_TRUE(c.from->hasFocus());
        if (!c.typed.isEmpty()) {
            QInputMethodEvent typed;
            typed.setCommitString(c.typed);
            QCoreApplication::sendEvent(c.from, &typed);
        }
        Compose(c.from, c.preedit);

        QTest::mouseClick(c.to, Qt::LeftButton);
        ASSERT_TRUE(c.to->hasFocus());
        if (c.resetCommits)
            InputMethodCommitsOnReset(c.preedit, c.clearsPreedit);
        QCoreApplication::processEvents();

        EXPECT_EQ(TextOf(c.from), c.typed + c.preedit);
        EXPECT_EQ(TextOf(c.to), QString());

        // The next syllable typed in the new field is its own.
        Compose(c.to, c.preedit);
        InputMethodCommitsOnReset(c.preedit);
        EXPECT_EQ(TextOf(c.to), c.preedit);
    }
}

} // namespace
