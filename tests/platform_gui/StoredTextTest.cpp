// The stored text behind a plain-text box: edits next to a text's own
// breaks keep every break a break of its own, an undo back to the text as
// loaded brings back its exact form, and a typed break takes the text's form.
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/StoredText.h"

TEST(StoredText, EditsBesideTheTextsOwnBreaksKeepThemApart)
{
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](QPlainTextEdit* box) { QTest::keyClick(box, k, m); };
    };
    const struct {
        const char* name;
        QString text;
        int from, to; // the selection the keys start from
        std::vector<std::function<void(QPlainTextEdit*)>> keys;
        QString stored;
    } rows[] = {
        {"the line between a lone CR and an LF deleted", QStringLiteral("a\rX\nb"), 2, 3, {key(Qt::Key_Delete)},
         QStringLiteral("a\r\r\nb")},
        {"Enter just after a lone CR in a text of LFs", QStringLiteral("a\rb\nc"), 2, 2, {key(Qt::Key_Return)},
         QStringLiteral("a\r\r\nb\nc")},
        {"Enter in a text of lone CRs", QStringLiteral("a\rb"), 3, 3, {key(Qt::Key_Return)}, QStringLiteral("a\rb\r")},
        {"a lone CR deleted, then undone", QStringLiteral("a\rb\r\nc\u00a0"), 2, 2,
         {key(Qt::Key_Backspace), key(Qt::Key_Z, Qt::ControlModifier)}, QStringLiteral("a\rb\r\nc\u00a0")},
        {"Shift+Enter in a text of CR LFs", QStringLiteral("a\r\nb"), 3, 3, {key(Qt::Key_Return, Qt::ShiftModifier)},
         QStringLiteral("a\r\nb\r\n")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QPlainTextEdit box;
        CStoredText stored(&box, QStringLiteral("\r\n"));
        stored.Load(r.text);
        QTextCursor cursor(box.document());
        cursor.setPosition(r.from);
        cursor.setPosition(r.to, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);
        for (const auto& press : r.keys)
            press(&box);
        EXPECT_EQ(stored.Text(), r.stored);
        // Shown again, the stored text shows what the box shows.
        QPlainTextEdit again;
        again.setPlainText(stored.Text());
        EXPECT_EQ(again.toPlainText(), box.toPlainText());
    }
}
