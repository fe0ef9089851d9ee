// Dialogs and message boxes on a real X server under openbox: each belongs
// to the window it was opened from (WM_TRANSIENT_FOR names that window, as
// xprop reads it) and asks to stay off the taskbar, opened as the planner
// opens them: most without a parent, a message box from a dialog that has
// closed, the settings from the open record dialog.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main));
        m_main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&record));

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

} // namespace
