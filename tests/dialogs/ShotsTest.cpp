// Renders the schedule dialog with each pane and sub-pane for a person to
// look at (TRELLANE_SHOTS=dir); every control must show unclipped.
#include <QPlainTextEdit>

#include "DialogTestSupport.h"

using namespace dlgtest;

namespace {

class ShotsTest : public DialogFixture
{
};

} // namespace

TEST_F(ShotsTest, EveryPane)
{
    CSchedule s = Appointment();
    Open(&s, 1);
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_general_new"));
    Click(1113);
    EXPECT_TRUE(Ctrl(1114)->isVisible());
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_general_lunar"));
    Click(1113);

    ShowTab(1);
    Click(1009);
    const struct { int radio; const char* name; } groups[] = {
        {1012, "schedule_repeat_daily"}, {1013, "schedule_repeat_weekly"},
        {1014, "schedule_repeat_monthly"}, {1015, "schedule_repeat_yearly"}};
    for (const auto& g : groups) {
        Click(g.radio);
        testsupport::SaveShot(m_dlg.get(), QLatin1String(g.name));
    }
    // The widest sub-pane: every control of both yearly rows lies inside it.
    QWidget* yearly = Ctrl(1158)->parentWidget();
    for (int id : {1158, 1160, 1151, 1162, 1159, 1161, 1155, 1163, 1165, 1164})
        EXPECT_TRUE(yearly->rect().contains(Ctrl(id)->geometry())) << id;
    ShowTab(2);
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_alarm_new"));
    ShowTab(3);
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_add_task"));
}
