// The repetition rules written for the provider, expanded by libical from
// the written start, against the planner's own expansion of the same
// schedule over two years.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <libical/ical.h>

#include "data/GoogleSchedule.h"
#include "data/MaskSource.h"
#include "data/RepeatExpand.h"
#include "data/RepeatView.h"
#include "exchange/GoogleEventMapping.h"

namespace {

COleDateTime GoogleRecurrenceOracleAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return COleDateTime(y, mo, d, h, mi, 0);
}

class CCollectingView : public CRepeatView
{
public:
    COleDateTime start;
    COleDateTime end;
    QStringList days;
    int GetViewKind() const override { return REPEATVIEW_SCHEDULEPANE; }
    BOOL IsRecordInRange(const CBaseData* record) const override { return IsSeriesInVisibleRange(record, start, end); }
    COleDateTime GetVisibleStart() const override { return start; }
    COleDateTime GetVisibleEnd() const override { return end; }
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override
    {
        first = start;
        last = end;
    }
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime&, const COleDateTime&, const COleDateTime&,
                       CBaseData*) override
    {
        days << occStart.Format("%Y-%m-%d %H:%M");
    }
};

// libical's expansion of the written rule from the written start.
QStringList Oracle(const CGoogleSchedule& s, const COleDateTime& until)
{
    const QJsonObject body = QJsonDocument::fromJson(ToEventJson(s)).object();
    const QString rule = body.value(QStringLiteral("recurrence")).toArray().at(0).toString().mid(6);
    const QJsonObject start = body.value(QStringLiteral("start")).toObject();
    const QString when = start.contains(QStringLiteral("date")) ? start.value(QStringLiteral("date")).toString()
                                                                : start.value(QStringLiteral("dateTime")).toString();
    icaltimetype dtstart = icaltime_null_time();
    dtstart.year = when.mid(0, 4).toInt();
    dtstart.month = when.mid(5, 2).toInt();
    dtstart.day = when.mid(8, 2).toInt();
    dtstart.is_date = start.contains(QStringLiteral("date")) ? 1 : 0;
    if (!dtstart.is_date) {
        dtstart.hour = when.mid(11, 2).toInt();
        dtstart.minute = when.mid(14, 2).toInt();
    }
    // UNTIL in UTC against a start at +09:00: compare in the same clock.
    QString localRule = rule;
    const qsizetype u = localRule.indexOf(QStringLiteral("UNTIL="));
    if (u >= 0 && localRule.mid(u + 6).contains(u'Z')) {
        const QString date = localRule.mid(u + 6, 8);
        localRule = localRule.left(u) + QStringLiteral("UNTIL=") + date + QStringLiteral("T235959");
    }
    icalrecurrencetype recur = icalrecurrencetype_from_string(localRule.toLatin1().constData());
    icalrecur_iterator* it = icalrecur_iterator_new(recur, dtstart);
    QStringList days;
    for (int n = 0; it && n < 2000; ++n) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        const COleDateTime d(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, 0);
        if (d > until)
            break;
        days << d.Format("%Y-%m-%d %H:%M");
    }
    if (it)
        icalrecur_iterator_free(it);
    return days;
}

TEST(GoogleRecurrenceOracle, WrittenRulesExpandAsThePlannerDoes)
{
    struct Case {
        const char* name;
        int kind, interval, mask, order, allDay, count;
        COleDateTime start, until;
    };
    const COleDateTime open(0.0);
    const Case cases[] = {
        {"daily", 1, 1, 0, 0, 0, 0, GoogleRecurrenceOracleAt(2025, 1, 30, 9), open},
        {"every 3 days until", 2, 3, 0, 0, 0, 0, GoogleRecurrenceOracleAt(2025, 2, 27, 9), GoogleRecurrenceOracleAt(2025, 6, 30)},
        {"weekly MO WE FR", 3, 1, 32 + 8 + 2, 0, 0, 0, GoogleRecurrenceOracleAt(2025, 5, 5, 10), open},
        {"every 2 weeks SU TH", 3, 2, 64 + 4, 0, 0, 0, GoogleRecurrenceOracleAt(2025, 5, 4, 10), open},
        {"weekly count", 3, 1, 32, 0, 0, 10, GoogleRecurrenceOracleAt(2025, 5, 5, 10), open},
        {"monthly 31st", 4, 1, 0, 0, 0, 0, GoogleRecurrenceOracleAt(2025, 1, 31, 8), open},
        {"every 2 months", 4, 2, 0, 0, 0, 0, GoogleRecurrenceOracleAt(2025, 3, 15, 8), GoogleRecurrenceOracleAt(2026, 12, 31)},
        {"2nd tuesday", 5, 1, 0, 2, 0, 0, GoogleRecurrenceOracleAt(2025, 5, 13, 14), open},
        {"last friday", 5, 1, 0, 5, 0, 0, GoogleRecurrenceOracleAt(2025, 5, 30, 14), open},
        {"yearly 29 feb", 6, 1, 0, 0, 1, 0, GoogleRecurrenceOracleAt(2024, 2, 29), open},
        {"yearly 3rd monday", 7, 1, 0, 3, 0, 0, GoogleRecurrenceOracleAt(2025, 9, 15, 11), open},
        {"all-day daily count", 1, 2, 0, 0, 1, 6, GoogleRecurrenceOracleAt(2025, 5, 1), open},
    };
    for (const Case& c : cases) {
        CGoogleSchedule s;
        s.SetGUIDKey(QStringLiteral("oracle"));
        s.Repeat = WORD(c.kind);
        s.RepeatTime = WORD(c.interval);
        s.RepeatDayOfWeek = WORD(c.mask);
        s.RepeatWeekOrder = WORD(c.order);
        s.Allday = c.allDay;
        s.StartTime = c.start;
        s.EndTime = c.start + COleDateTimeSpan(0, 1, 0, 0);
        s.RepeatStartDate = c.start;
        s.reminders.Clear();
        if (c.count) {
            s.RepeatEndCount = c.count;
            s.IsSetRepeatEndDate = 1;
            s.RepeatEndDate = CountedSeriesEnd(s, c.count);
        } else if (c.until.m_dt != 0.0) {
            s.IsSetRepeatEndDate = 1;
            s.RepeatEndDate = c.until;
        }
        CCollectingView view;
        view.start = c.start;
        view.end = COleDateTime(c.start.GetYear() + 2, c.start.GetMonth(), 1, 0, 0, 0);
        ExpandRepeat(view.start, view.end, &s, &view, CNoMaskSource());
        EXPECT_EQ(view.days, Oracle(s, view.end)) << c.name;
        EXPECT_FALSE(view.days.isEmpty()) << c.name;
    }
}

} // namespace
