// regserver [-u] <absolute path>: registers (or with -u unregisters) a
// control library in the user's registry store. Prints the result code as
// 0x%08X; exits 0 on success, else 1.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/ComponentLoader.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int reg = 1;
    if (!args.isEmpty() && args.first() == QStringLiteral("-u")) {
        reg = 0;
        args.removeFirst();
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: regserver [-u] <absolute path>\n");
        return 1;
    }
    HRESULT code = S_OK;
    QString text;
    const int ok = RegisterServer(args.first(), reg, QString(), &code, &text);
    std::printf("0x%08X\n", unsigned(code));
    if (!ok && !text.isEmpty())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return ok ? 0 : 1;
}
