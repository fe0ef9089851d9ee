#pragma once
// The main views by id: each is created the first time it is asked for and
// kept afterwards. Switching hides the current view and shows the wanted
// one in the same place; every switch to a kept view reloads it.
#include <QMap>
#include <QPointer>
#include <QRect>

#include "platform/WinTypes.h"

class CPlannerView;
class CTrellaneDoc;
class QWidget;

class CViewManager
{
public:
    CViewManager() = default;
    ~CViewManager() { RemoveAll(); }
    CViewManager(const CViewManager&) = delete;
    CViewManager& operator=(const CViewManager&) = delete;

    CPlannerView* GetView(WORD viewId) const;
    CPlannerView* GetCurrentView() const;
    WORD GetCurrentViewId() const { return m_currentViewId; }
    // Stores the view under the id (a null view is not stored); TRUE.
    BOOL AddView(WORD viewId, CPlannerView* view);
    // Forgets every view (the frame owns and destroys them).
    void RemoveAll() { m_views.clear(); }
    // The frame the views live in (their parent).
    void SetFrame(QWidget* frame) { m_frame = frame; }

    // Shows the view of the id: the kept one (reloaded), else a new one
    // (reloaded unless it is the very first view, whose reload the start-up
    // does). The view now shown: the previous one when creation failed,
    // null without a frame.
    CPlannerView* ActivateView(WORD viewId, CTrellaneDoc* doc);

private:
    QMap<WORD, QPointer<CPlannerView>> m_views;
    WORD m_currentViewId = 0;
    QPointer<QWidget> m_frame;
    bool m_firstCreate = true;
};
