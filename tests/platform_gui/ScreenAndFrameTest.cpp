// Screens, window placement, transparency and frameless dragging.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/gui/CursorProvider.h"
#include "platform/gui/FrameUtil.h"
#include "platform/gui/ScreenList.h"

namespace {

// Installs the fake screen list for one scope and removes it on destruction, so later tests see
// the real screens again; list is constructed before the constructor body runs, so its address is
// valid for Install.
class ScreenListScope
{
public:
    ScreenListScope() { CScreenList::Install(&list); }
    ~ScreenListScope() { CScreenList::Install(nullptr); }
    CFakeScreenList list;
};

} // namespace

TEST(FitRectToMonitors, OneScreenNeedsAUsableWorkArea)
{
    ScreenListScope screens;
    // An 800 x 480 work area is accepted, while one pixel less in height, or a width of 599, makes
    // FitRectToMonitors return FALSE and leave the rectangle as it was.
    const struct
    {
        QRect workArea;
        QRect rect;
        BOOL fits;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 800, 480), QRect(100, 50, 300, 200), TRUE, QRect(100, 50, 300, 200)},
        {QRect(0, 0, 800, 479), QRect(100, 50, 300, 200), FALSE, QRect(100, 50, 300, 200)},
        {QRect(0, 0, 599, 900), QRect(100, 50, 300, 200), FALSE, QRect(100, 50, 300, 200)},
        // Pulled in from every side, top and left first.
        {QRect(0, 30, 800, 570), QRect(-50, 0, 300, 200), TRUE, QRect(0, 30, 300, 200)},
        {QRect(0, 30, 800, 570), QRect(700, 500, 300, 200), TRUE, QRect(500, 400, 300, 200)},
        // Larger than the work area: ends at its bottom and right.
        {QRect(0, 30, 800, 570), QRect(10, 40, 1000, 700), TRUE, QRect(-200, -100, 1000, 700)},
    };
    // Worked: the work area (0,30,800,570) ends at x 800 and y 600, so a 300 x 200 rectangle at
    // (700,500) moves to (500,400), and a 1000 x 700 one is aligned to those ends at (-200,-100).
    for (const auto& c : cases) {
        // The screen runs from the origin to the work area's far corner, so the work area lies
        // inside it.
        screens.list.SetSingle(QRect(0, 0, c.workArea.right() + 1, c.workArea.bottom() + 1), c.workArea);
        QRect rect = c.rect;
        EXPECT_EQ(FitRectToMonitors(rect), c.fits) << c.workArea.width() << "x" << c.workArea.height();
        EXPECT_EQ(rect, c.expected);
    }
}

TEST(FitRectToMonitors, SeveralScreensTakeTheScreenUnderTheTitle)
{
    ScreenListScope screens;
    const MonitorInfo left{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 760), true};
    const MonitorInfo right{QRect(1000, 0, 1000, 800), QRect(1000, 20, 1000, 780), false};
    // The left screen is flagged primary; the right one's work area starts 20 below its top.
    screens.list.SetMonitors({left, right});
    const struct
    {
        QRect rect;
        BOOL fits;
        QRect expected;
    } cases[] = {
        {QRect(1100, 0, 400, 300), TRUE, QRect(1100, 20, 400, 300)},     // top-left on the right screen
        {QRect(-300, 100, 800, 300), TRUE, QRect(0, 100, 800, 300)},     // top centre on the left one
        {QRect(-500, 100, 520, 300), TRUE, QRect(0, 100, 520, 300)},     // 10 left of the right edge
        {QRect(-900, -400, 300, 200), FALSE, QRect(-900, -400, 300, 200)},  // on no screen
    };
    // Worked: (1100,0) lies on the right screen, so top 0 moves down to its work area at 20; the
    // third rectangle spans x -500 to 19, and the point 10 left of its right edge, x 10, is on the
    // left screen, so it is pulled to x 0.
    for (const auto& c : cases) {
        QRect rect = c.rect;
        EXPECT_EQ(FitRectToMonitors(rect), c.fits);
        EXPECT_EQ(rect, c.expected);
    }
    // A point past every screen takes the work area of the nearest one.
    EXPECT_EQ(WorkAreaNearest(QPoint(2500, 100)), right.workArea);
    EXPECT_EQ(PrimaryMonitor().monitor, left.monitor);
}

TEST(ApplyWindowTransparency, LevelToAlpha)
{
    const struct
    {
        int level;
        int alpha;
    } cases[] = {{0, 127}, {-3, 127}, {1, 2}, {55, 140}, {100, 255}, {150, 255}};
    // Levels 0 and below give 127, 100 and above give 255, and 1 and 55 fit level * 255 / 100
    // truncated: 2 and 140.
    QWidget window;
    QWidget child(&window);
    for (const auto& c : cases) {
        // The level is applied through the child, but the opacity lands on its top-level window.
        EXPECT_EQ(ApplyWindowTransparency(c.level, &child, FALSE), c.alpha) << c.level;
        EXPECT_EQ(qRound(window.windowOpacity() * 255), c.alpha) << c.level;
    }
    window.setWindowOpacity(1.0);
    // With the flag TRUE nothing changes and -1 comes back; a null widget also gives -1.
    EXPECT_EQ(ApplyWindowTransparency(30, &window, TRUE), -1);  // the "-T" switch
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(ApplyWindowTransparency(30, nullptr, FALSE), -1);
}

TEST(BeginFramelessDrag, ObserverSeesTheCallAndTheWindowFollowsTheMouse)
{
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setMinimumSize(120, 80);
    window.setGeometry(100, 100, 300, 200);
    window.show();

    std::vector<FramelessDrag> seen;
    // The observer records each action and returns false, which lets the drag go ahead.
    SetFramelessDragObserver([&seen](QWidget*, FramelessDrag action) {
        seen.push_back(action);
        return false;
    });
    // Each drag starts at a global point, then sends one move and one release at the target; the
    // local position stays (5,5) in both, so only the global position moves the window.
    auto drag = [&window](FramelessDrag action, QPoint from, QPoint to) {
        BeginFramelessDrag(&window, action, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
    };
    drag(FramelessDrag::Move, QPoint(150, 110), QPoint(170, 140));
    // Worked: moving from (150,110) to (170,140) shifts the window by (20,30), from (100,100) to
    // (120,130).
    EXPECT_EQ(window.pos(), QPoint(120, 130));
    drag(FramelessDrag::ResizeBottomRight, QPoint(400, 300), QPoint(450, 320));
    // Resizing by (50,20) turns 300 x 200 into 350 x 220.
    EXPECT_EQ(window.size(), QSize(350, 220));
    drag(FramelessDrag::ResizeBottomRight, QPoint(450, 320), QPoint(100, 100));
    EXPECT_EQ(window.size(), QSize(120, 80));  // never below the minimum
    EXPECT_EQ(seen, (std::vector<FramelessDrag>{FramelessDrag::Move, FramelessDrag::ResizeBottomRight,
                                                FramelessDrag::ResizeBottomRight}));

    // An observer that takes the call keeps the window where it is.
    SetFramelessDragObserver([](QWidget*, FramelessDrag) { return true; });
    drag(FramelessDrag::Move, QPoint(150, 110), QPoint(300, 300));
    // With an observer that returns true the window stays at (120,130).
    EXPECT_EQ(window.pos(), QPoint(120, 130));
    // Clears the observer so later tests are not affected.
    SetFramelessDragObserver(nullptr);
}

TEST(CursorProvider, TestsInstallAFake)
{
    CFakeCursorProvider fake;
    fake.SetPos(QPoint(12, 34));
    CCursorProvider::Install(&fake);
    EXPECT_EQ(CCursorProvider::Current().Pos(), QPoint(12, 34));
    EXPECT_EQ(CCursorProvider::Current().MouseGrabber(), nullptr);
    // Installing null leaves a provider other than the fake in place.
    CCursorProvider::Install(nullptr);
    EXPECT_NE(&CCursorProvider::Current(), &fake);
}
