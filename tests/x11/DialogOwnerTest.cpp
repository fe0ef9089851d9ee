// Dialogs and message boxes on a real X server under openbox: each belongs
// to the window it was opened from (WM_TRANSIENT_FOR names that window, as
// xprop reads it) and asks to stay off the taskbar, opened as the planner
// opens them: most without a parent, a message box from a dialog that has
// closed, the settings from the open record dialog.
#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "data/AddressBook.h"
#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MissionSettingDlg.h"
#include "StringIds.h"
#include "platform/Ids.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigWnd.h"
#include "support/TestSupport.h"
#include "ui/DialogPrompt.h"
#include "ui/MessageDlg.h"
#include "views/planning/AddHistoryDlg.h"
#include "views/planning/AddressDialogs.h"
#include "views/planning/ImageViewer.h"
#include "X11Props.h"

namespace {

using x11test::XProp;

// The window WM_TRANSIENT_FOR names (0 when none).
qulonglong TransientFor(const QWidget* window)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(XProp(window, "WM_TRANSIENT_FOR"));
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

class DialogOwner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallDialogOwners();
        m_main.setWindowTitle(QStringLiteral("Trellane"));
        m_main.setGeometry(100, 40, 900, 712);
        SetMainWindow(&m_main);
        m_main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main, 30000));
        m_main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main, 30000));
    }
    void TearDown() override { SetMainWindow(nullptr); }

    // Shows the dialog modal, as exec() does.
    static QDialog* Modal(QDialog* dialog)
    {
        dialog->setModal(true);
        dialog->show();
        return dialog;
    }

    // Checks whose the shown dialog is.
    void ExpectOwnedBy(QWidget* dialog, const QWidget* owner, const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, 30000));
        EXPECT_EQ(TransientFor(dialog), qulonglong(owner->winId()))
            << XProp(dialog, "WM_TRANSIENT_FOR").toStdString() << " owner " << owner->winId();
        EXPECT_TRUE(x11test::StateOnceSettled(dialog, true).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
            << XProp(dialog, "_NET_WM_STATE").toStdString();
        x11test::DesktopShot(QStringLiteral("taskbar-") + QString::fromUtf8(what));
    }

    QWidget m_main;
};

TEST_F(DialogOwner, DialogsOpenedWithoutAParentBelongToTheMainWindow)
{
    CGoalSetSettingDlg goal(nullptr, 1);
    ExpectOwnedBy(Modal(&goal), &m_main, "goal-add");
    goal.reject();
    CAddressBook card;
    CAddressAddDlg address(nullptr);
    address.SetSecondMember(&card);
    address.SetNewFlag(TRUE);
    ExpectOwnedBy(Modal(&address), &m_main, "address-add");
    address.reject();
    CMissionSettingDlg mission(nullptr, 1);
    ExpectOwnedBy(Modal(&mission), &m_main, "mission-add");
    mission.reject();
}

TEST_F(DialogOwner, WhatTheRecordDialogOpensBelongsToIt)
{
    // First opening of the record dialog.
    CAddHistoryDlg record(nullptr, TRUE);
    ExpectOwnedBy(Modal(&record), &m_main, "plog-add");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&record, 30000));

    // The settings opened without a parent after the attachment notice.
    {
        COstrivaneConfigWnd config(nullptr);
        ExpectOwnedBy(Modal(&config), &record, "config-from-attachment-notice");
        config.reject();
    }
    // The picture window, modeless.
    auto* viewer = new CImgViewer(&record);
    viewer->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<CImgViewer> holder(viewer);
    viewer->show();
    ExpectOwnedBy(viewer, &record, "picture-viewer");
    holder.reset();

    // A message box with the record dialog as its parent after that closed.
    record.reject();
    ASSERT_FALSE(record.isVisible());
    CDialogPrompt prompt;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QTimer* poll = new QTimer(&m_main);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* box = qobject_cast<CMessageDlg*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->deleteLater();
            shown = true;
            ExpectOwnedBy(box, &m_main, "save-failed-message");
            box->reject();
        });
        poll->start(10);
    });
    prompt.ShowMessage(IDS_10322, CUserPrompt::LayoutOk, &record);
    EXPECT_TRUE(shown);
}

// Two dialogs opened without a parent, the second from the first, and the
// first minimised and restored by the window manager (which minimises and
// restores the second with it): each keeps its owner, and a third modal
// dialog opens. With the main window hidden, the first dialog has no owner
// and the second is the window the user works in as the first is shown
// again: owners that own each other would make Qt walk the chain of owners
// for ever as the third one opens, and a watchdog ends the run then.
TEST_F(DialogOwner, ADialogRestoredFromMinimisedKeepsItsOwner)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; })) {
            std::fprintf(stderr, "ADialogRestoredFromMinimisedKeepsItsOwner: hung, the dialogs own each other\n");
            std::_Exit(1);
        }
    });
    const auto stopWatchdog = qScopeGuard([&] {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_one();
        watchdog.join();
    });
    const auto xdotool = [](const char* command, const QWidget* window) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QString::fromLatin1(command), QString::number(window->winId())});
        process.waitForFinished(10000);
        QTest::qWait(500);
    };

    for (const bool mainShown : {true, false}) {
        SCOPED_TRACE(mainShown ? "main window shown" : "main window hidden");
        m_main.setVisible(mainShown);
        QDialog first;
        first.setWindowTitle(QStringLiteral("first"));
        first.resize(400, 300);
        Modal(&first);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&first, 30000));
        QWindow* const firstOwner = first.windowHandle()->transientParent();
        EXPECT_EQ(firstOwner, mainShown ? m_main.windowHandle() : nullptr);
        QDialog second;
        second.setWindowTitle(QStringLiteral("second"));
        second.resize(300, 200);
        ExpectOwnedBy(Modal(&second), &first, mainShown ? "second" : "second-main-hidden");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&second, 30000));

        // The second is the window the user works in, and the first owns
        // it: it can never be the first's owner.
        EXPECT_NE(DialogOwnerOf(&first), &second);

        xdotool("windowminimize", &first);
        xdotool("windowactivate", &first);
        EXPECT_EQ(first.windowHandle()->transientParent(), firstOwner);
        EXPECT_EQ(second.windowHandle()->transientParent(), first.windowHandle());

        QDialog third;
        third.setWindowTitle(QStringLiteral("third"));
        Modal(&third);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&third, 30000));
        EXPECT_EQ(first.windowHandle()->transientParent(), firstOwner);
        EXPECT_EQ(second.windowHandle()->transientParent(), first.windowHandle());
        EXPECT_EQ(TransientFor(&second), qulonglong(first.winId()));
        third.reject();
        second.reject();
        first.reject();
    }
    m_main.show();
}

} // namespace
