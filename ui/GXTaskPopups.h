#pragma once
// The two pop-ups a task grid opens over a cell: the status choice (column 0)
// and the priority choice (column 1). They belong to the views and the entry
// dialogs; the grid reaches them only through these interfaces and the
// factories the application installs, so the grid needs neither and tests
// put fakes in their place. With no factory installed nothing opens.
#include <QRect>

#include <memory>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class QObject;
class QWidget;

// The seven-choice status pop-up. The grid calls, in this order:
// SetTaskDate, SetCurrentChoice, SetOwnerRect, SetTargetCell, Create,
// SetOwner, StartCloseTimer. On a choice the pop-up posts
// UM_TASK_STATUS_CHOSEN(row << 16 | column, choice 0-6) to its owner.
class IGXStatusPopup
{
public:
    virtual ~IGXStatusPopup();

    virtual void SetTaskDate(const COleDateTime& date) = 0;
    virtual COleDateTime GetTaskDate() const = 0;
    virtual void SetCurrentChoice(int choice) = 0;
    // The cell in screen coordinates; the pop-up closes once the mouse has
    // left it, the pop-up and its owner.
    virtual void SetOwnerRect(const QRect& screenRect) = 0;
    virtual void SetTargetCell(int row, int column) = 0;
    // Creates and shows the pop-up window over left, top, right, bottom
    // (screen coordinates, right and bottom exclusive).
    virtual BOOL Create(int left, int top, int right, int bottom, QWidget* parent, UINT id) = 0;
    virtual void SetOwner(QObject* owner) = 0;
    virtual void StartCloseTimer(UINT ms) = 0;
    // Whether its window is open; Destroy closes it (the object stays for the
    // next use).
    virtual bool IsOpen() const = 0;
    virtual void Destroy() = 0;
};

// The ten-choice priority pop-up. The grid calls SetOwnerRect, SetTargetCell,
// then ShowAt; the pop-up posts UM_TASK_PRIORITY_CHOSEN to the parent given
// to ShowAt and runs its own close timer.
class IGXPriorityPopup
{
public:
    virtual ~IGXPriorityPopup();

    virtual void SetOwnerRect(const QRect& screenRect) = 0;
    virtual void SetTargetCell(int row, int column) = 0;
    virtual void ShowAt(int left, int top, int right, int bottom, QWidget* parent) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Destroy() = 0;
};

class IGXStatusPopupFactory
{
public:
    virtual ~IGXStatusPopupFactory();
    virtual std::unique_ptr<IGXStatusPopup> CreateStatusPopup() = 0;

    // The installed factory, or null.
    static IGXStatusPopupFactory* Current();
    // Installs factory (not owned; null removes it).
    static void Install(IGXStatusPopupFactory* factory);
};

class IGXPriorityPopupFactory
{
public:
    virtual ~IGXPriorityPopupFactory();
    virtual std::unique_ptr<IGXPriorityPopup> CreatePriorityPopup() = 0;

    static IGXPriorityPopupFactory* Current();
    static void Install(IGXPriorityPopupFactory* factory);
};
