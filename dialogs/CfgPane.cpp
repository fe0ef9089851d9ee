/*
 * Gives every option pane its lookup of controls by numeric objectName, its keyboard focus chain,
 * and the forwarding of OK and Cancel. Add and AddText create a control and tag it with its id
 * through Place, and Control finds it again by that id. The dialog's key filter calls TabKey,
 * which walks the subclass's FocusChain past unusable controls; past either end, it sends
 * UM_PANE_TAB_NAV to TabNavTarget.
 */
#include "dialogs/CfgPane.h"

#include <QPlainTextEdit>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/WindowUtil.h"

int ControlIdOf(const QWidget* w)
{
    if (!w)
        return 0;
    bool ok = false;
    const int id = w->objectName().toInt(&ok);
    // A name that does not parse as a number gives 0.
    return ok ? id : 0;
}

CCfgPane::CCfgPane(QWidget* parent)
    : CQDDialog(parent)
{
    SetUseSkin(FALSE);
    // Embedded, never a window of its own.
    setWindowFlags(Qt::Widget);
}

QWidget* CCfgPane::HostWindow() const
{
    QWidget* w = window();
    // window() returns the pane itself when it has no parent widget, which means it is not
    // embedded.
    return w == this ? nullptr : w;
}

void CCfgPane::Place(QWidget* w, int id, const QRect& geometry)
{
    // With id 0 the name is left unset, so such a control, like the labels here, is not found by
    // id.
    if (id != 0)
        w->setObjectName(QString::number(id));
    w->setGeometry(geometry);
}

QWidget* CCfgPane::Control(int id) const
{
    const QString name = QString::number(id);
    // Breadth-first, so that the pane's own control wins over a sub-pane's.
    QList<QWidget*> level{const_cast<CCfgPane*>(this)};
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* parent : level) {
            for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (child->objectName() == name)
                    return child;
                next << child;
            }
        }
        level = next;
    }
    return nullptr;
}

int CCfgPane::ControlIdOf(const QWidget* w) const
{
    for (; w && w != this; w = w->parentWidget()) {
        // Walks up from w, so a focused inner child of a compound control, such as the line edit
        // inside a spin box, yields the id of the control that holds it.
        if (const int id = ::ControlIdOf(w))
            return id;
    }
    return 0;
}

bool CCfgPane::IsMultiLineBox(const QWidget* control) const
{
    return qobject_cast<const QPlainTextEdit*>(control) != nullptr;
}

bool CCfgPane::IsUsable(const QWidget* w) const
{
    return w && w->isEnabled() && w->isVisibleTo(const_cast<CCfgPane*>(this));
}

QWidget* CCfgPane::ChainNeighbour(const QList<int>& chain, int id, bool backward) const
{
    const int at = chain.indexOf(id);
    if (at < 0)
        return nullptr;
    const int step = backward ? -1 : 1;
    // Example: in chain {1, 2, 3} with control 2 disabled, Tab on 1 lands on 3, and Tab on 3 finds
    // nothing and returns null.
    for (int i = at + step; i >= 0 && i < chain.size(); i += step) {
        QWidget* w = Control(chain[i]);
        if (IsUsable(w))
            return w;
    }
    return nullptr;
}

QWidget* CCfgPane::FirstUsable(const QList<int>& chain, bool fromEnd) const
{
    for (int k = 0; k < chain.size(); ++k) {
        QWidget* w = Control(chain[fromEnd ? chain.size() - 1 - k : k]);
        if (IsUsable(w))
            return w;
    }
    return nullptr;
}

void CCfgPane::TabKey(bool backward, QWidget* control)
{
    const QList<int> chain = FocusChain();
    const int id = ControlIdOf(control);
    if (!chain.contains(id))
        return; // the focus is on no control of the chain
    // Null means the chain ends here, so the target is told to move the focus out of the pane,
    // with 1 for backward.
    if (QWidget* next = ChainNeighbour(chain, id, backward))
        next->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    else
        SendMessage(TabNavTarget(backward), UM_PANE_TAB_NAV, backward ? 1 : 0);
}

QObject* CCfgPane::TabNavTarget(bool) const
{
    return HostWindow();
}

void CCfgPane::FocusFirst()
{
    // With no usable control, the pane itself takes the focus.
    if (QWidget* w = FirstUsable(FocusChain(), false))
        w->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::TabFocusReason);
}

void CCfgPane::FocusLast()
{
    if (QWidget* w = FirstUsable(FocusChain(), true))
        w->setFocus(Qt::BacktabFocusReason);
    else
        setFocus(Qt::BacktabFocusReason);
}

void CCfgPane::OnOK()
{
    // A pane that is not embedded ignores OK and Cancel.
    if (QWidget* host = HostWindow())
        SendCommand(host, IDOK, 0);
}

void CCfgPane::OnCancel()
{
    if (QWidget* host = HostWindow())
        SendCommand(host, IDCANCEL, 0);
}
