// The menu bar over the caption band: its skin cells, menu 128, popups and
// moving between them, the window buttons' hit boxes.
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/MenuWnd.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "ui/MenuStyle.h"
#include "ui/MenuTable.h"
#include "ui/SkinButtonItem.h"
#include "../ui/UiTestSupport.h"

using namespace uitest;

namespace {

// A frameless main window with the frame's border, recording the commands it
// gets and refusing to close.
class CTestFrame : public CRecordingWidget
{
public:
    CTestFrame()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setContentsMargins(7, 27, 7, 22);
        resize(900, 712);
    }
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        event->ignore();
    }
};

// A view that answers its id.
class CTestView : public QObject, public CMessageTarget
{
public:
    CTestView() : CMessageTarget(this) {}
    int id = 1;

protected:
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override { return msg == UM_GET_VIEW_ID ? id : 0; }
};

class MenuWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetBGColorIndex(TRUE);
        m_bar = new CMenuWnd(&m_frame);
        m_bar->SetActiveViewSource([this] { return &m_view; });
    }
    void TearDown() override
    {
        if (QMenu* open = m_bar->GetOpenPopup())
            open->hide();
    }

    bool Show() { return ShowActive(&m_frame); }
    QPoint Center(UINT id) const { return m_bar->GetItem(id)->GetRect().center(); }
    void Click(UINT id)
    {
        QTest::mouseClick(m_bar, Qt::LeftButton, {}, Center(id));
        QCoreApplication::processEvents();
    }
    // Which popup (0-4) is open, -1 for none.
    int OpenPopup() const
    {
        QMenu* open = m_bar->GetOpenPopup();
        for (int i = 0; i < 5; ++i)
            if (open && open == m_bar->GetPopupMenu(i) && open->isVisible())
                return i;
        return -1;
    }
    static QList<UINT> Ids(QMenu* menu, bool enabledOnly = false)
    {
        QList<UINT> ids;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && (!enabledOnly || action->isEnabled()))
                ids << action->data().toUInt();
        return ids;
    }

    // Before the bar: its hover timer ticks only when the test moves time.
    testsupport::CFakeClockScope m_clock;
    ScopedSkin m_skin{ProbeAtlas()};
    CTestFrame m_frame;
    CTestView m_view;
    CMenuWnd* m_bar = nullptr;
};

TEST_F(MenuWndTest, Menu128)
{
    const QList<UINT> expected[5] = {
        {32776, 32904, 32775, 57665},
        {32778, 32780, 32781, 32946, 32958, 32967, 32962},
        {32925, 32926, 32963, 32964, 32784, 32782},
        {32777, 32922},
        {32861, 32786, 57664},
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Ids(m_bar->GetPopupMenu(i)), expected[i]) << i;
    // Keys after a tab, for the shortcut column.
    EXPECT_EQ(m_bar->GetPopupMenu(0)->actions().at(0)->text(), QString::fromUtf8("인쇄(&P)\tCtrl + P"));
    EXPECT_EQ(m_bar->GetPopupMenu(2)->actions().last()->text(), QString::fromUtf8("모바일 동기화(&M)\tCtrl + M"));
    EXPECT_EQ(m_bar->GetPopupMenu(4)->actions().first()->text(), QString::fromUtf8("도움말(&H)\tF1"));
    EXPECT_EQ(m_bar->GetPopupMenu(4)->actions().last()->text(),
              QString::fromUtf8("Tolvaran Planner ⓣ For Mobile Edition 정보(&A)..."));
}

// The rightmost dark pixel in a row band of a picture, -1 for none.
int RightmostInk(const QImage& image, const QRect& band)
{
    for (int x = qMin(band.right(), image.width() - 1); x >= band.left(); --x)
        for (int y = band.top(); y <= qMin(band.bottom(), image.height() - 1); ++y)
            if (qGray(image.pixel(x, y)) < 110)
                return x;
    return -1;
}

// Every popup of the bar's menu and of the context and tray menus: the keys
// after a tab end in one column at the popup's right edge, each
// right-aligned, not right after the label. The pictures are saved for a
// person to look at.
TEST_F(MenuWndTest, ShortcutsEndInOneRightAlignedColumn)
{
    ScopedSkin real(RealAtlas(), 11);
    ASSERT_TRUE(Show());
    int withKeys = 0;
    for (int menuId : {128, 156}) {
        const QList<int> popups = MenuTablePopups(menuId);
        ASSERT_FALSE(popups.isEmpty()) << menuId;
        for (int popup : popups) {
            SCOPED_TRACE(menuId * 100 + popup);
            std::unique_ptr<QMenu> owned;
            QMenu* menu = menuId == 128 ? m_bar->GetPopupMenu(popup) : nullptr;
            if (!menu) {
                owned.reset(CreateTableMenu(menuId, popup, nullptr));
                menu = owned.get();
            }
            ASSERT_TRUE(menu);
            menu->popup(m_frame.mapToGlobal(QPoint(40, 40)));
            QCoreApplication::processEvents();
            const QImage shown = menu->grab().toImage();
            testsupport::SaveShot(menu, QStringLiteral("menu-%1-popup-%2").arg(menuId).arg(popup));
            QList<int> ends;
            for (QAction* action : menu->actions()) {
                if (!action->text().contains(u'\t'))
                    continue;
                const QRect item = menu->actionGeometry(action);
                const int end = RightmostInk(shown, item);
                // Right-aligned in the column that ends the padding before
                // the item's right edge (a glyph keeps a pixel or two of its
                // own bearing).
                EXPECT_LE(end, item.right() - CMenuStyle::kRightPadding) << action->text().toStdString();
                EXPECT_GE(end, item.right() - CMenuStyle::kRightPadding - 3) << action->text().toStdString();
                ends << end;
            }
            if (!ends.isEmpty()) {
                EXPECT_LE(*std::max_element(ends.begin(), ends.end()) - *std::min_element(ends.begin(), ends.end()), 2);
            }
            withKeys += int(!ends.isEmpty());
            menu->hide();
        }
    }
    // File, Exchange, View and Help carry keys.
    EXPECT_GE(withKeys, 4);
}

// A popup closed by Escape or by a press elsewhere ends the menu mode: the
// hover timer then opens nothing over any bar button until one is pressed.
TEST_F(MenuWndTest, ClosedPopupEndsMenuModeForTheHoverTimer)
{
    CFakeCursorProvider cursor;
    CCursorProvider::Install(&cursor);
    ASSERT_TRUE(Show());
    const auto hoverOver = [&](UINT id) {
        const QPoint at = Center(id);
        QTest::mouseMove(m_bar, at);
        cursor.SetPos(m_bar->mapToGlobal(at));
        m_clock->Advance(200); // four ticks of the hover timer
        QCoreApplication::processEvents();
    };
    const struct {
        const char* how;
        std::function<void(QMenu*)> close;
    } closers[] = {
        {"Escape", [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }},
        {"press elsewhere",
         [this](QMenu* menu) {
             const QPoint away = m_frame.mapToGlobal(QPoint(500, 400));
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->mapFromGlobal(away));
         }},
    };
    for (const auto& c : closers) {
        SCOPED_TRACE(c.how);
        Click(10101);
        ASSERT_EQ(OpenPopup(), 0);
        // While it is open, the timer moves the popup with the mouse.
        cursor.SetPos(m_bar->mapToGlobal(Center(10103)));
        m_clock->Advance(100);
        QCoreApplication::processEvents();
        ASSERT_EQ(OpenPopup(), 2);

        c.close(m_bar->GetOpenPopup());
        QCoreApplication::processEvents();
        ASSERT_EQ(OpenPopup(), -1);
        EXPECT_FALSE(m_bar->IsMenuMode());
        for (UINT id = 10101; id <= 10105; ++id) {
            hoverOver(id);
            EXPECT_EQ(m_bar->GetOpenPopup(), nullptr) << id;
            EXPECT_FALSE(m_bar->IsPopupOpen()) << id;
        }
        // A press on a button starts over.
        Click(10104);
        EXPECT_EQ(OpenPopup(), 3);
        m_bar->GetOpenPopup()->hide();
        QCoreApplication::processEvents();
    }
    CCursorProvider::Install(nullptr);
}

TEST_F(MenuWndTest, SkinCellsByColourChoice)
{
    ASSERT_TRUE(Show());
    struct Case {
        int index;
        int x;       // 10101's cell
        int x104;    // 10104's cell
        int closeY;  // 10108's cell
    };
    const Case cases[] = {{0, 0, 230, 148}, {11, 0, 230, 148}, {12, 567, 797, 208}, {22, 567, 797, 208},
                          {23, 0, 230, 148}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m_bar->SetColorIndex(c.index);
        EXPECT_EQ(m_bar->GetItem(10101)->GetSourceRect(), QRect(c.x, 1259, 57, 26));
        EXPECT_EQ(m_bar->GetItem(10104)->GetSourceRect(), QRect(c.x104, 1259, 70, 26));
        EXPECT_EQ(m_bar->GetItem(10108)->GetSourceRect(), QRect(0, c.closeY, 14, 14));
        const QImage shown = m_bar->grab().toImage();
        for (UINT id : {10101u, 10104u, 10108u}) {
            const CSkinButtonItem* item = m_bar->GetItem(id);
            EXPECT_EQ(Rgb(shown.pixel(item->GetRect().center())),
                      Rgb(ProbeAtlas().Pixel(item->GetSourceRect().center().x(),
                                             item->GetSourceRect().center().y())))
                << id;
        }
    }
}

TEST_F(MenuWndTest, WindowButtonHitBoxes)
{
    ASSERT_TRUE(Show());
    // Drawn 14 x 14 at y 8, off the client area's right edge (886).
    EXPECT_EQ(m_bar->GetItem(10108)->GetRect(), QRect(882, 8, 14, 14));
    EXPECT_EQ(m_bar->GetItem(10107)->GetRect(), QRect(863, 8, 14, 14));
    EXPECT_EQ(m_bar->GetItem(10106)->GetRect(), QRect(844, 8, 14, 14));
    struct Case {
        QPoint at;
        UINT hit;  // 0: none
    };
    const Case cases[] = {
        {{892, 15}, 10108},  // right half of the drawn close button
        {{895, 21}, 10108},  // its bottom-right pixel
        {{889, 3}, 10108},   // above the art, still in the band
        {{889, 26}, 10108},  // below it, at the band's bottom
        {{878, 15}, 0},      // between the buttons
        {{889, 2}, 0},       // above the band
        {{870, 15}, 10107},
        {{850, 15}, 10106},
        {{48, 16}, 10101},
        {{400, 15}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x() * 1000 + c.at.y());
        const QPoint global = m_bar->mapToGlobal(c.at);
        EXPECT_EQ(m_bar->HitTestButtons(global.x(), global.y()), c.hit ? 5 : 0);
        if (c.hit) {
            EXPECT_EQ(m_bar->GetHotId(), c.hit);
        }
    }

    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(892, 15));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame.closeRequests, 1);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(880, 15));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame.closeRequests, 1);

    // The boxes follow the frame's width.
    m_frame.resize(1000, 712);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_bar->GetItem(10108)->GetRect(), QRect(982, 8, 14, 14));
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(992, 15));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame.closeRequests, 2);
}

TEST_F(MenuWndTest, ArrowKeysMoveBetweenPopups)
{
    ASSERT_TRUE(Show());
    struct Case {
        UINT start;
        Qt::Key key;
        int popup;
    };
    const Case cases[] = {
        {10101, Qt::Key_Left, 4},  {10105, Qt::Key_Right, 0}, {10101, Qt::Key_Right, 1},
        {10103, Qt::Key_Left, 1},  {10104, Qt::Key_Right, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start * 10 + (c.key == Qt::Key_Left));
        Click(c.start);
        ASSERT_EQ(OpenPopup(), int(c.start - 10101));
        EXPECT_TRUE(m_bar->IsPopupOpen());
        QTest::keyClick(m_bar->GetOpenPopup(), c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(OpenPopup(), c.popup);
        EXPECT_EQ(m_bar->GetCurrentId(), UINT(10101 + c.popup));
        EXPECT_EQ(m_bar->GetItem(10101 + c.popup)->GetState(), CSkinButtonItem::StatePressed);
        m_bar->GetOpenPopup()->hide();
        EXPECT_FALSE(m_bar->IsPopupOpen());
    }
}

TEST_F(MenuWndTest, PopupPlacementCommandAndHoverSwitch)
{
    ASSERT_TRUE(Show());
    Click(10102);
    ASSERT_EQ(OpenPopup(), 1);
    // Under its button.
    EXPECT_EQ(m_bar->GetOpenPopup()->pos(), m_bar->mapToGlobal(QPoint(78, 29)));

    // The mouse moves from the open popup onto another bar button.
    QMenu* menu = m_bar->GetOpenPopup();
    const QPoint over = m_bar->mapToGlobal(Center(10104));
    QMouseEvent move(QEvent::MouseMove, menu->mapFromGlobal(over), over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &move);
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(OpenPopup(), 3);

    // A chosen command goes to the frame.
    m_frame.messages.clear();
    m_bar->GetOpenPopup()->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_frame.Of(WM_COMMAND).size(), 1);
    EXPECT_EQ(LOWORD(m_frame.Of(WM_COMMAND)[0].wParam), UINT(ID_VIEW_ADDRESS));

    // The frame's Alt+F path: the command sent to the bar.
    m_bar->GetOpenPopup()->hide();
    SendCommand(m_bar, 10101, 0);
    EXPECT_EQ(OpenPopup(), 0);
}

TEST_F(MenuWndTest, ToolsPopupGraysByView)
{
    ASSERT_TRUE(Show());
    const QList<UINT> all = {32778, 32780, 32781, 32946, 32958, 32967, 32962};
    struct Case {
        int view;
        QList<UINT> enabled;
    };
    const Case cases[] = {
        {1, all},
        {3, {32778, 32780, 32946, 32958, 32967, 32962}},
        {6, {32946, 32958, 32967, 32962}},
        {9, {32946, 32958, 32967, 32962}},
        {12, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        m_view.id = c.view;
        Click(10102);
        ASSERT_EQ(OpenPopup(), 1);
        EXPECT_EQ(Ids(m_bar->GetPopupMenu(1), true), c.enabled);
        m_bar->GetOpenPopup()->hide();
    }
}

TEST_F(MenuWndTest, ClampToVirtualScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(CMenuWnd::ClampToVirtualScreen(QRect(screen.left() - 40, 100, 57, 26)).left(), screen.left());
    EXPECT_EQ(CMenuWnd::ClampToVirtualScreen(QRect(screen.left() + 5, 100, 57, 26)).left(), screen.left() + 5);
}

TEST_F(MenuWndTest, PressOutsideButtonsGoesToFrame)
{
    ASSERT_TRUE(Show());
    Click(10101);
    m_bar->GetOpenPopup()->hide();
    // A press on the bare band is not taken: menu mode ends.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 10), m_bar->mapToGlobal(QPointF(500, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_FALSE(m_bar->IsMenuMode());
}

TEST_F(MenuWndTest, MaximiseButtonToggles)
{
    ASSERT_TRUE(Show());
    SendCommand(m_bar, 10107, 0);
    QTRY_VERIFY(m_frame.isMaximized());
    EXPECT_EQ(m_bar->GetItem(10107)->GetSourceRect().top(), 163);
    SendCommand(m_bar, 10107, 0);
    QTRY_VERIFY(!m_frame.isMaximized());
    EXPECT_EQ(m_bar->GetItem(10107)->GetSourceRect().top(), 133);
}

TEST_F(MenuWndTest, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    ScopedSkin real(RealAtlas(), 11);
    m_frame.resize(900, 300);
    ASSERT_TRUE(Show());
    Click(10102);
    QMenu* menu = m_bar->GetOpenPopup();
    ASSERT_TRUE(menu);
    QTest::qWait(50);
    // The frame's caption band with the popup where it opened.
    QPixmap canvas(m_frame.size());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const CSkinAtlas& atlas = RealAtlas();
    const int x0 = CSkinContext::FrameBlockX(11);
    atlas.DrawStretched(painter, QRect(0, 0, m_frame.width(), 30), QRect(x0 + 12, 488, 10, 30));
    painter.drawPixmap(0, 0, m_bar->grab());
    painter.drawPixmap(m_frame.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    QLabel holder;
    holder.setPixmap(canvas);
    holder.resize(canvas.size());
    testsupport::SaveShot(&holder, QStringLiteral("bars-menu-popup"));
}

} // namespace
