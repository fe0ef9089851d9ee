#include "dialogs/ContentEdit.h"

#include <QTextCursor>
#include <QTextDocument>

#include "platform/gui/StoredText.h"

CContentEdit::CContentEdit(QWidget* parent)
    : CLongTextEdit(parent, QStringLiteral("\r\n"))
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // After the stored text has taken the change in.
    connect(document(), &QTextDocument::contentsChange, this, &CContentEdit::OnContentsChange);
}

void CContentEdit::OnContentsChange(int position, int, int added)
{
    // A text set whole is kept whole, however long.
    if (m_trimming || added <= 0 || StoredText()->Loading())
        return;
    int excess = int(StoredText()->Text().size()) - m_maxLength;
    if (excess <= 0)
        return;
    // Cut what was just typed or pasted from its end until the text fits;
    // the text that was there before stays whole. Each break in it is
    // stored in the text's own form.
    const QString plain = toPlainText();
    const int breakLength = int(StoredText()->LineBreak().size());
    int end = qMin(position + added, int(plain.size()));
    int cut = end;
    while (excess > 0 && cut > position) {
        --cut;
        excess -= plain[cut] == u'\n' ? breakLength : 1;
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
    // The document does not report a change made while it reports one.
    StoredText()->DocumentChanged(cut, end - cut, 0);
    QTextCursor caret = textCursor();
    caret.setPosition(cut);
    setTextCursor(caret);
}
