// Record summaries for tool tips: labels, times, the cut of long texts.
#include <gtest/gtest.h>

#include <QStringList>

#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/GoogleSchedule.h"
#include "data/MainTask.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/RecordSummary.h"
#include "data/Schedule.h"
#include "data/WeeklyVellicor.h"

namespace {

// GetRecordSummaryText fills a string passed by reference, so the helper starts from an empty one
// and returns it.
QString Summary(CBaseData* record)
{
    QString text;
    GetRecordSummaryText(record, text);
    return text;
}

// The expected labels are UTF-8 literals, read here into QString.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(RecordSummary, TaskCutsItsContentAndKeepsTheOtherLines)
{
    CPrimaryTask task;
    // 600 characters is over the 500-unit limit, so the content line keeps 500 and ends in "...".
    task.Content = QString(600, u'가');
    task.Status = 1;
    task.Priority = 0;
    task.Repeat = 3;
    task.RepeatTime = 1;
    task.RepeatDayOfWeek = 32 | 8; // Monday, Wednesday
    task.RepeatStartDate = COleDateTime(2025, 3, 3, 0, 0, 0);
    const QStringList lines = Summary(&task).split(u'\n');
    // With a repetition set, the summary has four lines: content, state, priority and repetition.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], U("내      용: ") + QString(500, u'가') + QStringLiteral("..."));
    EXPECT_EQ(lines[1], U("진행상태: 진행중"));
    EXPECT_EQ(lines[2], U("우선순위: A0"));
    EXPECT_EQ(lines[3], U("반      복: 매 1주 월, 수요일 마다"));

    // 500 units exactly stay whole; user text is shown as typed.
    task.Content = QString(499, u'x') + u'%';
    task.Repeat = 0;
    EXPECT_EQ(Summary(&task).split(u'\n')[0], U("내      용: ") + task.Content);
    task.Content = QStringLiteral("%1 and %2");
    EXPECT_EQ(Summary(&task).split(u'\n')[0], U("내      용: %1 and %2"));
}

TEST(RecordSummary, AppointmentTimes)
{
    struct Case {
        COleDateTime start, end;
        const char* time;
    };
    // The first case, 00:00 to 23:59 on one day, reads as all-day even with Allday 0. The third,
    // with its end before its start, is still printed as given in 12-hour form.
    const Case cases[] = {
        {COleDateTime(2025, 3, 7, 0, 0, 0), COleDateTime(2025, 3, 7, 23, 59, 0), "종일 일정"},
        {COleDateTime(2025, 3, 7, 9, 0, 0), COleDateTime(2025, 3, 7, 10, 30, 0), "09:00AM ~ 10:30AM"},
        {COleDateTime(2025, 3, 7, 12, 5, 0), COleDateTime(2025, 3, 7, 0, 0, 0), "12:05PM ~ 12:00AM"},
    };
    for (const Case& c : cases) {
        CSchedule schedule; // Allday stays 0
        schedule.Content = QStringLiteral("%1 meeting");
        schedule.StartTime = c.start;
        schedule.EndTime = c.end;
        const QStringList lines = Summary(&schedule).split(u'\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], U("내   용: %1 meeting"));
        EXPECT_EQ(lines[1], U("시   간: ") + U(c.time));
        EXPECT_EQ(lines[2], U("반   복: -"));
    }

    // A Google appointment reads the same, with a lunar repetition.
    CGoogleSchedule google;
    google.Content = QStringLiteral("birthday");
    google.StartTime = COleDateTime(2019, 5, 12, 10, 0, 0);
    google.EndTime = COleDateTime(2019, 5, 12, 11, 0, 0);
    google.Repeat = 6;
    google.CalendarType = 1;
    google.RepeatStartDate = google.StartTime;
    // value(2) gives an empty string when a line is missing, so the comparison fails instead of
    // indexing past the list.
    EXPECT_EQ(Summary(&google).split(u'\n').value(2), U("반   복: 매년 04월 08일(음)"));
}

TEST(RecordSummary, OtherKinds)
{
    CPlog plog;
    plog.Group.Content = QStringLiteral("diary");
    plog.Content = QString(600, u'y');
    const QString plogText = Summary(&plog);
    EXPECT_EQ(plogText.size(), 503);
    EXPECT_TRUE(plogText.startsWith(U("그   룹: diary\n내   용: yyy")));
    EXPECT_TRUE(plogText.endsWith(QStringLiteral("y...")));

    CWeeklyVellicor sheet;
    sheet.Physically = QStringLiteral("run");
    sheet.Social = QStringLiteral("call");
    sheet.Mental = QStringLiteral("read");
    sheet.Spiritual = QStringLiteral("rest");
    EXPECT_EQ(Summary(&sheet), U("신체적: run\n사회적: call\n정신적: read\n영   적: rest"));

    CMainTask mainTask;
    // 501 characters, one over the limit, is the smallest content that is cut.
    mainTask.Content = QString(501, u'z');
    EXPECT_EQ(Summary(&mainTask), U("내   용: ") + QString(500, u'z') + QStringLiteral("..."));

    CGoalSet goal;
    goal.Content = QStringLiteral("goal");
    goal.Mission = QStringLiteral("mission");
    EXPECT_EQ(Summary(&goal), U("목   표: goal\n가   치: mission"));

    // A contact has no summary: the text stays as it was.
    CAddressBook contact;
    QString text = QStringLiteral("unchanged");
    GetRecordSummaryText(&contact, text);
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    // A null record also leaves the text unchanged.
    GetRecordSummaryText(nullptr, text);
    EXPECT_EQ(text, QStringLiteral("unchanged"));
}
