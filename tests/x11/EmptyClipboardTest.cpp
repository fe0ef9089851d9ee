// A paste on a real X server where no program owns the clipboard or the
// selection (a fresh login, or the program that copied has quit): the
// content box keeps what was typed and the program goes on.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/ContentEdit.h"
#include "platform/gui/PasteGuard.h"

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
