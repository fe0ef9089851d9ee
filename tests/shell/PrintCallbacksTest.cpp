// The rows the print library gets through the planner's callbacks, run
// through the stand-in library on a real document: order, cell texts, the
// group list, the range of repeating records and the failure answers.
#include <QLibrary>

#include <memory>

#include "common/DateUtil.h"
#include "data/DataType.h"
#include "data/Mask.h"
#include "data/Plog.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/StringTable.h"
#include "shell/PrintInterface.h"
#include "shell/ShellTestSupport.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"

using shelltest::CopyTemplate;

namespace {

using FakeRowsFunc = int (*)(int, long, long, int*, QStringList*, BOOL, QString*);

COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0)
{
    return COleDateTime(y, mo, d, h, mi, 0);
}

long Day(int y, int mo, int d)
{
    return DayNumber(At(y, mo, d));
}

class PrintCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folders.Apply();
        const QString folder = m_folders.DataFolder();
        QDir().mkpath(folder);
        const QString data = CopyTemplate("KVEData.vdb", folder);
        ASSERT_FALSE(data.isEmpty());
        ASSERT_FALSE(CopyTemplate("KVEFile.vdb", folder).isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(data, folder + "KVEFile.vdb");
        ASSERT_EQ(theDoc, m_doc.get());

        m_binding = std::make_unique<IPrintInterface>(QStringLiteral(FAKE_QDPRINT_DIR));
        ASSERT_TRUE(m_binding->Bind());
        m_fake.setFileName(QStringLiteral(FAKE_QDPRINT_DIR) + "/libQDPrint.so");
        ASSERT_TRUE(m_fake.load());
        m_rows = reinterpret_cast<FakeRowsFunc>(m_fake.resolve("FakeRows"));
        ASSERT_TRUE(m_rows);
    }

    void TearDown() override
    {
        m_binding.reset();
        m_doc.reset();
    }

    // The record helpers fail fatally when a record cannot be made (a data
    // file that refuses writes); a case asks HasFatalFailure() once its
    // records are made, and ends there instead of reading rows that were never made.
    QString AddSchedule(const QString& content, const COleDateTime& start, const COleDateTime& end, int repeat = 0,
                        const COleDateTime& repeatEnd = COleDateTime(0.0), int endSet = 0, int every = 1)
    {
        CSchedule s;
        s.Content = content;
        s.StartTime = start;
        s.EndTime = end;
        s.Repeat = repeat;
        s.RepeatTime = every;
        s.RepeatStartDate = start;
        s.RepeatEndDate = endSet ? repeatEnd : start;
        s.IsSetRepeatEndDate = endSet;
        [&] { ASSERT_EQ(m_doc->NewData(&s), 0) << content.toStdString(); }();
        return s.GetGUIDKey();
    }

    void AddMask(const QString& series, const COleDateTime& start, const COleDateTime& end)
    {
        CMask m;
        m.RecordType = MASK_SCHEDULE;
        m.RepeatFK = series;
        m.StartDay = start;
        m.EndDay = end;
        ASSERT_EQ(m_doc->NewData(&m), 0);
    }

    void AddPlog(const QString& group, const QString& content, const COleDateTime& created)
    {
        CPlog p;
        p.Group.Content = group;
        p.Content = content;
        p.SetCreateTime(created);
        ASSERT_EQ(m_doc->NewData(&p), 0);
    }

    // The rows of one report, through the library's registered callback.
    struct Report {
        int result = 0;
        int columns = -1;
        QStringList cells;
        // Column c of every row.
        QStringList Column(int c) const
        {
            QStringList out;
            for (int i = c; columns > 0 && i < cells.size(); i += columns)
                out << cells[i];
            return out;
        }
    };
    Report Rows(int type, long startDay, long endDay, BOOL all, const QString& group = QString())
    {
        Report r;
        QString g = group;
        r.result = m_rows(type, startDay, endDay, &r.columns, &r.cells, all, &g);
        return r;
    }

    shelltest::CUserFolders m_folders;
    testsupport::CFakeClockScope m_clock{At(2025, 3, 7, 9)};
    std::unique_ptr<CTrellaneDoc> m_doc;
    std::unique_ptr<IPrintInterface> m_binding;
    QLibrary m_fake;
    FakeRowsFunc m_rows = nullptr;
};

TEST_F(PrintCallbacksTest, SchedulesAreOrderedByDateAndTimeOrByTimeForOneDay)
{
    AddSchedule("late", At(2025, 3, 10, 14), At(2025, 3, 10, 15));
    AddSchedule("overnight", At(2025, 3, 9, 16), At(2025, 3, 10, 18));
    AddSchedule("z-nine", At(2025, 3, 10, 9), At(2025, 3, 10, 10));
    AddSchedule("c-nine", At(2025, 3, 10, 9), At(2025, 3, 10, 11));
    AddSchedule("other day", At(2025, 3, 12, 8), At(2025, 3, 12, 9));
    ASSERT_FALSE(HasFatalFailure());

    const Report all = Rows(DT_SCHEDULE, Day(2025, 3, 10), Day(2025, 3, 10), TRUE);
    EXPECT_EQ(all.result, 1);
    EXPECT_EQ(all.columns, 4);
    EXPECT_EQ(all.Column(3), QStringList({"overnight", "c-nine", "z-nine", "late", "other day"}));
    EXPECT_EQ(all.Column(0).first(), FormatShortDateTime(At(2025, 3, 9, 16)));
    EXPECT_EQ(all.Column(1).first(), FormatShortDateTime(At(2025, 3, 10, 18)));

    // One day: the time of day alone, then the text; the record from the
    // day before still counts by its 16:00.
    const Report day = Rows(DT_SCHEDULE, Day(2025, 3, 10), Day(2025, 3, 10), FALSE);
    EXPECT_EQ(day.result, 1);
    EXPECT_EQ(day.Column(3), QStringList({"c-nine", "z-nine", "late", "overnight"}));

    // Several days order by date again.
    const Report days = Rows(DT_SCHEDULE, Day(2025, 3, 9), Day(2025, 3, 12), FALSE);
    EXPECT_EQ(days.Column(3), QStringList({"overnight", "c-nine", "z-nine", "late", "other day"}));
}

TEST_F(PrintCallbacksTest, SecondColumnOfARepeatingScheduleShowsItsEndOrADash)
{
    AddSchedule("open", At(2025, 3, 3, 8), At(2025, 3, 3, 9), RepeatDaily);
    AddSchedule("ending", At(2025, 3, 3, 10), At(2025, 3, 3, 11), RepeatDaily, At(2025, 3, 20), 1);
    ASSERT_FALSE(HasFatalFailure());
    const Report r = Rows(DT_SCHEDULE, 0, 0, TRUE);
    ASSERT_EQ(r.Column(3), QStringList({"open", "ending"}));
    EXPECT_EQ(r.Column(1), QStringList({"-", FormatShortDateTime(At(2025, 3, 20))}));
    EXPECT_EQ(r.cells.size(), 8);
}

TEST_F(PrintCallbacksTest, RepeatingScheduleIsInWhenAnUnmaskedOccurrenceFallsInTheRange)
{
    // A daily series of 1-10 March on a report of the whole month.
    AddSchedule("early march", At(2025, 3, 1, 9), At(2025, 3, 1, 10), RepeatDaily, At(2025, 3, 10), 1);
    // Its first occurrence in the range masked: the next one counts.
    const QString firstMasked =
        AddSchedule("first masked", At(2025, 3, 5, 7), At(2025, 3, 5, 8), RepeatDaily, At(2025, 3, 6), 1);
    AddMask(firstMasked, At(2025, 3, 5, 7), At(2025, 3, 5, 8));
    // Every occurrence masked: out.
    const QString allMasked =
        AddSchedule("all masked", At(2025, 3, 5, 6), At(2025, 3, 5, 7), RepeatDaily, At(2025, 3, 6), 1);
    AddMask(allMasked, At(2025, 3, 5, 6), At(2025, 3, 5, 7));
    AddMask(allMasked, At(2025, 3, 6, 6), At(2025, 3, 6, 7));
    // Ended before the range, and begun after it.
    AddSchedule("february", At(2025, 2, 1, 9), At(2025, 2, 1, 10), RepeatDaily, At(2025, 2, 28), 1);
    AddSchedule("april", At(2025, 4, 1, 9), At(2025, 4, 1, 10), RepeatDaily);
    // Every seven days from before the range, open: in.
    AddSchedule("mondays", At(2025, 1, 6, 12), At(2025, 1, 6, 13), RepeatEveryNDays, COleDateTime(0.0), 0, 7);
    ASSERT_FALSE(HasFatalFailure());

    const Report march = Rows(DT_SCHEDULE, Day(2025, 3, 1), Day(2025, 3, 31), FALSE);
    EXPECT_EQ(march.result, 1);
    QStringList names = march.Column(3);
    names.sort();
    EXPECT_EQ(names, QStringList({"early march", "first masked", "mondays"}));

    // A range that starts after the series ended leaves it out; one inside it
    // keeps it.
    EXPECT_FALSE(Rows(DT_SCHEDULE, Day(2025, 3, 11), Day(2025, 3, 31), FALSE).Column(3).contains("early march"));
    EXPECT_TRUE(Rows(DT_SCHEDULE, Day(2025, 3, 10), Day(2025, 3, 10), FALSE).Column(3).contains("early march"));
}

TEST_F(PrintCallbacksTest, DailyRecordsAndTheirGroups)
{
    AddPlog("여행", "바다", At(2025, 3, 2, 10));
    AddPlog("일", "회의", At(2025, 3, 2, 9));
    AddPlog("가족", "저녁", At(2025, 3, 1, 20));
    AddPlog("여행", "산", At(2025, 3, 2, 8));

    ASSERT_FALSE(HasFatalFailure());
    // Every group ("전체"): by day, then group name, then text.
    const Report r = Rows(DT_PLOG, Day(2025, 3, 1), Day(2025, 3, 31), FALSE, QStringLiteral("전체"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.columns, 2);
    EXPECT_EQ(r.Column(1), QStringList({"[가족] 저녁", "[여행] 바다", "[여행] 산", "[일] 회의"}));
    EXPECT_EQ(r.Column(0), QStringList({"2025-03-01", "2025-03-02", "2025-03-02", "2025-03-02"}));

    // One group.
    const Report trip = Rows(DT_PLOG, 0, 0, TRUE, QStringLiteral("여행"));
    EXPECT_EQ(trip.Column(1), QStringList({"[여행] 바다", "[여행] 산"}));

    // The group list: sorted names, and as many columns as groups.
    const Report groups = Rows(DT_PLOGGROUP, 0, 0, TRUE);
    EXPECT_EQ(groups.result, -1);
    EXPECT_EQ(groups.columns, groups.cells.size());
    QStringList sorted = groups.cells;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    EXPECT_EQ(groups.cells, sorted);
    for (const char* name : {"가족", "여행", "일"})
        EXPECT_TRUE(groups.cells.contains(QString::fromUtf8(name))) << name;
}

TEST_F(PrintCallbacksTest, AFailedQueryOrNoDocumentGivesMinusOneAndNoRows)
{
    AddSchedule("kept", At(2025, 3, 10, 14), At(2025, 3, 10, 15));
    ASSERT_FALSE(HasFatalFailure());
    // The tables gone from under the document: every read fails.
    for (const char* table : {"Schedule", "Primarytask", "Plog", "Mission", "PlogGroup"})
        ASSERT_TRUE(m_doc->GetGeneralDatabase().QueryExecute(QStringLiteral("Alter Table %1 Rename To %1Away")
                                                                 .arg(QLatin1String(table))));
    for (int type : {int(DT_SCHEDULE), int(DT_PRIMARYTASK), int(DT_PLOG), int(DT_MISSION), int(DT_PLOGGROUP)}) {
        testsupport::Prompt().QueueAnswer(IDOK, IDS_10244);
        const Report r = Rows(type, Day(2025, 3, 1), Day(2025, 3, 31), FALSE);
        EXPECT_EQ(r.result, -1) << type;
        EXPECT_TRUE(r.cells.isEmpty()) << type;
    }
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10244);
    void* list = nullptr;
    EXPECT_EQ(PrintDataByTypeCallback(DT_SCHEDULE, &list, At(2025, 3, 1), At(2025, 3, 31)), -1);
    EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);

    m_doc.reset();
    const Report none = Rows(DT_SCHEDULE, 0, 0, TRUE);
    EXPECT_EQ(none.result, -1);
    EXPECT_TRUE(none.cells.isEmpty());
}

} // namespace
