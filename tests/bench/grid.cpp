// The task grid against a plain QTableView over a QStandardItemModel with the
// same 5,000 texts, both 800 x 600 and rendered offscreen: fill and first
// paint, paging from top to bottom, and selecting 100 cells spread over the
// list. Prints the times and the grid/table ratios (the goal is at most 1
// for the fill and first paint, at most 2 for the others).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <cstdio>
#include <functional>

#include "data/PrimaryTask.h"
#include "platform/gui/SkinAtlas.h"
#include "ui/GXSmartListCtrl.h"

namespace {

constexpr int kRows = 5000;
constexpr int kSelections = 100;

QStringList MakeTexts()
{
    const QString korean = QStringLiteral("주간회의자료준비팀일정조율보고서작성금요일까지제출하기고객미팅정리 ");
    const QString latin = QStringLiteral("send the quarterly report to finance and review the draft ");
    QRandomGenerator random(20251015);
    QStringList texts;
    for (int i = 0; i < kRows; ++i) {
        // About a fifth long enough to wrap to 2-4 lines in the text column.
        const bool longOne = i % 5 == 0;
        const int length = longOne ? 100 + random.bounded(200) : 10 + random.bounded(40);
        const QString& source = random.bounded(2) ? korean : latin;
        QString text;
        for (int k = 0; text.size() < length; ++k)
            text += source.at((i + k) % source.size());
        texts.append(text);
    }
    return texts;
}

double Ms(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The line of one case; true when the grid is within target times the
// table.
bool Report(const char* what, double grid, double table, double target)
{
    std::printf("%-32s grid %9.1f ms   table %9.1f ms   ratio %5.2f (target <= %.1f)\n", what, grid, table,
                grid / table, target);
    return grid <= target * table;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList texts = MakeTexts();
    // The program loads its skin once at start-up; that is not the grid's time.
    GetImageBitmap(FALSE);
    // Nor is loading the fonts the texts need, which would fall on whichever
    // side draws text first.
    {
        QPixmap warm(200, 50);
        QPainter painter(&warm);
        painter.drawText(QRect(0, 0, 200, 50), Qt::TextWordWrap, texts.at(0) + texts.at(1));
    }

    // --- the grid
    QWidget gridOwner;
    gridOwner.resize(800, 600);
    auto* grid = new CGXSmartListCtrl;
    grid->SetMode(1);
    const double gridFill = Ms([&] {
        grid->Create(CGXSmartListCtrl::WS_VISIBLE_STYLE, QRect(0, 0, 800, 600), &gridOwner, 1);
        for (int i = 0; i < kRows; ++i) {
            auto* task = new CPrimaryTask;
            task->Content = texts.at(i);
            task->Status = WORD(i % 7);
            task->Priority = WORD(i % 10);
            grid->AddItem(task, -1, -1);
        }
        grid->ScrollToPosition(0);
        gridOwner.grab();
    });
    const double gridScroll = Ms([&] {
        const int page = grid->GetBodyHeight() - 2 * grid->GetRowHeight();
        const int end = grid->GetRowsHeight();
        for (int pos = 0; pos < end; pos += page) {
            grid->ScrollToPosition(pos);
            gridOwner.grab();
        }
    });
    grid->ScrollToPosition(0);
    const double gridSelect = Ms([&] {
        int previous = -1;
        for (int i = 0; i < kSelections; ++i) {
            const int row = i * (kRows / kSelections) + 7;
            if (previous >= 0)
                grid->SelectCellAt(previous, -1, false);
            grid->SelectCellAt(row, -1, true);
            previous = row;
            gridOwner.grab();
        }
    });

    // --- the table
    QWidget tableOwner;
    tableOwner.resize(800, 600);
    auto* view = new QTableView(&tableOwner);
    QStandardItemModel model(0, 3);
    const double tableFill = Ms([&] {
        view->setGeometry(0, 0, 800, 600);
        view->setWordWrap(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->verticalHeader()->hide();
        for (int i = 0; i < kRows; ++i) {
            QList<QStandardItem*> row;
            row << new QStandardItem(QString::number(i % 7)) << new QStandardItem(QString::number(i % 10))
                << new QStandardItem(texts.at(i));
            model.appendRow(row);
        }
        view->setModel(&model);
        view->setColumnWidth(0, 25);
        view->setColumnWidth(1, 35);
        view->horizontalHeader()->setStretchLastSection(true);
        view->resizeRowsToContents();
        tableOwner.grab();
    });
    const double tableScroll = Ms([&] {
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(0);
        while (true) {
            tableOwner.grab();
            if (bar->value() >= bar->maximum())
                break;
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        }
    });
    view->scrollToTop();
    const double tableSelect = Ms([&] {
        for (int i = 0; i < kSelections; ++i) {
            const int row = i * (kRows / kSelections) + 7;
            view->selectRow(row);
            view->scrollTo(model.index(row, 2));
            tableOwner.grab();
        }
    });

    // Filling is the grid's everyday work (every load of the task pane):
    // no slower than the plain table.
    bool met = Report("fill and paint once", gridFill, tableFill, 1.0);
    met &= Report("page from top to bottom", gridScroll, tableScroll, 2.0);
    met &= Report("select 100 cells", gridSelect, tableSelect, 2.0);
    std::printf("goal %s\n", met ? "met" : "not met");
    return 0;
}
