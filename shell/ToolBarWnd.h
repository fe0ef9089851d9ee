#pragma once
// The tool bar below the main window's caption: 39 pixels high, five large
// skinned command buttons (search, print, mobile sync, Outlook import,
// address book) drawn from the skin atlas over a tiled background column.
// A button fires on the press (there is no release handling), so pressing
// the button that is already pressed fires it again.
//
// The commands reach the main window registered with SetMainWindow
// (platform/gui/WindowUtil.h): search and address book are posted to it as
// WM_COMMAND 32777 / 32922, print and mobile sync are sent as 32776 / 32782,
// and the Outlook import calls the entry point given with SetOutlookImport
// (without one, WM_COMMAND 32784 is sent to the main window). Nothing
// happens while no main window is registered.
#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CSkinButtonItem;

class CToolBarWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 39;

    explicit CToolBarWnd(QWidget* parent, UINT id = 10040);
    ~CToolBarWnd() override;

    // The frame's colour choice; as CMenuWnd::SetColorIndex (unset: the skin
    // context's frame index, else GetBGColorIndex; outside 0-22:
    // GetBGColorIndex).
    void SetColorIndex(int index);
    int GetColorIndex() const;

    // The Outlook-import entry point of button 10045 (the frame's
    // ImportFromOutlook); its answer is not used.
    void SetOutlookImport(std::function<int()> entry);

    // Puts the cells of the colour choice on the buttons.
    void ApplySkin();
    // Places the buttons: x 5, then each directly right of the previous.
    void LayoutButtons();

    CSkinButtonItem* GetButton(UINT id) const;
    UINT GetPressedId() const { return m_pressedId; }
    UINT GetHoverId() const { return m_hoverId; }

    QSize sizeHint() const override;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void CreateButtons();
    CSkinButtonItem* ButtonAt(const QPoint& pos) const;
    void PressAt(const QPoint& pos);
    void RunCommand(UINT id);

    UINT m_pressedId = 10041;
    UINT m_hoverId = 10041;
    std::map<UINT, std::unique_ptr<CSkinButtonItem>> m_buttons;
    int m_colorIndex = -1;
    std::function<int()> m_outlookImport;
};
