#include "dialogs/ContentEdit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The stored length: every line break becomes CR LF.
int StoredLength(const QString& plain)
{
    return int(plain.size() + plain.count(u'\n'));
}

} // namespace

CContentEdit::CContentEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(document(), &QTextDocument::contentsChange, this, &CContentEdit::OnContentsChange);
}

void CContentEdit::SetText(const QString& text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(u'\r', u'\n');
    setPlainText(plain);
}

QString CContentEdit::Text() const
{
    QString text = toPlainText();
    text.replace(u'\n', QLatin1String("\r\n"));
    return text;
}

void CContentEdit::OnContentsChange(int position, int, int added)
{
    if (m_trimming || added <= 0)
        return;
    const QString plain = toPlainText();
    int excess = StoredLength(plain) - m_maxLength;
    if (excess <= 0)
        return;
    // Cut what was just typed or pasted from its end until the text fits;
    // the text that was there before stays whole.
    int end = qMin(position + added, int(plain.size()));
    int cut = end;
    while (excess > 0 && cut > position) {
        --cut;
        excess -= plain[cut] == u'\n' ? 2 : 1;
        // Never split a surrogate pair.
        if (cut > position && plain[cut].isLowSurrogate() && plain[cut - 1].isHighSurrogate())
            --cut, excess -= 1;
    }
    m_trimming = true;
    QTextCursor cursor(document());
    cursor.setPosition(cut);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_trimming = false;
    QTextCursor caret = textCursor();
    caret.setPosition(cut);
    setTextCursor(caret);
}
