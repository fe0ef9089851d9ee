// Reads repetition rules, one a line, and prints for each the first
// occurrence the recurrence panes would store as RepeatStartDate, or
// "refused" when the save would refuse the rule.
//
// Line: kind interval day order weekday month start(YYYY-MM-DDTHH:MM:SS)
//       reference(YYYY-MM-DD) end(YYYY-MM-DD or -)
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include "common/DateUtil.h"
#include "dialogs/RepeatFirstOccurrence.h"

namespace {

COleDateTime Parse(const QString& text)
{
    const QDateTime dt = QDateTime::fromString(text, text.size() > 10 ? "yyyy-MM-ddTHH:mm:ss" : "yyyy-MM-dd");
    return COleDateTime(dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                        dt.time().minute(), dt.time().second());
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList f = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        if (f.size() != 9) {
            std::printf("bad line\n");
            continue;
        }
        RepeatRuleInput rule;
        rule.kind = f[0].toInt();
        rule.interval = f[1].toInt();
        rule.day = f[2].toInt();
        rule.order = f[3].toInt();
        rule.weekday = f[4].toInt();
        rule.month = f[5].toInt();
        rule.start = Parse(f[6]);
        rule.reference = Parse(f[7]);
        rule.repeatEnd = f[8] == QLatin1String("-") ? COleDateTime(9999, 12, 31, 23, 59, 59)
                                                    : GetEndOfDay(Parse(f[8]));
        const RepeatFirstResult r = FindFirstRepeatOccurrence(rule);
        // A first occurrence at or after the repeat end is refused by the
        // save (10068) as well.
        if (r.status != RepeatFirstResult::Found || r.first >= rule.repeatEnd)
            std::printf("refused\n");
        else
            std::printf("%s\n", r.first.Format("%Y-%m-%d %H:%M:%S").toUtf8().constData());
    }
    return 0;
}
