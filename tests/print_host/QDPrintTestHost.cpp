// A small host of the print library: loads the built libQDPrint.so by the
// absolute path given, as the planner does, and reports what the exports
// answer.
//   qdprint_test_host <library> cancel   the setup dialogs are cancelled;
//                                        prints the five results
//   qdprint_test_host <library> preview  opens and closes a preview, then
//                                        unloads the library
#include <QAbstractButton>
#include <QApplication>
#include <QLibrary>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "platform/PrintExports.h"

namespace {

int Rows(int type, long, long, int* columns, QStringList* cells, BOOL, QString*)
{
    if (type == 5110)
        return -1;
    *columns = 2;
    *cells << QStringLiteral("2025-03-07") << QStringLiteral("사명");
    return 1;
}

// Answers the next modal dialog: presses the button with that id.
void AnswerDialog(int buttonId)
{
    QTimer::singleShot(50, [buttonId] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            AnswerDialog(buttonId);
            return;
        }
        if (auto* b = modal->findChild<QAbstractButton*>(QString::number(buttonId)))
            b->click();
        else
            modal->close();
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QLibrary library(QString::fromLocal8Bit(argv[1]));
    if (!library.load()) {
        std::fprintf(stderr, "load: %s\n", qPrintable(library.errorString()));
        return 3;
    }
    auto print = reinterpret_cast<QDPrintPrintFunc>(library.resolve("Print"));
    auto preview = reinterpret_cast<QDPrintPreviewFunc>(library.resolve("Preview"));
    auto insert = reinterpret_cast<QDPrintInsertDataFunc>(library.resolve("InsertData"));
    auto reg = reinterpret_cast<QDPrintRegisterCallbackFunc>(library.resolve("RegisterCallback"));
    auto regByType = reinterpret_cast<QDPrintRegisterCallbackByTypeFunc>(library.resolve("RegisterCallbackByType"));
    if (!print || !preview || !insert || !reg || !regByType)
        return 4;
    QMainWindow window;
    window.show();
    const QString mode = QString::fromLatin1(argv[2]);
    if (mode == QLatin1String("cancel")) {
        const int r1 = reg(Rows);
        const int r2 = regByType(nullptr);
        AnswerDialog(2);
        const int p = print(&window);
        AnswerDialog(2);
        const int v = preview(&window);
        const int i = insert();
        std::printf("%d %d %d %d %d\n", p, v, i, r1, r2);
    } else if (mode == QLatin1String("preview")) {
        reg(Rows);
        AnswerDialog(1015);
        preview(&window);
        QWidget* frame = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("CQDPrintPreviewFrame") && w->isVisible())
                frame = w;
        std::printf("preview %s host %s\n", frame ? "shown" : "missing", window.isVisible() ? "visible" : "hidden");
        if (frame)
            frame->close();
        QApplication::processEvents();
        std::printf("after host %s %s\n", window.isVisible() ? "visible" : "hidden",
                    window.isEnabled() ? "enabled" : "disabled");
    }
    std::fflush(stdout);
    if (!library.unload())
        return 5;
    return 0;
}
