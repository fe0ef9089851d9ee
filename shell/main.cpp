#include <QApplication>
#include <QMainWindow>

#include "platform/StringTable.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(StringTableText(IDS_10002));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
