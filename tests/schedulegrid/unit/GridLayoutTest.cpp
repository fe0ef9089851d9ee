// Lanes of overlapping appointments and the registration steps, on the
// grid's classes directly.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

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
