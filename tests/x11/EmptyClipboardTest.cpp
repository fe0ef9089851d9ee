// Pastes on a real X server. Where no program owns the clipboard or the
// selection (a fresh login, or the program that copied has quit), the
// content box keeps what was typed and the program goes on. Lines another
// program holds as the selection, pasted by the middle button into a
// single-line field, go in as one line.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "data/AddressBook.h"
#include "dialogs/ContentEdit.h"
#include "platform/gui/PasteGuard.h"
#include "views/planning/AddressDialogs.h"

TEST(EmptyClipboardOnX11, APasteWithNoOwnerLeavesTheBoxAsItWas)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    InstallPasteGuard();
    // Whatever an earlier case copied is given up: no owner is left.
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(!data || data->formats().isEmpty());

    QDialog dialog;
    auto* box = new CContentEdit(&dialog);
    dialog.resize(320, 200);
    box->setGeometry(10, 10, 300, 120);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    QApplication::setActiveWindow(&dialog);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("abc"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(box->viewport(), Qt::MiddleButton, {}, QPoint(20, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abc"));
}

TEST(SelectionPasteOnX11, LinesMiddleClickedIntoASingleLineFieldAreOneLine)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    InstallPasteGuard();
    // Another program holds the lines as the selection, as one the user
    // selected them in.
    const QString lines = QStringLiteral("붙여넣기 시험 paste 123\n둘째 줄\r\n셋째\u2029넷째");
    QProcess owner;
    owner.start(QCoreApplication::applicationDirPath() + QStringLiteral("/trellane_selection_owner"), {lines});
    ASSERT_TRUE(owner.waitForReadyRead(30000)) << owner.readAllStandardError().toStdString();
    ASSERT_EQ(owner.readAllStandardOutput().trimmed(), "owned");
    // This program hears of the new owner through its events.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QDeadlineTimer heard(30000);
    while (clipboard->text(QClipboard::Selection) != lines && !heard.hasExpired())
        QTest::qWait(50);
    ASSERT_EQ(clipboard->text(QClipboard::Selection), lines);
    ASSERT_FALSE(clipboard->ownsSelection());

    CAddressBook card;
    CAddressAddDlg dlg(nullptr);
    dlg.SetSecondMember(&card);
    dlg.SetNewFlag(TRUE);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));
    const struct {
        const char* name;
        QLineEdit* field;
    } rows[] = {
        {"이름, a line edit", qobject_cast<QLineEdit*>(dlg.Control(IDC_CARD_NAME))},
        {"그룹, an editable combo box", dlg.GroupCombo()->lineEdit()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.field, nullptr);
        r.field->clear();
        // The window manager places the window at its own pace: the click,
        // through the X server, goes where the field is then, until it lands.
        for (int attempt = 0; attempt < 10 && r.field->text().isEmpty(); ++attempt) {
            QTest::qWait(300);
            const QPoint at = dlg.geometry().topLeft() + r.field->mapTo(&dlg, r.field->rect().center());
            ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("2")}),
                      0);
            const QDeadlineTimer deadline(3000);
            while (r.field->text().isEmpty() && !deadline.hasExpired())
                QTest::qWait(20);
        }
        EXPECT_EQ(r.field->text(), QStringLiteral("붙여넣기 시험 paste 123 둘째 줄 셋째 넷째"));
    }
    owner.terminate();
    owner.waitForFinished(30000);
}
