#pragma once
// The view tab strip below the tool bar: 48 pixels high, eight skinned tabs
// (views 1-8) 32 pixels high along its bottom. Tabs 1-4 sit at the left,
// tabs 5-8 follow the right edge. A click on tab n selects it and posts
// WM_COMMAND 10200 + n to the strip, which switches the frame to view n
// (SetViewSwitcher) and raises the main window.
//
// UM_SELECT_TAB (wParam = view id, lParam = flag): with a flag, the strip
// repaints keeping its selection (after a colour change) and answers 1;
// without, the view becomes the selection: 1 when it has a tab, else 0 and
// no tab is drawn selected (address book, search).
#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CSkinButtonItem;

class CTabButtonWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 48;
    static constexpr int kTabHeight = 32;

    // selected: the view whose tab starts selected (the "StartWindow" setting).
    explicit CTabButtonWnd(QWidget* parent, UINT selected = 1, UINT id = 10200);
    ~CTabButtonWnd() override;

    void SetSelected(UINT id);
    UINT GetSelected() const { return m_selectedId; }

    // The frame's colour choice; as CMenuWnd::SetColorIndex.
    void SetColorIndex(int index);
    int GetColorIndex() const;

    // Switches the frame's view (the frame's SwitchView); unset: nothing.
    void SetViewSwitcher(std::function<BOOL(WORD viewId)> switcher);

    // Tabs 1-4 at their fixed places, tabs 5-8 right-aligned.
    void LayoutTabs();

    CSkinButtonItem* GetTab(UINT id) const;

    QSize sizeHint() const override;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void CreateTabs();
    LRESULT OnSelectTab(WPARAM id, LPARAM flag);

    UINT m_selectedId = 1;
    UINT m_reserved = 0;
    std::map<UINT, std::unique_ptr<CSkinButtonItem>> m_tabs;
    int m_colorIndex = -1;
    std::function<BOOL(WORD)> m_switchView;
};
