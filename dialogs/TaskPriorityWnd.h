#pragma once
// The priority pop-up a task list opens under a task's priority cell: the
// ten priorities (A0 .. C2, 미설정) as a column of skin buttons. A click
// posts UM_TASK_PRIORITY_CHOSEN(row << 16 | column, priority) to its owner
// and closes the pop-up; so does the mouse leaving the pop-up, the 25 pixels
// above it and the cell (checked every 10 ms). The window deletes itself
// when it closes.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "ui/GXTaskPopups.h"

class CSkinButtonItem;

class CTaskPriorityWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kItemCount = 10;
    static constexpr int kItemWidth = 17;
    static constexpr int kItemHeight = 13;
    static constexpr int kSkinY = 1208;
    static constexpr UINT kCloseMs = 10;
    // The band above the pop-up in which the mouse may stay.
    static constexpr int kHoverBand = 25;

    // A tool window owned by parent (it closes with it).
    explicit CTaskPriorityWnd(QWidget* parent = nullptr);
    ~CTaskPriorityWnd() override;

    void SetTargetCell(int row, int column);
    // The cell in screen coordinates.
    void SetAnchorRect(const QRect& screenRect) { m_anchor = screenRect; }
    // Shows the pop-up over rect (screen coordinates), moved up into the work
    // area when it would reach below it; owner receives the choice.
    bool ShowAt(const QRect& rect, QObject* owner);
    // Closes the pop-up; it deletes itself.
    void DestroyWindow();

    CSkinButtonItem* Item(int index) const;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateItems();

    int m_pressed = 0;
    int m_row = -1;
    WORD m_column = 0;
    QPointer<QObject> m_owner;
    QRect m_anchor;
    std::vector<std::unique_ptr<CSkinButtonItem>> m_items;
    bool m_closing = false;
};

// What a task grid keeps: each opening makes a new window.
class CTaskPriorityPopup : public IGXPriorityPopup
{
public:
    ~CTaskPriorityPopup() override;
    void SetOwnerRect(const QRect& screenRect) override { m_ownerRect = screenRect; }
    void SetTargetCell(int row, int column) override
    {
        m_row = row;
        m_column = column;
    }
    void ShowAt(int left, int top, int right, int bottom, QWidget* parent) override;
    bool IsOpen() const override;
    void Destroy() override;
    CTaskPriorityWnd* Window() const { return m_wnd; }

private:
    QPointer<CTaskPriorityWnd> m_wnd;
    QRect m_ownerRect;
    int m_row = -1;
    int m_column = 0;
};

class CTaskPriorityPopupFactory : public IGXPriorityPopupFactory
{
public:
    std::unique_ptr<IGXPriorityPopup> CreatePriorityPopup() override
    {
        return std::make_unique<CTaskPriorityPopup>();
    }
};
