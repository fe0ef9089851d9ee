#include "platform/gui/QtTranslations.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTranslator>

#include <utility>

#include "platform/gui/WeekendColors.h"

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

void UsePlannerCalendarLook(QCalendarWidget* calendar)
{
    if (!calendar)
        return;
    for (const auto& [day, colour] : {std::pair{Qt::Sunday, kSundayTextColor}, std::pair{Qt::Saturday, kSaturdayTextColor}}) {
        QTextCharFormat format = calendar->weekdayTextFormat(day);
        format.setForeground(ColorFromRef(colour));
        calendar->setWeekdayTextFormat(day, format);
    }
    if (calendar->locale().language() != QLocale::Korean)
        return;
    // Qt's month bar reads month then year, with the year bare; its parts
    // are Qt's own children, found by their names. The year field (shown
    // over the year button while the year is edited) gives the button its
    // text, suffix included.
    auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* yearEdit = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    if (!layout || !month || !year || !yearEdit)
        return;
    yearEdit->setSuffix(QStringLiteral("년"));
    year->setText(yearEdit->text());
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, year,
                     [year, yearEdit] { year->setText(yearEdit->text()); });
    const int monthAt = layout->indexOf(month);
    const int yearAt = layout->indexOf(year);
    if (monthAt < 0 || yearAt < monthAt)
        return;
    // The month goes after the year, with the space that stood between them
    // (it makes room for the year field while it is open).
    QLayoutItem* monthItem = layout->takeAt(monthAt);
    QLayoutItem* gap = yearAt - monthAt == 2 ? layout->takeAt(monthAt) : nullptr;
    int at = layout->indexOf(year) + 1;
    if (gap)
        layout->insertItem(at++, gap);
    layout->insertItem(at, monthItem);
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
