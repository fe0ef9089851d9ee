// GridHost [1|7]: the schedule grid control in a window, loaded by class id
// from the library beside this program; every event it fires is printed.
#include <QApplication>

#include <cstdio>

#include "GridTestHost.h"
#include "platform/OleDateTime.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int columns = argc > 1 && QByteArray(argv[1]) == "7" ? 7 : 1;
    CGridTestHost host;
    host.setWindowTitle(QStringLiteral("GridHost"));
    const QSize size = columns == 7 ? QSize(777, 700) : QSize(500, 700);
    const HRESULT hr = host.Create(size, columns);
    if (Failed(hr)) {
        std::fprintf(stderr, "creating the grid failed: 0x%08X\n", unsigned(hr));
        return 1;
    }
    const COleDateTime today = COleDateTime::GetCurrentTime();
    host.SetDate(today.GetYear(), today.GetMonth(), today.GetDay());
    host.SetScrollPosition(16);
    for (int dispid = 1; dispid <= 20; ++dispid) {
        host.reactions[dispid] = [&host](const CGridTestHost::Event&) {
            std::printf("%s\n", host.EventNames(true).last().toUtf8().constData());
            std::fflush(stdout);
        };
    }
    return app.exec();
}
