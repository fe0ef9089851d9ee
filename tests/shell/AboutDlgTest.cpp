// The about box: its look, the disabled home-page button and closing by a
// click below the caption band.
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/StringTable.h"
#include "shell/AboutDlg.h"
#include "support/TestSupport.h"
#include "ui/ImageRgnButton.h"
#include "../ui/UiTestSupport.h"

using namespace uitest;

namespace {

// Shows the dialog in the probe skin and checks its fixed size and its three texts from the string
// table. The close button must be absent or hidden.
TEST(AboutDlg, LooksAndHomePageButton)
{
    ScopedSkin skin(ProbeAtlas(), 11);
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.size(), QSize(362, 212));
    EXPECT_EQ(dlg.GetTitle(), StringTableText(10007));
    EXPECT_EQ(dlg.GetVersionText(), StringTableText(10000));
    EXPECT_EQ(dlg.GetNoticeText(), StringTableText(10001));
    ASSERT_TRUE(dlg.GetCloseButton() == nullptr || !dlg.GetCloseButton()->isVisible());

    // No address configured in this build: the button is there but disabled.
    EXPECT_TRUE(CAboutDlg::HomePageAddress().isEmpty());
    EXPECT_TRUE(CAboutDlg::MemberSiteAddress().isEmpty());
    CImageRgnButton* home = dlg.GetHomePageButton();
    ASSERT_TRUE(home);
    // The button keeps its fixed dialog control id and its cell in the skin even while disabled.
    EXPECT_EQ(home->GetDlgCtrlID(), 1397);
    EXPECT_FALSE(home->isEnabled());
    EXPECT_EQ(home->GetCell(), CImageRgnButton::KindCell(28, 11));

    // The picture covers the box from (1, 1); the edge stays black.
    const QImage shown = dlg.grab().toImage();
    // Column 0 is the black edge. Dialog point (40, 60) is picture point (39, 59), since the
    // picture starts at (1, 1), and so matches atlas pixel (141 + 39, 59).
    EXPECT_EQ(Rgb(shown.pixel(0, 100)), Rgb(qRgb(0, 0, 0)));
    EXPECT_EQ(Rgb(shown.pixel(40, 60)), Rgb(ProbeAtlas().Pixel(141 + 39, 59)));
    dlg.hide();
}

TEST(AboutDlg, OnlyWebAddressesOpen)
{
    // Only web addresses are opened: an empty string, a file address and a script address each
    // return false.
    EXPECT_FALSE(CAboutDlg::OpenWebAddress(QString()));
    EXPECT_FALSE(CAboutDlg::OpenWebAddress(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(CAboutDlg::OpenWebAddress(QStringLiteral("javascript:alert(1)")));
}

TEST(AboutDlg, ClickBelowCaptionClosesWithOk)
{
    ScopedSkin skin(ProbeAtlas(), 11);
    struct Case {
        QPoint at;
        int result;  // -1: still open
    };
    // Clicks at y 100 and y 200 lie below the caption band and end the dialog with IDOK. One at y
    // 10 is inside the band, so the dialog stays open and is rejected, giving IDCANCEL.
    const Case cases[] = {{{200, 100}, IDOK}, {{20, 200}, IDOK}, {{200, 10}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.y());
        CAboutDlg dlg;
        int result = -1;
        // The zero-delay timer runs once exec has started its loop, so the click reaches a shown
        // dialog. A dialog still visible afterwards is rejected, so exec returns in every case.
        QTimer::singleShot(0, &dlg, [&] {
            QTest::mouseClick(&dlg, Qt::LeftButton, {}, c.at);
            if (dlg.isVisible())
                dlg.reject();
        });
        result = dlg.exec();
        EXPECT_EQ(result, c.result == -1 ? IDCANCEL : c.result);
    }
}

TEST(AboutDlg, Screenshot)
{
    // Runs only when the screenshot variable is set, and uses the real atlas instead of the probe
    // one so the picture looks as shipped.
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    ScopedSkin skin(RealAtlas(), 11);
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    testsupport::SaveShot(&dlg, QStringLiteral("bars-about"));
}

} // namespace
