#include "dialogs/ContentEdit.h"

CContentEdit::CContentEdit(QWidget* parent)
    : CLongTextEdit(parent, QStringLiteral("\r\n"))
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A text set whole is kept whole, however long.
    SetMaxLength(kMaxLength);
}
