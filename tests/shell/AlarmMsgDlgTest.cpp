/*
 * Tests the alarm pop-up, which each notice opens as a top-level dialog of its own. The pop-up is
 * a tool window of the main window while that window is shown, and a minimised window that takes
 * no focus otherwise. A modal dialog that is open becomes its transient parent. A fake clock
 * drives the flash timer, so tests advance time instead of waiting. Closing goes through deferred
 * deletion, which the tests deliver by hand before checking the QPointer that tracks the pop-up.
 */
#include <QDialog>
#include <QPointer>
#include <QWindow>
#include <QTest>

#include "platform/Ids.h"
#include "platform/gui/WindowUtil.h"
#include "shell/AlarmMsgDlg.h"
#include "shell/ShellPrompt.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Collects the visible alarm dialogs among all top-level widgets; hidden ones are left out.
QList<CAlarmMsgDlg*> OpenPopups()
{
    QList<CAlarmMsgDlg*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CAlarmMsgDlg*>(w); d && d->isVisible())
            found << d;
    return found;
}
} // namespace

TEST(AlarmMsgDlg, EachAlarmGetsItsOwnMinimisedPopup)
{
    testsupport::CFakeClockScope clock;
    CShellPrompt prompt;
    // Two notices with the same second argument still open two separate pop-ups.
    prompt.ShowAlarmNotice(QStringLiteral("회의 10:00"), 7);
    prompt.ShowAlarmNotice(QStringLiteral("점심 약속"), 7);
    const QList<CAlarmMsgDlg*> popups = OpenPopups();
    ASSERT_EQ(popups.size(), 2);
    QStringList texts;
    for (CAlarmMsgDlg* d : popups) {
        EXPECT_TRUE(d->isMinimized());
        EXPECT_FALSE(d->isActiveWindow());
        EXPECT_TRUE(d->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("예정일정 알람"));
        // No parent widget: each pop-up stands as a window of its own.
        EXPECT_EQ(d->parentWidget(), nullptr);
        texts << d->GetMessage();
    }
    // Sorted so the check does not depend on the order topLevelWidgets returns.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("점심 약속"), QStringLiteral("회의 10:00")}));
    for (CAlarmMsgDlg* d : popups)
        delete d;
}

// An alarm is a tool window of the main window (no taskbar entry) while that
// window is in sight, and a minimised window of its own while it is hidden to
// the tray or minimised.
TEST(AlarmMsgDlg, OwnEntryOnlyWhileTheMainWindowIsOutOfSight)
{
    testsupport::CFakeClockScope clock;
    const struct {
        const char* name;
        int mainState; // 0 shown, 1 hidden to the tray, 2 minimised
        bool tool;
    } cases[] = {{"shown", 0, true}, {"tray", 1, false}, {"minimised", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget main;
        main.resize(400, 300);
        // The main window is registered before the alarm opens, so ShowAlarm can read its state.
        // In the tray case it is never shown, which counts as hidden.
        SetMainWindow(&main);
        if (c.mainState == 0)
            ASSERT_TRUE(uitest::ShowActive(&main));
        else if (c.mainState == 2)
            main.showMinimized();
        QPointer<CAlarmMsgDlg> alarm = CAlarmMsgDlg::ShowAlarm(QStringLiteral("회의 10:00"));
        ASSERT_TRUE(alarm);
        EXPECT_TRUE(alarm->isVisible());
        // With the main window shown, the pop-up is a tool window transient for it and not
        // minimised. Otherwise it is a minimised window with no transient parent.
        EXPECT_EQ(alarm->windowType() == Qt::Tool, c.tool);
        EXPECT_EQ(alarm->isMinimized(), !c.tool);
        EXPECT_EQ(alarm->windowHandle()->transientParent(), c.tool ? main.windowHandle() : nullptr);
        EXPECT_TRUE(alarm->windowFlags() & Qt::WindowStaysOnTopHint);
        delete alarm.data();
        // Cleared before the stack-local window is destroyed, so no later case or test sees a dead
        // main window.
        SetMainWindow(nullptr);
    }
}

TEST(AlarmMsgDlg, FlashingStopsAfterTheLastTickOrOnActivation)
{
    testsupport::CFakeClockScope clock;
    QPointer<CAlarmMsgDlg> dialog = CAlarmMsgDlg::ShowAlarm(QStringLiteral("알람"));
    // The pop-up is still flashing with its timer 301 seconds in. One more second ends both, while
    // the pop-up itself stays visible.
    clock->Advance(301 * 1000);
    EXPECT_TRUE(dialog->IsFlashing());
    EXPECT_TRUE(dialog->HasTimer(TIMER_ALARM_FLASH));
    clock->Advance(1000);
    EXPECT_FALSE(dialog->IsFlashing());
    EXPECT_FALSE(dialog->HasTimer(TIMER_ALARM_FLASH));
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;

    QPointer<CAlarmMsgDlg> second = CAlarmMsgDlg::ShowAlarm(QStringLiteral("알람"));
    clock->Advance(3000);
    EXPECT_TRUE(second->IsFlashing());
    // An activate event sent directly stops the flashing at once; the timer is gone by the next
    // second.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(second, &activate);
    EXPECT_FALSE(second->IsFlashing());
    clock->Advance(1000);
    EXPECT_FALSE(second->HasTimer(TIMER_ALARM_FLASH));
    delete second;
}

TEST(AlarmMsgDlg, EnterEscAndTheCloseGlyphCloseAndDelete)
{
    const struct {
        const char* name;
        std::function<void(CAlarmMsgDlg*)> act;
    } cases[] = {
        {"enter", [](CAlarmMsgDlg* d) { QTest::keyClick(d, Qt::Key_Return); }},
        {"esc", [](CAlarmMsgDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"glyph", [](CAlarmMsgDlg* d) { QTest::mouseClick(d, Qt::LeftButton, {}, d->CloseRect().center()); }},
    };
    for (const auto& c : cases) {
        QPointer<CAlarmMsgDlg> dialog = CAlarmMsgDlg::ShowAlarm(QStringLiteral("알람"));
        // Brought to normal state so the key or click lands on a shown window.
        dialog->showNormal();
        c.act(dialog);
        QTest::qWait(0);
        // The DeferredDelete events are delivered explicitly so that a closed pop-up is already
        // gone, and its QPointer null, when checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << c.name;
        // Deleting a null QPointer does nothing; this only cleans up when a close did not happen.
        delete dialog;
    }
    // A press elsewhere keeps it open.
    QPointer<CAlarmMsgDlg> dialog = CAlarmMsgDlg::ShowAlarm(QStringLiteral("알람"));
    dialog->showNormal();
    // A click at (30, 60), away from the close glyph, leaves the pop-up open.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(30, 60));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog.isNull());
    delete dialog;
}

// An alarm that comes due while a modal dialog is open shows above it and
// can be closed at once: the dialog's modality does not block it.
TEST(AlarmMsgDlg, ShowsAboveAnOpenModalDialogAndTakesItsClick)
{
    testsupport::CFakeClockScope clock;
    auto modal = std::make_unique<QDialog>();
    modal->setWindowModality(Qt::ApplicationModal);
    modal->resize(400, 300);
    modal->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(modal.get()));
    // The modal dialog has to be the active modal widget, or the test would not show that the
    // pop-up gets past its modality.
    ASSERT_EQ(QApplication::activeModalWidget(), modal.get());

    QPointer<CAlarmMsgDlg> dialog = CAlarmMsgDlg::ShowAlarm(QStringLiteral("알람"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_FALSE(dialog->isMinimized());
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // While the modal is open, the pop-up is shown normal, stays on top and is transient for it,
    // which puts it above the dialog.
    EXPECT_EQ(dialog->windowHandle()->transientParent(), modal->windowHandle());
    // The click on the close glyph reaches the pop-up despite the application-modal dialog.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->CloseRect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // A pop-up that is still open when the dialog goes stays open.
    dialog = CAlarmMsgDlg::ShowAlarm(QStringLiteral("알람"));
    // Destroying the modal drops the pop-up's transient parent but leaves it open.
    modal.reset();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
    delete dialog;
}

// For a person to look at: the pop-up shown normal, in the real skin, with
// a Korean alarm text long enough to wrap.
TEST(AlarmMsgDlg, Screenshot)
{
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    testsupport::CFakeClockScope clock;
    uitest::ScopedSkin skin(uitest::RealAtlas());
    // The text has a line break, and its second line is long enough to wrap.
    QPointer<CAlarmMsgDlg> dialog =
        CAlarmMsgDlg::ShowAlarm(QStringLiteral("[일정] 2025년 03월 07일 10:00\n주간 회의 - 3층 회의실에서 "
                                               "분기 계획과 예산안을 검토합니다"));
    ASSERT_FALSE(dialog.isNull());
    dialog->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    testsupport::SaveShot(dialog, "alarm-popup-normal");
    delete dialog;
}
