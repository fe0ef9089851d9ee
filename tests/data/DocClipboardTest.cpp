// The record clipboard: copies with or without their keys, the occurrence
// of a copied series, and the one message to the main window when it fills.
#include <QObject>

#include "DocKit.h"
#include "RecordDump.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"

using namespace doctest;

namespace {

class CCountingWindow : public QObject, public CMessageTarget
{
public:
    // QObject is listed first among the bases, so it is fully constructed before CMessageTarget
    // receives this.
    CCountingWindow() : CMessageTarget(this) {}
    // Counts the copy-ready messages that have reached this window.
    int ready = 0;

protected:
    // Counts only the copy-ready message whose two parameters are both zero, then passes every
    // message on to the base handler.
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg == UM_COPY_DATA_READY && w == 0 && l == 0)
            ++ready;
        return CMessageTarget::OnMessage(msg, w, l);
    }
};

class DocClipboardTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        // A document that knows a main window.
        m_doc.reset();
        CDocContext context;
        context.mainWindow = &m_window;
        // Giving the context a main window is what lets the document post the copy-ready message.
        m_doc = std::make_unique<CTrellaneDoc>(CDocPaths::InFolder(m_dir.path()), context);
    }

    CCountingWindow m_window;
};

} // namespace

TEST_F(DocClipboardTest, TheWindowHearsOnceEachTimeTheClipboardFills)
{
    CSchedule a, b;
    // A null record adds nothing and sends no message; the count of 2 below also leaves no room
    // for an entry from it.
    m_doc->AddClipboardData(nullptr, 1, TestNow());
    EXPECT_EQ(m_window.ready, 0);
    m_doc->AddClipboardData(&a, 1, TestNow());
    m_doc->AddClipboardData(&b, 1, TestNow());
    // The second add goes into a list that is no longer empty, so it is not announced again.
    EXPECT_EQ(m_window.ready, 1);
    EXPECT_EQ(m_doc->GetClipboardList().GetCount(), 2);

    m_doc->ClearClipboardData();
    EXPECT_TRUE(m_doc->GetClipboardList().IsEmpty());
    // After clearing, the first add is announced again, and that holds for keepKey 0 as well.
    m_doc->AddClipboardData(&a, 0, TestNow());
    EXPECT_EQ(m_window.ready, 2);

    // Without a main window nobody is told.
    CTrellaneDoc quiet(CDocPaths::InFolder(m_dir.path()));
    quiet.AddClipboardData(&a, 1, TestNow());
    EXPECT_EQ(quiet.GetClipboardList().GetCount(), 1);
    // The quiet document still stores the copy, but the window's count stays at 2.
    EXPECT_EQ(m_window.ready, 2);
}

TEST_F(DocClipboardTest, ACopyKeepsItsKeyOrLosesOnlyIt)
{
    const COleDateTime occurrence = At(2025, 3, 14, 9, 30);
    CPrimaryTask repeating;
    repeating.SetGUIDKey(QStringLiteral("TASK-KEY"));
    repeating.Content = QStringLiteral("매주");
    repeating.Repeat = 2;
    repeating.SetCreateTime(At(2025, 1, 1));
    CSchedule single;
    single.SetGUIDKey(QStringLiteral("SCHEDULE-KEY"));
    single.Content = QStringLiteral("한 번");
    single.SetCreateTime(At(2025, 2, 2));
    CSchedule series = single;
    series.Repeat = 1;
    CMainTask mainTask;
    mainTask.SetGUIDKey(QStringLiteral("MAIN-KEY"));
    mainTask.Content = QStringLiteral("큰 일");

    // Repeat is set on the task (2) and the series (1) but left alone on the single schedule; only
    // the first two get the occurrence as CreateTime below.
    m_doc->AddClipboardData(&repeating, 1, occurrence);
    m_doc->AddClipboardData(&single, 1, occurrence);
    m_doc->AddClipboardData(&series, 1, occurrence);
    for (const CBaseData* source : {static_cast<const CBaseData*>(&repeating), static_cast<const CBaseData*>(&single),
                                    static_cast<const CBaseData*>(&mainTask)})
        m_doc->AddClipboardData(source, 0, occurrence);

    const CRecordPtrList& clip = m_doc->GetClipboardList();
    // The checks below read positions 1 to 6 for the six entries, so positions in this list count
    // from 1.
    ASSERT_EQ(clip.GetCount(), 6);
    // keepKey 1: an occurrence of a series is remembered in CreateTime.
    CPrimaryTask expectedTask = repeating;
    expectedTask.SetCreateTime(occurrence);
    // The task's copy differs from its source only in CreateTime, which becomes the occurrence,
    // 2025-03-14 09:30.
    EXPECT_EQ(Dump(clip.GetAt(1)), Dump(&expectedTask));
    // A schedule without Repeat is copied exactly, keeping its own creation time.
    EXPECT_EQ(Dump(clip.GetAt(2)), Dump(&single));
    CSchedule expectedSeries = series;
    expectedSeries.SetCreateTime(occurrence);
    EXPECT_EQ(Dump(clip.GetAt(3)), Dump(&expectedSeries));
    // keepKey 0: the key is gone, everything else as the source.
    int n = 4;
    for (const CBaseData* source : {static_cast<const CBaseData*>(&repeating), static_cast<const CBaseData*>(&single),
                                    static_cast<const CBaseData*>(&mainTask)}) {
        // The expected value is built with the same type-driven copy, so for keepKey 0 the
        // occurrence never replaces CreateTime, even for the repeating task.
        std::unique_ptr<CBaseData> expected(CTrellaneDoc::CreateDataCopy(source->GetDataType(), source));
        expected->SetGUIDKey(QString());
        EXPECT_EQ(Dump(clip.GetAt(n)), Dump(expected.get()));
        EXPECT_TRUE(clip.GetAt(n)->GetGUIDKey().isEmpty());
        ++n;
    }
}
