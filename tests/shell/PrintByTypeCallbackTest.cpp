// The by-type data callback hands out the document's shared result list;
// each answer holds that query's records only, so a second month print does
// not list every appointment twice.
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

#include "data/DataType.h"
#include "data/Mask.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "shell/PrintInterface.h"
#include "shell/ShellTestSupport.h"
#include "support/FakeClockScope.h"

namespace {

TEST(PrintByTypeCallback, EachAnswerHoldsOnlyItsOwnQuery)
{
    // The clock is fixed so that dates the document stamps do not depend on when the test runs.
    testsupport::CFakeClockScope clock{COleDateTime(2025, 3, 7, 9, 0, 0)};
    shelltest::CUserFolders folders;
    folders.Apply();
    const QString folder = folders.DataFolder();
    QDir().mkpath(folder);
    const QString data = shelltest::CopyTemplate("KVEData.vdb", folder);
    ASSERT_FALSE(shelltest::CopyTemplate("KVEFile.vdb", folder).isEmpty());
    auto doc = std::make_unique<CTrellaneDoc>(data, folder + "KVEFile.vdb");

    CSchedule s;
    s.Content = QStringLiteral("회의");
    s.StartTime = COleDateTime(2025, 3, 10, 9, 0, 0);
    s.EndTime = COleDateTime(2025, 3, 10, 10, 0, 0);
    // The repeat window starts and ends on the meeting's own start, so the series yields the
    // single 10 March occurrence.
    s.RepeatStartDate = s.StartTime;
    s.RepeatEndDate = s.StartTime;
    ASSERT_EQ(doc->NewData(&s), 0);
    CMask m;
    m.RecordType = 2;
    // The mask points at the schedule by the key it has once NewData has stored it, and spans that
    // one occurrence.
    m.RepeatFK = s.GetGUIDKey();
    m.StartDay = s.StartTime;
    m.EndDay = s.EndTime;
    ASSERT_EQ(doc->NewData(&m), 0);

    // The print range runs from 23 February to 5 April, around 10 March.
    const COleDateTime from(2025, 2, 23, 0, 0, 0), to(2025, 4, 5, 23, 59, 59);
    // Both callback answers come from one shared list, so the second run shows whether the first
    // run's records are still in it.
    for (int run = 0; run < 2; ++run) {
        void* list = nullptr;
        ASSERT_EQ(PrintDataByTypeCallback(DT_SCHEDULE, &list, from, to), 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(static_cast<CRecordPtrList*>(list)->GetCount(), 1) << run;
        void* masks = nullptr;
        ASSERT_EQ(PrintDataByTypeCallback(DT_MASK, &masks, from, to), 0);
        ASSERT_NE(masks, nullptr);
        const auto* maskList = static_cast<CRecordPtrList*>(masks);
        EXPECT_EQ(maskList->GetCount(), 1) << run;
        // The mask answer follows the schedule answer in the same list, so any schedule left over
        // would show here as a wrong type.
        for (CBaseData* record : *maskList)
            EXPECT_EQ(record->GetDataType(), int(DT_MASK));
    }
}

} // namespace
