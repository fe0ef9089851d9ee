#include "ui/CommonEditCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"

CCommonEditCtrl::CCommonEditCtrl(QWidget* parent)
    : QLineEdit(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::PlaceholderText, ColorFromRef(kCueTextColor));
    setPalette(pal);
}

void CCommonEditCtrl::SetCueText(const QString& cue)
{
    CueText = cue;
    CueEnabled = TRUE;
    if (!hasFocus())
        setPlaceholderText(CueText);
}

void CCommonEditCtrl::SetImeMode(BOOL alphaNumeric)
{
    setInputMethodHints(alphaNumeric ? Qt::ImhPreferLatin : Qt::ImhNone);
}

void CCommonEditCtrl::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (CueEnabled) {
        // The cue steps aside while the user types.
        setPlaceholderText(QString());
        SetImeMode(AlphaNumericIme);
    }
    if (HideOnLeave)
        SavedText = text();
}

void CCommonEditCtrl::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (CueEnabled)
        setPlaceholderText(CueText);
    if (HideOnLeave)
        hide();
    if (parent())
        PostMessage(parent(), UM_EDIT_KILLFOCUS, WPARAM(HideOnLeave), 0);
}

void CCommonEditCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)
        || (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier)) {
        selectAll();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && HideOnLeave) {
        event->accept();
        if (text() != SavedText) {
            QObject* owner = Owner ? Owner : parent();
            QString value = text();
            if (owner)
                SendMessage(owner, UM_EDIT_RETURN, 0, LPARAM(&value));
        }
        // The edit is done: hiding moves the focus away, and the focus-loss
        // report follows from there.
        SavedText = text();
        hide();
        return;
    }
    // Without hide-on-leave, Enter goes on to the owner (the line edit
    // reports returnPressed and passes the key up).
    QLineEdit::keyPressEvent(event);
}
