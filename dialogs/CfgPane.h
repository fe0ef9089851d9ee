#pragma once
// An option pane of a record dialog: a skin-less CQDDialog embedded as a
// plain child of the dialog's tab control. A pane never ends itself: OK and
// Cancel (Enter, Escape) go to the dialog that hosts it. Every control
// carries its control id as its objectName, so key handling and tests find
// it by id.
#include <QList>
#include <QRect>

#include "ui/QDDialog.h"

class IRecordPaneHost;

class CCfgPane : public CQDDialog
{
    Q_OBJECT
public:
    explicit CCfgPane(QWidget* parent = nullptr);

    void SetHost(IRecordPaneHost* host) { m_host = host; }
    IRecordPaneHost* Host() const { return m_host; }
    // The dialog window that takes IDOK, IDCANCEL and the pane messages;
    // null while the pane is not embedded.
    QWidget* HostWindow() const;

    // The control with that id inside this pane (its own sub-panes excluded
    // only when they reuse an id), or null.
    QWidget* Control(int id) const;
    template <typename T>
    T* ControlAs(int id) const
    {
        return qobject_cast<T*>(Control(id));
    }
    // The id of the pane control that holds w (w itself or an ancestor up to
    // the pane); 0 when none.
    int ControlIdOf(const QWidget* w) const;

    // ---- keys (the dialog's key filter calls these) -------------------------
    enum class EnterKey { Tab, Ok };
    // What Enter does outside a multi-line box.
    virtual EnterKey EnterAction() const { return EnterKey::Tab; }
    // True for a box in which Enter makes a line break.
    virtual bool IsMultiLineBox(const QWidget* control) const;
    // The pane's focus chain, in control ids.
    virtual QList<int> FocusChain() const { return {}; }
    // Tab (backward: Shift+Tab) with the focus on control (a control of this
    // pane, or null). Moves along the chain past disabled or hidden
    // controls; past its ends UM_PANE_TAB_NAV goes to TabNavTarget.
    virtual void TabKey(bool backward, QWidget* control);
    // The focus enters the pane at its first or at its last usable control.
    virtual void FocusFirst();
    virtual void FocusLast();

    // Enabled, and not hidden inside this pane.
    bool IsUsable(const QWidget* w) const;

protected:
    virtual QObject* TabNavTarget(bool backward) const;
    // The next usable control of the chain after (or before) the one with id;
    // null past the end.
    QWidget* ChainNeighbour(const QList<int>& chain, int id, bool backward) const;
    QWidget* FirstUsable(const QList<int>& chain, bool fromEnd) const;

    void OnOK() override;
    void OnCancel() override;

    // A child control with its id, at the given rectangle.
    template <typename T>
    T* Add(int id, const QRect& geometry, QWidget* parent = nullptr)
    {
        T* w = new T(parent ? parent : this);
        Place(w, id, geometry);
        return w;
    }
    template <typename T>
    T* AddText(int id, const QString& text, const QRect& geometry, QWidget* parent = nullptr)
    {
        T* w = new T(text, parent ? parent : this);
        Place(w, id, geometry);
        return w;
    }
    static void Place(QWidget* w, int id, const QRect& geometry);

private:
    IRecordPaneHost* m_host = nullptr;
};

// The id a control carries (its objectName as a number), 0 for none.
int ControlIdOf(const QWidget* w);
