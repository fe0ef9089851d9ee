/*
 * Supplies the pieces the grid tests share. CGridOwner is the parent window: it logs every message
 * the grid sends it and replies from a per-message answer map. GridFixture builds a
 * CGXSmartListCtrl inside that owner and shows it. Task and Plog allocate records for the grid,
 * and the fake pop-ups write each call into a PopupLog held by CFakePopupFactories. A factory
 * object installs itself as both the status and the priority factory for its lifetime. It must
 * therefore exist before the grid opens a pop-up, and it must outlive every fake it made, because
 * the fakes hold references into its logs.
 */
#pragma once
// Shared by the grid tests: an owner window that records what the grid sends
// and answers from a script, a grid fixture, record makers and fake pop-ups.
#include <QMap>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "ui/GXBodyWnd.h"
#include "ui/GXCell.h"
#include "ui/GXHeaderCtrl.h"
#include "ui/GXScrollBar.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/GXTaskPopups.h"

namespace gxtest {

// One message as the owner received it.
struct Sent
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    QPoint point; // UM_GX_RCLICK: the screen point wParam pointed at
    // Equality ignores point, so an expected value built without a point still matches a recorded
    // right-click.
    bool operator==(const Sent& o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
};

// Lets gtest print Sent values in failure output: the message id in hex and both parameters as
// signed decimals; the point is not printed.
inline std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{0x" << std::hex << s.msg << std::dec << ", " << qint64(s.wParam) << ", " << qint64(s.lParam)
              << "}";
}

// The grid's owner: records every message, answers from answers[msg].
class CGridOwner : public QWidget, public CMessageTarget
{
public:
    // A top-level widget with no parent, so a test can resize and show it on its own.
    CGridOwner() : QWidget(nullptr), CMessageTarget(this) {}

    // Every message in arrival order; the class itself never clears it, so tests clear it to drop
    // earlier traffic.
    std::vector<Sent> sent;
    // Reply per message id; a message missing from the map gets 0.
    QMap<UINT, LRESULT> answers;

    // Returns a copy of the entries for one message id in arrival order, or an empty vector if
    // none arrived.
    std::vector<Sent> Of(UINT msg) const
    {
        std::vector<Sent> found;
        for (const Sent& s : sent)
            if (s.msg == msg)
                found.push_back(s);
        return found;
    }

protected:
    // Records the message, then returns answers[msg] or 0 as the reply the grid sees.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        Sent s{msg, wParam, lParam, QPoint()};
        // For a right-click, wParam is read as a pointer to a QPoint and the value is copied while
        // the message is handled, so the log keeps the point rather than the pointer; a zero
        // wParam leaves a null QPoint.
        if (msg == UM_GX_RCLICK && wParam)
            s.point = *reinterpret_cast<const QPoint*>(wParam);
        sent.push_back(s);
        return answers.value(msg, 0);
    }
};

// Allocates a task with the given content; status and priority are narrowed to WORD. The helper
// keeps no pointer to the new object.
inline CPrimaryTask* Task(const QString& text, int status = 6, int priority = 3)
{
    auto* task = new CPrimaryTask;
    task->Content = text;
    task->Status = WORD(status);
    task->Priority = WORD(priority);
    return task;
}

// Allocates a plog whose group content and own content are set; nothing else is filled in.
inline CPlog* Plog(const QString& group, const QString& text)
{
    auto* plog = new CPlog;
    plog->Group.Content = group;
    plog->Content = text;
    return plog;
}

// A grid in a shown owner window.
class GridFixture : public ::testing::Test
{
protected:
    // flags: called between SetMode and Create.
    template <typename F>
    CGXSmartListCtrl* MakeWith(int mode, QSize size, F flags)
    {
        // The owner is sized first so that the grid, created with the same size at the origin,
        // fills it exactly.
        owner.resize(size);
        grid = new CGXSmartListCtrl;
        grid->SetMode(mode);
        // Runs after SetMode and before Create, so flag settings are in place when the window is
        // built.
        flags(grid);
        // Creates the grid as a visible child of owner with control id 100.
        grid->Create(CGXSmartListCtrl::WS_VISIBLE_STYLE, QRect(QPoint(0, 0), size), &owner, 100);
        owner.show();
        // EXPECT rather than ASSERT: if exposure times out the failure is recorded, but the grid
        // is still returned and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
        return grid;
    }
    // Default size 600x400 with no extra settings.
    CGXSmartListCtrl* Make(int mode, QSize size = QSize(600, 400))
    {
        return MakeWith(mode, size, [](CGXSmartListCtrl*) {});
    }
    QWidget* Body() const { return grid->viewport(); }

    // The centre of a cell in body coordinates.
    QPoint CellCentre(const GXCell* cell) const { return grid->GetBody()->CellRect(cell).center(); }

    // Adds count numbered tasks; status cycles through 0..6 and priority through 0..9, e.g. i = 8
    // gives status 1 and priority 8. Both -1 arguments go to AddItem unchanged.
    void AddTasks(int count, const QString& prefix = QStringLiteral("할 일 "))
    {
        for (int i = 0; i < count; ++i)
            grid->AddItem(Task(prefix + QString::number(i), i % 7, i % 10), -1, -1);
    }

    CGridOwner owner;
    // The fixture never deletes grid; it is freed by owner as its Qt child when the fixture is
    // destroyed.
    CGXSmartListCtrl* grid = nullptr; // a child of owner
};

// Fake pop-ups: every call appended to one shared log in order.
struct PopupLog
{
    // Names of the methods called, in order, across all fakes that share this log.
    QStringList calls;
    QRect ownerRect;
    // Built from left, top, right, bottom with right and bottom exclusive: (10, 20, 110, 70)
    // becomes a 100x50 rectangle at (10, 20).
    QRect created;
    QWidget* parent = nullptr;
    QObject* owner = nullptr;
    UINT id = 0;
    UINT closeMs = 0;
    COleDateTime date;
    // choice, row and column stay -1 until the matching setter is called.
    int choice = -1;
    int row = -1;
    int column = -1;
    // objects counts constructions; destroyed counts Destroy calls, not destructor runs.
    int objects = 0;
    int destroyed = 0;
};

// Records each call; GetTaskDate returns the last date set, and IsOpen is true from Create until
// Destroy.
class CFakeStatusPopup : public IGXStatusPopup
{
public:
    explicit CFakeStatusPopup(PopupLog& log) : m_log(log) { ++m_log.objects; }
    void SetTaskDate(const COleDateTime& date) override { m_log.calls << "SetTaskDate"; m_log.date = date; }
    COleDateTime GetTaskDate() const override { return m_log.date; }
    void SetCurrentChoice(int choice) override { m_log.calls << "SetCurrentChoice"; m_log.choice = choice; }
    void SetOwnerRect(const QRect& r) override { m_log.calls << "SetOwnerRect"; m_log.ownerRect = r; }
    void SetTargetCell(int row, int column) override
    {
        m_log.calls << "SetTargetCell";
        m_log.row = row;
        m_log.column = column;
    }
    // Always succeeds, and it marks the fake open.
    BOOL Create(int l, int t, int r, int b, QWidget* parent, UINT id) override
    {
        m_log.calls << "Create";
        m_log.created = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        m_log.parent = parent;
        m_log.id = id;
        m_open = true;
        return TRUE;
    }
    void SetOwner(QObject* owner) override { m_log.calls << "SetOwner"; m_log.owner = owner; }
    void StartCloseTimer(UINT ms) override { m_log.calls << "StartCloseTimer"; m_log.closeMs = ms; }
    bool IsOpen() const override { return m_open; }
    void Destroy() override
    {
        m_log.calls << "Destroy";
        ++m_log.destroyed;
        m_open = false;
    }

private:
    // A reference, so the log must outlive the fake.
    PopupLog& m_log;
    bool m_open = false;
};

// Same recording as the status fake, but ShowAt stands in for Create: it takes no id and returns
// nothing.
class CFakePriorityPopup : public IGXPriorityPopup
{
public:
    explicit CFakePriorityPopup(PopupLog& log) : m_log(log) { ++m_log.objects; }
    void SetOwnerRect(const QRect& r) override { m_log.calls << "SetOwnerRect"; m_log.ownerRect = r; }
    void SetTargetCell(int row, int column) override
    {
        m_log.calls << "SetTargetCell";
        m_log.row = row;
        m_log.column = column;
    }
    void ShowAt(int l, int t, int r, int b, QWidget* parent) override
    {
        m_log.calls << "ShowAt";
        m_log.created = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
        m_log.parent = parent;
        m_open = true;
    }
    bool IsOpen() const override { return m_open; }
    void Destroy() override
    {
        m_log.calls << "Destroy";
        ++m_log.destroyed;
        m_open = false;
    }

private:
    PopupLog& m_log;
    bool m_open = false;
};

// One object serves as both factories. The constructor installs it and the destructor installs
// nullptr, so with two overlapping instances the later one wins, and destroying either one clears
// both slots.
class CFakePopupFactories : public IGXStatusPopupFactory, public IGXPriorityPopupFactory
{
public:
    CFakePopupFactories()
    {
        IGXStatusPopupFactory::Install(this);
        IGXPriorityPopupFactory::Install(this);
    }
    ~CFakePopupFactories() override
    {
        IGXStatusPopupFactory::Install(nullptr);
        IGXPriorityPopupFactory::Install(nullptr);
    }
    // Each call makes a fresh fake bound to status, so every status pop-up in a test writes to the
    // same log.
    std::unique_ptr<IGXStatusPopup> CreateStatusPopup() override
    {
        return std::make_unique<CFakeStatusPopup>(status);
    }
    std::unique_ptr<IGXPriorityPopup> CreatePriorityPopup() override
    {
        return std::make_unique<CFakePriorityPopup>(priority);
    }

    // Separate logs keep status and priority calls apart.
    PopupLog status;
    PopupLog priority;
};

} // namespace gxtest
