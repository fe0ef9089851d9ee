/*
 * Routes a record dialog's keys through one event filter installed on its widgets. Each key press
 * is sorted by key and modifiers, then turned into a command or message to the dialog, or into
 * focus movement done by the pane that holds the widget. Widgets created after the filter need a
 * later Watch call. WatchInDialog does that by finding the filter as a direct child of the window.
 */
#include "dialogs/DialogKeyFilter.h"

#include <QKeyEvent>
#include <QWidget>

#include "dialogs/CfgPane.h"
#include "dialogs/RecordSettingDlg.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/WindowUtil.h"

namespace {

// The innermost pane that holds w, or null when w belongs to the dialog.
CCfgPane* PaneOf(QWidget* w)
{
    // The walk starts at w itself, so a pane counts as its own pane; the first CCfgPane found
    // going up is the innermost.
    for (; w; w = w->parentWidget()) {
        if (auto* pane = qobject_cast<CCfgPane*>(w))
            return pane;
    }
    return nullptr;
}

} // namespace

CDialogKeyFilter::CDialogKeyFilter(CRecordSettingDlg* dialog)
    : QObject(dialog)
    , m_dialog(dialog)
{
}

void CDialogKeyFilter::Watch(QWidget* w)
{
    if (!w)
        return;
    w->installEventFilter(this);
    // findChildren searches recursively, so nested widgets are covered; children created later are
    // not.
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CDialogKeyFilter::WatchInDialog(QWidget* w)
{
    if (!w)
        return;
    // The constructor parents the filter to the dialog, so a direct-child search of the top-level
    // window finds it. Windows without one are skipped.
    if (auto* filter = w->window()->findChild<CDialogKeyFilter*>(QString(), Qt::FindDirectChildrenOnly))
        filter->Watch(w);
}

bool CDialogKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys from widgets whose window is not this dialog, such as a separate pop-up, pass on
    // unfiltered.
    if (!w || w->window() != m_dialog)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked off, so the numeric-pad Enter counts as plain Enter.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    CCfgPane* pane = PaneOf(w);

    switch (key->key()) {
    case Qt::Key_S:
        if (mods == Qt::ControlModifier || mods == Qt::AltModifier) {
            SendCommand(m_dialog, IDOK, 0);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (mods != Qt::NoModifier)
            return false;
        SendCommand(m_dialog, IDCANCEL, 0);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier)
            return false;
        // Outside any pane, Enter on the Cancel control cancels and Enter on any other control
        // saves.
        if (!pane) {
            SendCommand(m_dialog, m_dialog->ControlIdOf(w) == IDCANCEL ? IDCANCEL : IDOK, 0);
            return true;
        }
        // A multi-line box keeps Enter for its own line break, so the filter lets it through.
        if (pane->IsMultiLineBox(w))
            return false;
        if (pane->EnterAction() == CCfgPane::EnterKey::Tab)
            pane->TabKey(false, w);
        else
            SendCommand(m_dialog, IDOK, 0);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Ctrl+Tab and Ctrl+Shift+Tab both go to the dialog's tab switch; returning true keeps the
        // key from the tab strip.
        if (mods & Qt::ControlModifier) {
            SendMessage(m_dialog, UM_NEXT_TAB, 0, 0);
            return true;
        }
        // Shift+Tab can arrive as Key_Backtab or as Tab with Shift, and both count as backward.
        const bool backward = key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        if (pane)
            pane->TabKey(backward, w);
        else
            m_dialog->HostTabKey(backward, w);
        return true;
    }
    default:
        return false;
    }
}
