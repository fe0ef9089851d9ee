// A machine without a print queue (CI has none): every report previews on
// the locale's paper and prints into a PDF file the user names, read back
// with poppler: whole dates, rows never split over a page break when they
// fit on a page, and the page's margins kept.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "PrintTestKit.h"
#include "data/Schedule.h"
#include "platform/gui/PaperUtil.h"
#include "platform/gui/SkinContext.h"
#include "print/PrintImages.h"
#include "print/QDPrint.h"
#include "print/QDPrintManager.h"
#include "print/QDPrintPreviewFrame.h"
#include "print/QDSelectPrintDataWnd.h"
#include "support/TestSupport.h"

using namespace printtest;

namespace {

// The system's environment on a machine without a queue; the PDF name is
// the user's answer to the file dialog.
class CNoQueueEnvironment : public CSystemPrintEnvironment
{
public:
    CNoQueueEnvironment() : m_previous(&IPrintEnvironment::Current()) { IPrintEnvironment::Install(this); }
    ~CNoQueueEnvironment() override { IPrintEnvironment::Install(m_previous); }

    bool IsPrinterInstalled() override { return false; }
    QString AskPdfPath(QWidget*, const QString& suggested) override
    {
        asked.push_back(suggested);
        return answer;
    }
    int ExecSetupDialog(CQDSelectPrintDataWnd& dialog) override
    {
        dialog.show();
        QCoreApplication::processEvents();
        const int result = setupScript(dialog);
        dialog.hide();
        return result;
    }
    void ShowStringMessage(QWidget*, int id) override { messages.push_back(id); }

    QString answer;
    std::vector<QString> asked;
    std::vector<int> messages;
    std::function<int(CQDSelectPrintDataWnd&)> setupScript;

private:
    IPrintEnvironment* m_previous;
};

struct ReportKind {
    int kind;
    const char* title;
    int columns;  // 0: the month report
    bool landscape;
};

const ReportKind kKinds[] = {
    {0, "우선업무 출력하기", 5, false},
    {1, "예정일정 출력하기", 4, false},
    {2, "기록사항 출력하기", 2, false},
    {3, "사명서 출력하기", 2, false},
    {4, "월간일정 출력하기", 0, true},
};

QString Date(int row)
{
    return QStringLiteral("2026-12-%1").arg(row % 28 + 1, 2, 10, QLatin1Char('0'));
}

// Row i's content: short lines (never wrapped, even in the narrow content
// column of the schedules report) between markers at its start and end.
QString Content(int row)
{
    QString text = QStringLiteral("R%1시작").arg(row, 3, 10, QLatin1Char('0'));
    for (int k = 0; k < 3 + row % 5; ++k)
        text += QStringLiteral("\n할일");
    return text + QStringLiteral("\nR%1끝").arg(row, 3, 10, QLatin1Char('0'));
}

void FillRows(const ReportKind& k, int rows)
{
    Host().columns = k.columns;
    for (int i = 1; i <= rows; ++i) {
        const QString date = Date(i);
        if (k.columns == 5)
            Host().cells << date << QStringLiteral("완료") << QStringLiteral("A%1").arg(i) << QStringLiteral("없음")
                         << Content(i);
        else if (k.columns == 4)
            Host().cells << date + QStringLiteral(" 09:00") << date + QStringLiteral(" 10:00")
                         << QStringLiteral("없음") << Content(i);
        else
            Host().cells << date << Content(i);
    }
    if (k.columns == 0) {
        auto* s = new CSchedule;
        s->Content = QStringLiteral("월간 회의");
        s->StartTime = COleDateTime(2025, 3, 12, 10, 0, 0);
        s->EndTime = COleDateTime(2025, 3, 12, 11, 0, 0);
        Host().schedules.AddTail(s);
    }
}

// The first row of pixels with ink on page 1, in millimetres from the top.
double InkTopMm(const QString& pdf)
{
    const QString base = TempPdf(QStringLiteral("ink"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base});
    p.waitForFinished(60000);
    const QImage page(base + QStringLiteral(".png"));
    if (page.isNull())
        return -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                return y * 25.4 / 100;
    return -1;
}

class PrintWithoutQueue : public CPrintTest
{
protected:
    PrintWithoutQueue() : CPrintTest(COleDateTime(2025, 3, 7, 14, 5, 0)) {}

    void Choose(const ReportKind& k, bool preview)
    {
        queue.setupScript = [k, preview](CQDSelectPrintDataWnd& dialog) {
            ClickRadio(dialog.Control(1000 + k.kind));
            if (k.columns)
                ClickRadio(dialog.Control(1009));  // "전체"
            QTest::mouseClick(dialog.Control(preview ? 1015 : 1), Qt::LeftButton, {}, QPoint(25, 10));
            return dialog.result();
        };
    }

    CNoQueueEnvironment queue;
};

TEST_F(PrintWithoutQueue, EveryReportPreviewsOnTheLocalePaper)
{
    ASSERT_EQ(LocalePageSize().id(), QPageSize::A4);
    host.show();
    for (const ReportKind& k : kKinds) {
        SCOPED_TRACE(k.title);
        ResetHost();
        FillRows(k, 30);
        Choose(k, true);
        EXPECT_EQ(manager.RunPreview(&host), 1);
        ASSERT_NE(manager.GetReport(), nullptr);
        auto* frame = qobject_cast<CQDPrintPreviewFrame*>(manager.GetReport()->Preview.data());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Printer()->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(frame->Printer()->pageLayout().orientation(),
                  k.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        frame->PreviewWidget()->updatePreview();
        EXPECT_GE(frame->PreviewWidget()->pageCount(), 1);
        // The menu bar speaks the program's language.
        QStringList menus;
        for (QAction* action : frame->menuBar()->actions())
            menus << action->text();
        EXPECT_EQ(menus, (QStringList{QStringLiteral("파일(&F)"), QStringLiteral("편집(&E)"),
                                      QStringLiteral("도움말(&H)")}));
        if (k.kind == 0 || k.kind == 4) {
            frame->showNormal();
            frame->resize(900, 712);
            QCoreApplication::processEvents();
            testsupport::SaveShot(frame, QStringLiteral("print-preview-no-queue-%1").arg(k.kind));
        }
        frame->OnPreviewClose();
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.isVisible());
    }
    EXPECT_TRUE(queue.messages.empty());
}

TEST_F(PrintWithoutQueue, EveryReportPrintsIntoThePdfTheUserNames)
{
    for (const ReportKind& k : kKinds) {
        SCOPED_TRACE(k.title);
        ResetHost();
        FillRows(k, 60);
        Choose(k, false);
        queue.answer = TempPdf(QStringLiteral("no-queue-%1.pdf").arg(k.kind));
        QFile::remove(queue.answer);
        queue.asked.clear();
        EXPECT_EQ(manager.RunPrint(&host), 1);
        ASSERT_EQ(queue.asked.size(), 1u);
        EXPECT_EQ(queue.asked.front(), QDir::home().filePath(QString::fromUtf8(k.title) + QStringLiteral(".pdf")));
        ASSERT_TRUE(QFile::exists(queue.answer));
        const QSizeF size = PdfPageSize(queue.answer);
        EXPECT_NEAR(k.landscape ? size.height() : size.width(), 595, 1);
        EXPECT_NEAR(k.landscape ? size.width() : size.height(), 842, 1);
        // The page's margins are kept: nothing is drawn within 4 mm of the
        // sheet's top edge.
        EXPECT_GT(InkTopMm(queue.answer), 4.0);
        ShotPdf(queue.answer, 1, QStringLiteral("print-no-queue-%1").arg(k.kind));
        if (!k.columns) {
            EXPECT_TRUE(PdfText(queue.answer).contains(Collapse(QStringLiteral("10:00 월간 회의"))));
            continue;
        }
        const int pages = PdfPages(queue.answer);
        ASSERT_GT(pages, 1);
        std::vector<QString> pageText;
        for (int p = 1; p <= pages; ++p)
            pageText.push_back(PdfText(queue.answer, p, p));
        const QString all = PdfText(queue.answer);
        for (int i = 1; i <= 60; ++i) {
            // Every date whole, on one line.
            EXPECT_TRUE(all.contains(Date(i))) << i;
            // A row that fits on a page is on one page, start to end.
            const QString start = QStringLiteral("R%1시작").arg(i, 3, 10, QLatin1Char('0'));
            const QString end = QStringLiteral("R%1끝").arg(i, 3, 10, QLatin1Char('0'));
            int startPage = 0, endPage = 0;
            for (int p = 0; p < pages; ++p) {
                if (pageText[size_t(p)].contains(start))
                    startPage = p + 1;
                if (pageText[size_t(p)].contains(end))
                    endPage = p + 1;
            }
            EXPECT_GT(startPage, 0) << i;
            EXPECT_EQ(startPage, endPage) << i;
        }
        // No date is cut in two anywhere ("2026-12-1" / "3").
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("2026-12-\\d\\d"))),
                  all.count(QStringLiteral("2026-12-")));
    }
    // Cancelling the file dialog prints nothing.
    ResetHost();
    FillRows(kKinds[3], 1);
    Choose(kKinds[3], false);
    queue.answer.clear();
    EXPECT_EQ(manager.RunPrint(&host), 1);
    EXPECT_TRUE(queue.messages.empty());
}

// The setup dialog draws its Latin letters and digits in the program's face,
// as its Korean texts are.
TEST_F(PrintWithoutQueue, SetupDialogUsesTheProgramsFont)
{
    for (int colour : {0, 11, 22}) {
        CSkinContext::Current().SetFrameColorIndex(colour);
        CQDSelectPrintDataWnd dialog(nullptr, TRUE, {}, qdprint::PrintAtlas());
        dialog.show();
        QCoreApplication::processEvents();
        const QString family = QFontInfo(dialog.font()).family();
        EXPECT_TRUE(family.contains(QStringLiteral("Nanum"), Qt::CaseInsensitive)) << qPrintable(family);
        for (int id : {1011, 2011, 2013})
            EXPECT_EQ(QFontInfo(dialog.Control(id)->font()).family(), family) << id;
        // The date pickers show their whole date in that font.
        for (int id : {1011, 1012})
            EXPECT_GE(dialog.Control(id)->width(), dialog.Control(id)->sizeHint().width()) << id;
        testsupport::SaveShot(&dialog, QStringLiteral("print-setup-dialog-%1").arg(colour));
    }
    CSkinContext::Current().ClearFrameColorIndex();
}

} // namespace
