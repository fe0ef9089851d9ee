#include "platform/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
QLocale& InstalledLocale()
{
    static QLocale locale = QLocale::system();
    return locale;
}
} // namespace

QLocale QtTranslationsLocale()
{
    return InstalledLocale();
}

void UseLocaleForQtWidgets(const QLocale& locale)
{
    // A pop-up window does not take the locale of the widget it drops down
    // from, only the default one; machine-read text never goes through it
    // (Qt formats those in the C locale).
    QLocale::setDefault(locale);
}

bool InstallQtTranslations(const QLocale& locale)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString name = QLocale::languageToCode(locale.language());
    if (app->findChild<QTranslator*>(QStringLiteral("qtbase_") + name)) {
        InstalledLocale() = locale;
        return true;
    }
    auto* translator = new QTranslator(app);
    // qtbase holds the widget texts; the "qt" meta catalogue would pull in
    // modules the program does not use.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    translator->setObjectName(QStringLiteral("qtbase_") + name);
    QCoreApplication::installTranslator(translator);
    InstalledLocale() = locale;
    return true;
}
