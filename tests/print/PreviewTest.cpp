// The preview window: it stands in for the host's window, prints the pages
// the user picks with the report's own page total, and always gives the
// host back.
#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QSpinBox>
#include <QApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "PrintTestKit.h"
#include "data/Schedule.h"
#include "print/QDPrint.h"
#include "print/QDPrintManager.h"
#include "print/QDPrintPreviewFrame.h"
#include "print/QDSelectPrintDataWnd.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"

using namespace printtest;

namespace {

class PrintPreview : public CPrintTest
{
protected:
    PrintPreview() : CPrintTest(COleDateTime(2025, 2, 7, 14, 5, 0)) {}
    void SetUp() override
    {
        CPrintTest::SetUp();
        // The host is shown first so the tests can see the preview hide it and give it back.
        host.show();
        // A month report over four months.
        env.setupScript = [](CQDSelectPrintDataWnd& dialog) {
            // Under ChooseAndRun's numbering, 1004 is the radio for kind 4 and 1015 is the preview
            // button. The year and month fields set where the four months begin.
            ClickRadio(dialog.Control(1004));
            qobject_cast<QSpinBox*>(dialog.Control(2011))->setValue(2024);
            qobject_cast<QComboBox*>(dialog.Control(2013))->setCurrentIndex(10);
            QTest::mouseClick(dialog.Control(1015), Qt::LeftButton, {}, QPoint(25, 10));
            return dialog.result();
        };
        // One schedule on 2024-12-24 gives the pages an entry to find in the printed text.
        auto* s = new CSchedule;
        s->Content = QStringLiteral("미리보기 일정");
        s->StartTime = COleDateTime(2024, 12, 24, 10, 0, 0);
        s->EndTime = COleDateTime(2024, 12, 24, 11, 0, 0);
        Host().schedules.AddTail(s);
    }

    CQDPrintPreviewFrame* Frame() const
    {
        // Null when no report exists or its preview is not a preview frame, so tests can assert on
        // it.
        return manager.GetReport() ? qobject_cast<CQDPrintPreviewFrame*>(manager.GetReport()->Preview.data()) : nullptr;
    }

};

TEST_F(PrintPreview, PreviewStandsInForTheHostAndPrintsThePickedPages)
{
    EXPECT_EQ(manager.RunPreview(&host), 1);
    CQDPrintPreviewFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("월간일정 출력하기"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(frame->findChild<QAction*>(QStringLiteral("58116"))->isEnabled());
    // While the preview is up the host is hidden and disabled, and the frame takes its place.
    EXPECT_FALSE(host.isVisible());
    EXPECT_FALSE(host.isEnabled());
    frame->PreviewWidget()->updatePreview();
    EXPECT_EQ(frame->PreviewWidget()->pageCount(), 4);
    testsupport::SaveShot(frame, QStringLiteral("print-preview"));

    env.pdfPath = TempPdf(QStringLiteral("preview-pages.pdf"));
    // Picks pages 2 to 3 in the scripted print dialog. The dialog must still be offered 1 to 4,
    // the report's own total, and the footers say "of 4" although the file has two pages.
    env.answerFrom = 2;
    env.answerTo = 3;
    // The QPointer turns null if the frame is deleted after printing, so the later check accepts
    // either a deleted or a hidden frame.
    QPointer<CQDPrintPreviewFrame> watch(frame);
    frame->findChild<QAction*>(QStringLiteral("58116"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(env.offeredRanges.back(), std::make_pair(1, 4));
    EXPECT_EQ(PdfPages(env.pdfPath), 2);
    const QString text = PdfText(env.pdfPath);
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("- Page 2/4 -"))));
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("- Page 3/4 -"))));
    EXPECT_TRUE(text.contains(Collapse(QStringLiteral("10:00 미리보기 일정"))));
    EXPECT_TRUE(watch.isNull() || !watch->isVisible());
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.isEnabled());
}

TEST_F(PrintPreview, ClosingTheWindowGivesTheHostBack)
{
    // Closing the frame by itself, without going through the manager, must restore the host.
    manager.RunPreview(&host);
    ASSERT_NE(Frame(), nullptr);
    Frame()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.isEnabled());
    // The menu keeps the framework's layout, in the program's language.
    manager.RunPreview(&host);
    ASSERT_NE(Frame(), nullptr);
    QStringList menus;
    for (QAction* a : Frame()->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("파일(&F)"), QStringLiteral("편집(&E)"), QStringLiteral("도움말(&H)")}));
    // The next run deletes the report and its window, and the host is back.
    env.setupScript = nullptr;
    manager.RunPreview(&host);
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.isEnabled());
}

TEST_F(PrintPreview, APreviewThatCannotBeMadeLeavesTheHostShown)
{
    // Even when no preview can be made, RunPreview returns 1, no frame exists, and the host stays
    // shown and enabled.
    env.previewAllowed = false;
    EXPECT_EQ(manager.RunPreview(&host), 1);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.isEnabled());
}

TEST_F(PrintPreview, TheHostsWindowTakesThePreviewWithIt)
{
    auto* mainWindow = new QWidget;
    mainWindow->show();
    manager.RunPreview(mainWindow);
    QPointer<CQDPrintPreviewFrame> frame(Frame());
    ASSERT_FALSE(frame.isNull());
    // Deleting the window passed to RunPreview deletes the frame with it, as the QPointer shows.
    delete mainWindow;
    EXPECT_TRUE(frame.isNull());
    manager.DeleteReport();
}

} // namespace
