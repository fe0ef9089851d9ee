// Another X client that owns the primary selection, as a program the user
// selected text in does:
//   trellane_selection_owner <text>
// Takes the selection with the text, prints "owned" once it holds it and
// answers the selection's requests until it is ended.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (arguments.size() != 2 || !clipboard->supportsSelection())
        return 2;
    clipboard->setText(arguments.at(1), QClipboard::Selection);
    if (!clipboard->ownsSelection())
        return 1;
    std::puts("owned");
    std::fflush(stdout);
    return app.exec();
}
