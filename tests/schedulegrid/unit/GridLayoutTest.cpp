// Lanes of overlapping appointments and the registration steps, on the
// grid's classes directly.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include <random>

#include "platform/ComponentRegistry.h"
#include "platform/IniFile.h"
#include "schedulegrid/QDScheduleCtrlApp.h"
#include "schedulegrid/QDScheduleWnd.h"
#include "schedulegrid/ScheduleMath.h"
#include "support/TestSupport.h"

namespace {

class CFixedSite : public IComponentSite
{
public:
    double Now() const override { return 45723.0 + 10.0 / 24.0; }
    qint64 TickMs() const override { return 0; }
    WindowId WindowIdOf(QWidget*) override { return {}; }
    QWidget* WidgetOf(WindowId) override { return nullptr; }
};

double At(int hour, int minute)
{
    return schedulegrid::DateAtMinutes(45723, hour * 60 + minute);
}

} // namespace

TEST(GridLayoutTest, OverlapsTakeTheLowestFreeLane)
{
    QWidget control;
    CFixedSite site;
    auto* grid = new CQDScheduleWnd(&control, &site);
    grid->SetDate(2025, 3, 7);
    grid->CreateGrid(500, 1260);
    const int a = grid->AddAppointment(At(9, 0), At(10, 0), QStringLiteral("A"), QString(), 0);
    const int b = grid->AddAppointment(At(9, 30), At(11, 0), QStringLiteral("B"), QString(), 0);
    const int c = grid->AddAppointment(At(10, 30), At(11, 30), QStringLiteral("C"), QString(), 0);
    ASSERT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(grid->FindItem(a)->lane, 0);
    EXPECT_EQ(grid->FindItem(b)->lane, 1);
    EXPECT_EQ(grid->FindItem(c)->lane, 0);
    EXPECT_EQ(grid->Slots()[22].laneCount, 2); // 11:00, C's second slot
    // Side by side, never overlapping: (421 - 15) / 2 = 203 per lane.
    EXPECT_EQ(grid->FindItem(a)->right, grid->FindItem(b)->left);
    EXPECT_EQ(grid->FindItem(b)->left, 264);
    const auto [k, lanes] = grid->LaneSearch(19, 19, false);
    EXPECT_EQ(lanes, 2);
    EXPECT_EQ(k, 2); // 09:30 is taken in both lanes
}

// A load adds many appointments at once: laid out in one go at the end of
// the batch, each day comes out as if every add had been laid out at once.
TEST(GridLayoutTest, BatchedAddsLayOutLikeSingleAdds)
{
    struct Add
    {
        int day, from, to; // minutes of the day
    };
    const Add adds[] = {
        {0, 540, 600}, {0, 570, 660}, {0, 630, 690}, {1, 540, 600}, {0, 540, 570}, {1, 545, 720},
        {2, 0, 1439},  {0, 600, 630}, {1, 700, 760}, {0, 545, 600}, {2, 720, 750},
    };
    QWidget control;
    CFixedSite site;
    auto* single = new CQDScheduleWnd(&control, &site);
    auto* batched = new CQDScheduleWnd(&control, &site);
    for (CQDScheduleWnd* grid : {single, batched}) {
        grid->SetColumnCount(7);
        grid->SetDate(2025, 3, 2);
        grid->CreateGrid(777, 1260);
    }
    const auto add = [](CQDScheduleWnd* grid, const Add& a) {
        return grid->AddAppointment(schedulegrid::DateAtMinutes(45718 + a.day, a.from),
                                    schedulegrid::DateAtMinutes(45718 + a.day, a.to), QStringLiteral("x"), QString(), 0);
    };
    for (const Add& a : adds) {
        const int index = add(single, a);
        ASSERT_NE(single->FindItem(index), nullptr); // read (and so laid out) after each add
    }
    batched->BeginUpdate();
    batched->BeginUpdate();
    for (const Add& a : adds)
        add(batched, a);
    batched->EndUpdate();
    EXPECT_FALSE(batched->updatesEnabled()); // calls nest
    batched->EndUpdate();
    EXPECT_TRUE(batched->updatesEnabled());

    ASSERT_EQ(single->Items().size(), batched->Items().size());
    for (const auto& [index, item] : single->Items()) {
        SCOPED_TRACE(index);
        const CSubCell* other = batched->FindItem(index);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->lane, item->lane);
        EXPECT_EQ(other->Rect(), item->Rect());
    }
    for (size_t s = 0; s < single->Slots().size(); ++s)
        EXPECT_EQ(batched->Slots()[s].laneCount, single->Slots()[s].laneCount) << "slot " << s;
}

// A day crowded far past the lanes the column can show side by side: every
// appointment keeps the lane and rectangle it has always been given (the
// figures are a digest of the layout as it stood), in the day and the week
// grid. The mixed week has
// appointments that run past midnight into the next day's column.
TEST(GridLayoutTest, CrowdedDaysKeepTheirLanesAndWidths)
{
    struct Case
    {
        const char* label;
        int columns, width, count;
        bool mixed;
        quint64 digest;
    };
    const Case cases[] = {
        {"day view, 600 two-hour appointments", 1, 500, 600, false, 0x9384d489bfd7a482ull},
        {"week view, 600 two-hour appointments", 7, 777, 600, false, 0xe6a9df33f83cd078ull},
        {"day view, 40", 1, 500, 40, false, 0xe6dd69c55a9d1394ull},
        {"week view, mixed lengths over three days", 7, 1400, 300, true, 0x9e09760986bb6788ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget control;
        CFixedSite site;
        auto* grid = new CQDScheduleWnd(&control, &site);
        grid->SetColumnCount(c.columns);
        grid->SetDate(2025, 3, 5); // a Wednesday: column 3 of its week
        grid->CreateGrid(c.width, 1260);
        std::mt19937 random(7);
        grid->BeginUpdate();
        for (int i = 0; i < c.count; ++i) {
            int day = 45721, from = 8 * 60 + i * 7 % 480, to = from + 120;
            if (c.mixed) {
                day += int(random() % 3);
                from = int(random() % (24 * 60));
                to = from + 10 + int(random() % 300); // may run into the next day
            }
            grid->AddAppointment(schedulegrid::DateAtMinutes(day, from), schedulegrid::DateAtMinutes(day, to),
                                 QStringLiteral("x"), QString(), 0);
        }
        grid->EndUpdate();
        // FNV-1a over every item's place and every slot's lane count.
        quint64 digest = 1469598103934665603ull;
        const auto mix = [&digest](qint64 v) {
            for (int b = 0; b < 8; ++b, v >>= 8) {
                digest ^= quint64(v & 0xff);
                digest *= 1099511628211ull;
            }
        };
        int lanes = 0;
        for (const auto& [index, item] : grid->Items()) {
            for (qint64 v : {qint64(index), qint64(item->lane), qint64(item->left), qint64(item->right),
                             qint64(item->top), qint64(item->bottom), qint64(item->firstSlot),
                             qint64(item->lastSlot)})
                mix(v);
            lanes = std::max(lanes, item->lane + 1);
        }
        for (const CScheduleCell& slot : grid->Slots())
            mix(slot.laneCount);
        EXPECT_EQ(int(grid->Items().size()), c.count);
        EXPECT_GT(lanes, 3);
        EXPECT_EQ(digest, c.digest) << std::hex << digest;
    }
}

TEST(GridLayoutTest, FailingClassStepKeepsNoClassEntry)
{
    const QString store = testsupport::PrivateRoot() + QStringLiteral("/unit-registry.ini");
    CIniFile ini(store);
    // The writer refuses any batch that holds a class entry.
    CComponentRegistry registry([&ini](const QList<CIniChange>& batch) {
        for (const CIniChange& change : batch)
            if (change.section.contains(QStringLiteral("CLSID"), Qt::CaseInsensitive))
                return false;
        return ini.Apply(batch);
    });
    EXPECT_EQ(CQDScheduleCtrlApp::Register(QStringLiteral("/x/libQDScheduleCtrl2.so"), registry), SELFREG_E_CLASS);
    EXPECT_EQ(ini.Read(QStringLiteral("Software\\Classes\\TypeLib\\{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}\\1.0"),
                       QStringLiteral("@")),
              QStringLiteral("\"QDScheduleCtrl ActiveX 컨트롤 모듈\""));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("CLSID\\{"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("QDSCHEDULECTRL.")));
}
