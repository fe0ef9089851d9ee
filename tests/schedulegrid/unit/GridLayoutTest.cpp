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
