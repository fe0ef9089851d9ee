/*
 * Implements the editor. The text lives in a CStoredText built with a CR LF break, and key presses
 * record the last character typed. Each change, unless a quiet load is running, first lets the
 * owner resize the edit and then posts that character to the owner. Showing and hiding post
 * editing mode 1 or 0 to the control.
 */
#include "schedulegrid/ScheduleEdit.h"

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/StoredText.h"
#include "schedulegrid/SubCell.h"

#include <QKeyEvent>
#include <QTextBlock>

CScheduleEdit::CScheduleEdit(QWidget* parent, QObject* owner, QObject* control, bool inStrip)
    : QPlainTextEdit(parent)
    , m_owner(owner)
    , m_control(control)
    , m_inStrip(inStrip)
    , m_stored(new CStoredText(this, QStringLiteral("\r\n")))
{
    setFont(CSubCell::ItemFont());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // m_quiet is set only inside SetTextQuietly, so text loaded there posts nothing.
        if (m_quiet)
            return;
        if (onResize)
            onResize();
        // The character is whatever the last key press produced, 13 for Enter, so a change not
        // made by typing repeats the earlier one.
        PostMessage(m_owner, UM_SCHEDULE_EDIT_CHANGE, WPARAM(m_lastChar.unicode()), 0);
    });
    hide();
}

QString CScheduleEdit::Text() const
{
    return m_stored->Text();
}

void CScheduleEdit::SetTextQuietly(const QString& text)
{
    // The flag only has to cover the load, because the textChanged handler runs during it.
    m_quiet = true;
    m_stored->Load(text);
    m_quiet = false;
}

void CScheduleEdit::MoveToEnd()
{
    moveCursor(QTextCursor::End);
}

int CScheduleEdit::LineHeight() const
{
    return fontMetrics().lineSpacing();
}

int CScheduleEdit::LineBreaks() const
{
    return toPlainText().count(u'\n');
}

bool CScheduleEdit::OwnKey(const QKeyEvent* event) const
{
    // Other modifiers, such as the keypad flag, are masked off and do not stop a match.
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // With Ctrl held, only these six keys are claimed, so Ctrl+Esc or Ctrl+Home stays with the
    // host.
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_X:
        case Qt::Key_V:
        case Qt::Key_Z:
        case Qt::Key_S:
            return true;
        default:
            return false;
        }
    }
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Home:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only Shift+Enter is claimed, so plain Enter remains open to a host shortcut.
        return mods == Qt::ShiftModifier;
    default:
        return false;
    }
}

bool CScheduleEdit::event(QEvent* event)
{
    // Claim the edit's own keys before the host's shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride && OwnKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void CScheduleEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys without text, such as arrows, leave the last character as it was.
    if (!event->text().isEmpty())
        m_lastChar = event->text().back();
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_A: selectAll(); return;
        case Qt::Key_C: copy(); return;
        case Qt::Key_X: cut(); return;
        case Qt::Key_V: paste(); return;
        case Qt::Key_Z: undo(); return;
        // Ctrl+S saves through the owner and changes no text here.
        case Qt::Key_S: PostMessage(m_owner, UM_SCHEDULE_EDIT_SAVE, 0, 0); return;
        default: break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // The hide that follows makes hideEvent post editing mode 0 to the control.
        PostMessage(m_owner, UM_SCHEDULE_EDIT_CANCEL, 0, 0);
        hide();
        return;
    case Qt::Key_Home:
        // Home jumps to the start of the whole text, not of the line, and Shift extends the
        // selection.
        moveCursor(QTextCursor::Start, mods & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any modifiers, Ctrl included, still give a single line break reported as 13.
        m_lastChar = QChar(13);
        insertPlainText(QStringLiteral("\n"));
        return;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CScheduleEdit::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    // Sizes the edit on showing, since a quiet load did not call onResize.
    if (onResize)
        onResize();
    PostMessage(m_control, UM_SCHEDULE_EDITING_MODE, 1, 0);
}

void CScheduleEdit::hideEvent(QHideEvent* event)
{
    QPlainTextEdit::hideEvent(event);
    PostMessage(m_control, UM_SCHEDULE_EDITING_MODE, 0, 0);
}
