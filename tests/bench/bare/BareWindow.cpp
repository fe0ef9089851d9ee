// The start-up benchmark's yardstick: what Qt itself costs to bring a plain
// main window to the screen. A menu bar, a toolbar and a table view of 100
// rows, built with the planner's own compiler and linker flags, and nothing
// else: no data, no settings, no files.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    for (const char* title : {"파일", "편집", "보기", "도움말"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(title));
        for (int i = 1; i <= 5; ++i)
            menu->addAction(QString::fromUtf8(title) + QString::number(i));
    }
    QToolBar* tools = window.addToolBar(QStringLiteral("tools"));
    for (const char* name : {"새로 만들기", "열기", "저장", "인쇄", "찾기"})
        tools->addAction(QString::fromUtf8(name));
    QStandardItemModel model(100, 5);
    for (int row = 0; row < 100; ++row) {
        for (int column = 0; column < 5; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("%1-%2 일정").arg(row + 1).arg(column + 1)));
    }
    QTableView table;
    table.setModel(&model);
    window.setCentralWidget(&table);
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
