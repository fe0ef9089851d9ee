// The task pop-ups on a real X server under openbox: they keep off the
// taskbar (the window manager's _NET_WM_STATE holds SKIP_TASKBAR, as xprop
// reads it), every time they open, while the main window keeps its entry.
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "dialogs/TaskPriorityWnd.h"
#include "platform/gui/WindowUtil.h"
#include "support/TestSupport.h"
#include "views/calendar/TaskStatusWnd.h"
#include "X11Props.h"

namespace {

using x11test::StateOnceSettled;

QString NetWmState(QWidget* window)
{
    return x11test::XProp(window, "_NET_WM_STATE");
}

class ToolWindowTaskbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main.setWindowTitle(QStringLiteral("Trellane"));
        m_main.setGeometry(100, 40, 900, 712);
        SetMainWindow(&m_main);
        m_main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main, 30000));
    }
    void TearDown() override { SetMainWindow(nullptr); }

    QWidget m_main;
};

TEST_F(ToolWindowTaskbar, TaskPopupsStayOffTheTaskbarEachTimeTheyOpen)
{
    const QPoint cell = m_main.geometry().topLeft() + QPoint(60, 200);
    // The pop-ups close when the mouse leaves them: it stays on the cell.
    QCursor::setPos(cell + QPoint(5, 5));

    CTaskStatusWnd status;
    std::unique_ptr<CTaskPriorityWnd> firstPriority;
    QPointer<CTaskPriorityWnd> priority;
    struct Case
    {
        const char* name;
        std::function<QWidget*()> open;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"status pop-up",
         [&]() -> QWidget* {
             status.Create(cell.x(), cell.y(), cell.x() + 85, cell.y() + 122, &m_main, 10090);
             return &status;
         },
         [&] { status.Destroy(); }},
        // The list reuses its pop-up: the window manager forgot the states
        // of the hidden window.
        {"status pop-up opened again",
         [&]() -> QWidget* {
             status.Create(cell.x(), cell.y(), cell.x() + 85, cell.y() + 122, &m_main, 10090);
             return &status;
         },
         [&] { status.Destroy(); }},
        {"priority pop-up",
         [&]() -> QWidget* {
             priority = new CTaskPriorityWnd(&m_main);
             priority->SetAnchorRect(QRect(cell, QSize(40, 40)));
             priority->ShowAt(QRect(cell, QSize(31, 133)), &m_main);
             return priority.data();
         },
         [&] {
             if (priority)
                 priority->DestroyWindow();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* popup = c.open();
        ASSERT_TRUE(popup);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));
        EXPECT_TRUE(StateOnceSettled(popup, true).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
            << NetWmState(popup).toStdString();
        EXPECT_FALSE(NetWmState(&m_main).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        if (c.name == cases[2].name)
            x11test::DesktopShot(QStringLiteral("taskbar-priority-popup"));
        else if (c.name == cases[0].name)
            x11test::DesktopShot(QStringLiteral("taskbar-status-popup"));
        c.close();
        QCoreApplication::processEvents();
    }
}

} // namespace
