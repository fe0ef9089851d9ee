// The scope question for repeating records, the date of the old-appointment
// removal, and that removal through the main window's command.
#include <QPointer>
#include <QTimer>

#include "DialogTestSupport.h"
#include "data/QDRecordset.h"
#include "dialogs/DialogHooks.h"
#include "dialogs/RepeatDataModifyDeleteWnd.h"
#include "dialogs/SelectScheduleDeleteTermDlg.h"
#include "platform/StringTable.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "ui/ShellHooks.h"

using namespace dlgtest;

namespace {

// Clicks the button with that id in the next modal dialog that opens.
void ClickInNextModal(int id)
{
    // The zero-delay timer queues the lambda so that it runs inside the modal dialog's own event
    // loop, after the dialog is up and while the caller is blocked in it. It must therefore be
    // called before the action that opens the dialog. The button is found by an object name equal
    // to its decimal id.
    QTimer::singleShot(0, [id] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        auto* button = modal->findChild<CImageRgnButton*>(QString::number(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(25, 10));
    });
}

class ChoiceDialogsTest : public DialogFixture
{
};

} // namespace

TEST_F(ChoiceDialogsTest, ScopeQuestion)
{
    // Each mode is checked on a fresh dialog. Mode 1 expects title IDS_10102 and choice 2. Mode 0
    // expects IDS_10103 and the default choice 0.
    for (int deleteMode : {0, 1}) {
        CRepeatDataModifyDeleteWnd dlg;
        dlg.SetDeleteMode(deleteMode);
        dlg.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetTitle(), StringTableText(deleteMode ? IDS_10102 : IDS_10103));
        auto* ok = dlg.findChild<CImageRgnButton*>("1");
        auto* cancel = dlg.findChild<CImageRgnButton*>("2");
        // Cancel sits 77 px from the right edge and OK 60 px further left (137 - 77). OK's top is
        // 30 px above the bottom edge.
        EXPECT_EQ(cancel->x(), dlg.width() - 77);
        EXPECT_EQ(ok->x(), dlg.width() - 137);
        EXPECT_EQ(ok->y(), dlg.height() - 30);
        testsupport::SaveShot(&dlg, deleteMode ? QStringLiteral("scope_delete") : QStringLiteral("scope_modify"));
        // Only delete mode clicks the control named 1447 before OK, which turns the choice into 2.
        // Modify mode confirms the untouched default.
        if (deleteMode) {
            QTest::mouseClick(dlg.findChild<QWidget*>("1447"), Qt::LeftButton, {}, QPoint(8, 10));
        }
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(25, 10));
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.GetChoice(), deleteMode ? 2 : 0);
    }

    // Enter on a focused Cancel cancels.
    CRepeatDataModifyDeleteWnd dlg;
    // No SetDeleteMode call here, so this dialog runs in its default mode.
    dlg.show();
    QCoreApplication::processEvents();
    auto* cancel = dlg.findChild<CImageRgnButton*>("2");
    cancel->setFocus();
    // Return goes to the focused Cancel, and the result must be IDCANCEL rather than OK's IDOK.
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST_F(ChoiceDialogsTest, DeleteTermDateIsNowWhenConfirmedAtOnce)
{
    CSelectScheduleDeleteTermDlg dlg;
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.GetTitle(), StringTableText(IDS_10008));
    auto* ok = dlg.findChild<CImageRgnButton*>("1");
    auto* cancel = dlg.findChild<CImageRgnButton*>("2");
    EXPECT_EQ(cancel->x(), dlg.width() - 55);
    EXPECT_EQ(ok->x(), dlg.width() - 110);
    testsupport::SaveShot(&dlg, QStringLiteral("delete_term"));
    QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(25, 10));
    EXPECT_EQ(dlg.result(), IDOK);
    // The fixture's clock is 2025-03-04 10:40:00, so confirming without touching the date must
    // give exactly that moment.
    EXPECT_EQ(dlg.GetDate(), At(2025, 3, 4, 10, 40, 0));
}

TEST_F(ChoiceDialogsTest, FrameRemovesOldAppointmentsThroughTheSlot)
{
    // One 1920x1080 screen whose work area is 40 px shorter. The shell hooks are reset, then the
    // tray reports itself available and every program password check passes, so that creating the
    // frame is not held up.
    CFakeScreenList screens;
    screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
    CScreenList::Install(&screens);
    ShellHooks() = CShellHooks{};
    ShellHooks().trayAvailable = [] { return true; };
    ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
    InstallDialogHooks();

    // "old" ends on 2025-03-03, before the clock's day, and "later" falls on 2025-03-05. A removal
    // up to now should therefore mark only "old".
    CSchedule old = Appointment(At(2025, 3, 3, 9), At(2025, 3, 3, 10));
    CSchedule later = Appointment(At(2025, 3, 5, 9), At(2025, 3, 5, 10));
    ASSERT_EQ(m_doc->NewData(&old), 0);
    ASSERT_EQ(m_doc->NewData(&later), 0);
    // Reads the IsDelete column of the record's row by GUID key. It returns "none" when no row
    // matches or the select yields no recordset.
    auto deleted = [&](const CSchedule& s) {
        CQDRecordsetPtr rs = m_doc->GetGeneralDatabase().Select(
            QStringLiteral("Select IsDelete From Schedule Where GUIDKey = ?"), {s.GetGUIDKey()});
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QStringLiteral("none");
    };

    // The frame is held through a QPointer and deleted explicitly before the hooks and screen list
    // it relies on are reset.
    QPointer<CTrellaneFrame> frame = new CTrellaneFrame;
    frame->Create();
    frame->show();
    QCoreApplication::processEvents();

    // Cancel in the date dialog: nothing asked, nothing removed.
    ClickInNextModal(IDCANCEL);
    // SendMessage blocks in the date dialog until the queued click closes it. After Cancel, no
    // message is asked and IsDelete stays "0".
    SendMessage(frame, WM_COMMAND, ID_REMOVE_OLD_SCHEDULE);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(deleted(old), QStringLiteral("0"));

    ClickInNextModal(IDOK);
    // Queues IDOK as the answer to message 10065. Messages() must then list exactly that one id.
    testsupport::Prompt().QueueAnswer(IDOK, 10065);
    SendMessage(frame, WM_COMMAND, ID_REMOVE_OLD_SCHEDULE);
    EXPECT_EQ(Messages(), QList<int>{10065});
    EXPECT_EQ(deleted(old), QStringLiteral("1"));
    EXPECT_EQ(deleted(later), QStringLiteral("0"));

    delete frame.data();
    // Globals installed at the start are reset here, so later tests see default hooks and no fake
    // screen list.
    ShellHooks() = CShellHooks{};
    CScreenList::Install(nullptr);
}
