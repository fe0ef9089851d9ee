// The date strip's turn-over at midnight and the splitter's stored sizes.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "shell/MySplitterWnd.h"
#include "shell/TodayDateWnd.h"
#include "ShellTestSupport.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"

namespace {

// In each case the clock starts before midnight on 7 March, and the two times bracket midnight
// exactly. For 23:58:10, midnight is 110 s away, so 109999 ms still shows the 7th and 110000 ms
// shows the 8th. For 23:59:00 the same reasoning gives 59999 and 60000.
TEST(TodayDateWnd, TurnsOverAtMidnight)
{
    struct Case {
        COleDateTime start;
        qint64 quiet;   // ms after creation still showing the first day
        qint64 turned;  // ms after creation showing the next one
    };
    const Case cases[] = {
        {COleDateTime(2025, 3, 7, 23, 59, 30), 29999, 30000},  // first check at the minute boundary
        {COleDateTime(2025, 3, 7, 23, 58, 10), 109999, 110000},
        {COleDateTime(2025, 3, 7, 23, 59, 0), 59999, 60000},
    };
    for (const Case& c : cases) {
        // Declared before the strip, so the strip is destroyed while the fake clock is still in
        // place; each pass of the loop gets a fresh clock and a fresh strip.
        testsupport::CFakeClockScope clock(c.start);
        CTodayDateWnd strip(nullptr, QRect(0, 0, 220, 20));
        // The minute timer has to be running from construction; the turn-over below depends on it.
        EXPECT_TRUE(strip.HasTimer(TIMER_TODAY_DATE_MINUTE));
        EXPECT_EQ(strip.GetDateText(), QString::fromUtf8("2025년 03월 07일 금요일"));
        clock->Advance(c.quiet);
        EXPECT_EQ(strip.GetDateText(), QString::fromUtf8("2025년 03월 07일 금요일"));
        // The step left is c.turned - c.quiet, which is 1 ms in every case, and it carries the
        // clock across midnight.
        clock->Advance(c.turned - c.quiet);
        EXPECT_EQ(strip.GetDateText(), QString::fromUtf8("2025년 03월 08일 토요일"));
        // It keeps checking once a minute.
        clock->Advance(24LL * 3600 * 1000);
        // A further 24 hours from just after midnight on the 8th lands just after midnight on the
        // 9th, so the text must have advanced once more.
        EXPECT_EQ(strip.GetDateText(), QString::fromUtf8("2025년 03월 09일 일요일"));
    }
}

// A view's 160-pixel strip that is too narrow for the date grows to the left,
// its right edge kept, so that no syllable is cut.
TEST(TodayDateWnd, ANarrowStripGrowsLeftToFitTheDate)
{
    testsupport::CFakeClockScope clock(COleDateTime(2025, 1, 5, 9, 0, 0));
    QWidget view;
    view.resize(900, 200);
    // A rect built from two corners is inclusive: 680 to 839 is 160 pixels wide and 66 to 90 is 25
    // high.
    CTodayDateWnd strip(&view, QRect(QPoint(680, 66), QPoint(839, 90)));
    EXPECT_EQ(strip.geometry().right(), 839);
    EXPECT_GE(strip.width(), strip.sizeHint().width());
    // 10 to 39 gives only 30 pixels, less than the date needs. The strip keeps its right edge at
    // 39 and takes exactly its size hint, so its left edge moves left of 10.
    strip.SetWindowRect(QRect(QPoint(10, 66), QPoint(39, 90)));
    EXPECT_EQ(strip.geometry().right(), 39);
    EXPECT_EQ(strip.width(), strip.sizeHint().width());
}

TEST(TodayDateWnd, DrawsTheDate)
{
    testsupport::CFakeClockScope clock(COleDateTime(2025, 1, 5, 9, 0, 0));
    CTodayDateWnd strip(nullptr, QRect(0, 0, 240, 22));
    // A rect given as origin plus size is kept unchanged, 240 by 22 pixels.
    EXPECT_EQ(strip.GetWindowRect(), QRect(0, 0, 240, 22));
    EXPECT_EQ(strip.size(), QSize(240, 22));
    const QImage shown = strip.grab().toImage();
    // This counts every pixel that is not white; more than 50 such pixels means text was drawn.
    int brown = 0;
    for (int x = 0; x < shown.width(); ++x)
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixel(x, y) != qRgb(255, 255, 255))
                ++brown;
    EXPECT_GT(brown, 50);
    // The top-right corner stays white, so the drawing does not fill the strip to its edge.
    EXPECT_EQ(shown.pixel(239, 0), qRgb(255, 255, 255));
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    testsupport::SaveShot(&strip, QStringLiteral("bars-date-strip"));
}

// m_folders is declared before m_doc, so the document always goes before the temporary folders do.
// TearDown also resets m_doc explicitly.
class SplitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Apply runs before the document is opened, so every per-user path the document and the
        // splitters resolve points into this case's folders.
        m_folders.Apply();
        QDir().mkpath(m_folders.DataFolder());
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
            ASSERT_FALSE(shelltest::CopyTemplate(name, m_folders.DataFolder()).isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_folders.DataFolder() + "KVEData.vdb",
                                               m_folders.DataFolder() + "KVEFile.vdb");
    }
    void TearDown() override { m_doc.reset(); }

    QString Stored(const QString& key) const
    {
        QString value;
        return m_doc->GetRegString(key, value) ? value : QStringLiteral("<none>");
    }

    shelltest::CUserFolders m_folders;
    std::unique_ptr<CTrellaneDoc> m_doc;
};

TEST_F(SplitterTest, StoresPaneSizesUnderItsKeys)
{
    // Columns: more keys than panes; the extra key is left alone.
    CMySplitterWnd columns(Qt::Horizontal);
    columns.addWidget(new QWidget);
    columns.addWidget(new QWidget);
    for (const char* key : {"ColA", "ColB", "ColC"})
        columns.AddSaveKey(QString::fromLatin1(key));
    columns.resize(400, 300);
    columns.setSizes({150, 243});
    columns.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&columns));
    // The stored values are compared with the sizes read after the window is shown, not with the
    // 150 and 243 that were asked for, because showing the window can lay the panes out again.
    const QList<int> sizes = columns.sizes();
    EXPECT_EQ(Stored("ColA"), QString::number(sizes[0]));
    EXPECT_EQ(Stored("ColB"), QString::number(sizes[1]));
    // There are only two panes, so nothing is written under the third key.
    EXPECT_EQ(Stored("ColC"), QStringLiteral("<none>"));

    // A drag of the handle stores the new layout.
    QSplitterHandle* handle = columns.handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // The move is sent as a QMouseEvent whose button state holds LeftButton, so the handle sees
    // the mouse being dragged 40 pixels to the right between the press and the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 0)), handle->mapToGlobal(QPointF(grip + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(40, 0));
    EXPECT_NE(columns.sizes(), sizes);
    EXPECT_EQ(Stored("ColA"), QString::number(columns.sizes()[0]));

    // Rows.
    CMySplitterWnd rows(Qt::Vertical);
    rows.addWidget(new QWidget);
    rows.addWidget(new QWidget);
    rows.AddSaveKey(QStringLiteral("RowA"));
    rows.resize(300, 500);
    rows.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows));
    EXPECT_EQ(Stored("RowA"), QString::number(rows.sizes()[0]));

    // One pane: the width of column 0 under the first key.
    CMySplitterWnd single(Qt::Vertical);
    single.addWidget(new QWidget);
    single.AddSaveKey(QStringLiteral("Single"));
    single.resize(260, 200);
    single.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&single));
    // The splitter is vertical, yet the stored value is compared with the pane's width, not its
    // height.
    EXPECT_EQ(Stored("Single"), QString::number(single.widget(0)->width()));
}

TEST_F(SplitterTest, WritesNothingWhenNarrowOrWithoutDocument)
{
    CMySplitterWnd narrow(Qt::Horizontal);
    narrow.addWidget(new QWidget);
    narrow.AddSaveKey(QStringLiteral("Narrow"));
    // With the minimum cleared, the resize really makes the splitter 15 pixels wide. RecalcLayout
    // is then called directly, without showing the window.
    narrow.setMinimumSize(0, 0);
    narrow.resize(15, 100);
    narrow.RecalcLayout();
    EXPECT_EQ(Stored("Narrow"), QStringLiteral("<none>"));

    // With the document gone, the orphan splitter's layout has nowhere to store. The case passes
    // as long as this does not crash, and TearDown's reset on the empty pointer does nothing.
    m_doc.reset();
    CMySplitterWnd orphan(Qt::Horizontal);
    orphan.addWidget(new QWidget);
    orphan.AddSaveKey(QStringLiteral("Orphan"));
    orphan.resize(300, 100);
    orphan.RecalcLayout();  // no document: nothing happens
    SUCCEED();
}

} // namespace
