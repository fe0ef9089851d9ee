#pragma once
// Qt's own texts (standard file dialogs, button boxes, context menus of text
// fields) in the user's language.
class QCalendarWidget;
class QLocale;

// Installs Qt's translations for the locale's language on the application,
// from the folder Qt was built to read them from. Returns false when no
// catalogue for that language is installed; Qt's English texts stay then.
// Installing twice for one language adds nothing.
bool InstallQtTranslations(const QLocale& locale);

// Qt's own widgets that show dates (the calendar that drops down from a
// date picker, the day names in its header, the first day of its week)
// take the locale's: it becomes the program's default locale. Call it
// before the widgets are made.
void UseLocaleForQtWidgets(const QLocale& locale);

// A calendar of Qt's own (the one that drops down from a date picker) shows
// a month as the planner's calendars do: Sundays red and Saturdays blue,
// and in Korean the year before the month ("2026년 12월"). Nothing happens
// without a calendar.
void UsePlannerCalendarLook(QCalendarWidget* calendar);

// The locale whose translations were installed last, else the system's:
// the language Qt's own dialogs speak, for the dates and names they show
// beside their translated texts.
QLocale QtTranslationsLocale();
