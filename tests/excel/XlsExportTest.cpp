// The list export: sheets and their layouts, text rows, the row limit, the
// reads that ignore what others left on the document, the date range, the
// cancel paths and a save that fails.
#include "ExcelKit.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QTest>

#include "common/DateUtil.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "excel/ExcelHooks.h"
#include "excel/XlsExport.h"
#include "excel/XlsImportAddress.h"
#include "excel_workbook/SourceDoubles.h"
#include "exchange/ExportDataDlg.h"
#include "platform/Ids.h"
#include "support/LogTail.h"
#include "support/TestSupport.h"
#include "support/WhenShown.h"
#include "ui/ImageRgnButton.h"

using namespace exceltest;

namespace {

// Category bits for Export's mask. Sheets come out in bit order from the lowest up, and the backup
// dialog's category boxes 1 and 8 end up as the tasks and contacts sheets.
constexpr int kTasks = 1 << 1;
constexpr int kSchedules = 1 << 2;
constexpr int kPlogs = 1 << 3;
constexpr int kWeekly = 1 << 4;
constexpr int kMainTasks = 1 << 5;
constexpr int kGoals = 1 << 6;
constexpr int kAddresses = 1 << 8;

// Gives the day number that the export's period takes: the integer part of the OLE date, which
// counts days from 30 December 1899. A midnight date has no fraction, so Day(2025, 3, 1) is 45717.
int Day(int y, int m, int d)
{
    return int(COleDateTime(y, m, d, 0, 0, 0).m_dt);
}

// Builds a task on the heap and hands it to the caller, who keeps it in a unique_ptr or adds it to
// a fed record list. The default date, 7 March 2025, is the one used by every test that sets no
// period.
CPrimaryTask* Task(const QString& content, const COleDateTime& date = COleDateTime(2025, 3, 7, 0, 0, 0))
{
    auto* t = new CPrimaryTask;
    t->Content = content;
    t->TaskDate = date;
    return t;
}

// Builds an appointment with a start and end time; kind, calendar and repetition keep CSchedule's
// defaults.
CSchedule* Appointment(const QString& content, const COleDateTime& start, const COleDateTime& end)
{
    auto* s = new CSchedule;
    s->Content = content;
    s->StartTime = start;
    s->EndTime = end;
    return s;
}

// Adds nothing to ExcelFixture: every test writes the workbook at m_target and reads it back
// through Book.
class XlsExportTest : public ExcelFixture
{
};

// Checks the sheet order, the title row on row 0, the empty row 1 and the first record on row 2
// for three categories in one workbook.
TEST_F(XlsExportTest, SheetsInMaskOrderWithTitlesAndAnEmptyRow)
{
    std::unique_ptr<CPrimaryTask> task(Task(QStringLiteral("보고서 쓰기")));
    ASSERT_EQ(m_doc->NewData(task.get()), 0);
    std::unique_ptr<CSchedule> meeting(
        Appointment(QStringLiteral("회의"), At(2025, 3, 7, 14, 0), At(2025, 3, 7, 15, 30)));
    ASSERT_EQ(m_doc->NewData(meeting.get()), 0);
    Store(Card(QStringLiteral("홍길동")));

    // Export returns 1 here, but the tests below also get 1 after cancels and after a failed save,
    // so only the file's contents prove the write.
    EXPECT_EQ(Export(kTasks | kSchedules | kAddresses), 1);
    Book book(m_target);
    ASSERT_TRUE(book.Ok());
    // Sheet names follow the mask bits from the lowest up: tasks (bit 1), appointments (bit 2),
    // contacts (bit 8).
    EXPECT_EQ(book.Names(), (QStringList{"우선업무", "예정일정", "연락처"}));
    // Each sheet starts with its own title row; the contact titles are the 19 that the import side
    // matches.
    EXPECT_EQ(book.Row(0, 0), (QStringList{"날 짜", "내 용", "우선순위", "진행 상태", "반복", "반복 종료일"}));
    EXPECT_EQ(book.Row(1, 0),
              (QStringList{"시작 시간", "종료 시간", "내 용", "종류", "양·음력", "반복", "반복 종료일"}));
    EXPECT_EQ(book.Row(2, 0),
              (QStringList{"이름", "이메일", "휴대전화", "집전화", "그룹", "별칭", "직장명", "부서명", "직위",
                           "직장전화", "팩스", "집주소", "집우편번호", "직장주소", "직장우편번호", "생일",
                           "양·음력", "홈페이지", "메모"}));
    // Row 1 stays empty under the titles on every sheet, so the first record lands on row 2.
    for (int sheet = 0; sheet < 3; ++sheet)
        EXPECT_TRUE(book.Row(sheet, 1).isEmpty()) << sheet;
    // The content sits in column 1 for tasks, in column 2 for appointments (after start and end
    // time) and in column 0 for contacts.
    EXPECT_EQ(book.At(0, 2, 1), "보고서 쓰기");
    EXPECT_EQ(book.At(1, 2, 2), "회의");
    EXPECT_EQ(book.At(2, 2, 0), "홍길동");
    // A successful export shows no message box.
    EXPECT_TRUE(Messages().isEmpty());

    // No category at all (only possible through the API): the one default sheet.
    EXPECT_EQ(Export(0), 1);
    // Book reads the file at m_target again. With mask 0 a workbook is still written, holding only
    // the default first sheet.
    EXPECT_EQ(Book(m_target).Names(), QStringList{"Sheet1"});
}

// Each text cell is split at line breaks and into rows of at most 100 characters, and the next
// record starts below the last row the previous one used.
TEST_F(XlsExportTest, TextsSplitIntoRowsAndRecordsFollowBelow)
{
    // With 99 characters on the row there is room for only one more UTF-16 unit, so the emoji's
    // surrogate pair cannot fit and moves whole to the next row.
    const QString x99(99, u'x');
    // Feed supplies the records the export reads. The type argument is ignored here because only
    // tasks are exported.
    Feed([&](int, CRecordPtrList& out) {
        // 250 characters give rows of 100, 100 and 50.
        out.AddTail(Task(QString(250, u'가')));
        // The empty line between the two lines yields no row of its own.
        out.AddTail(Task(QStringLiteral("첫 줄\n\n둘째 줄")));
        // The carriage return comes out as the trailing space of "a ", and the line feed starts
        // the next row.
        out.AddTail(Task(QStringLiteral("a\r\nb")));
        out.AddTail(Task(x99 + QStringLiteral("😀y")));
        // An empty text still takes one row, with an empty cell.
        out.AddTail(Task(QString()));
        out.AddTail(Task(QStringLiteral("last")));
    });
    Export(kTasks);
    Book book(m_target);
    // Trace: rows 2 to 4 hold the 250 characters and rows 5 and 6 the two lines. Rows 7 and 8 hold
    // "a " and "b", rows 9 and 10 the 99 x's and "😀y", row 11 the empty text and row 12 "last".
    const QStringList expected{QString(100, u'가'), QString(100, u'가'), QString(50, u'가'), "첫 줄", "둘째 줄",
                               "a ", "b", x99, QStringLiteral("😀y"), "", "last"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(book.At(0, 2 + i, 1), expected[i]) << "row " << 2 + i;
    // Each record's one-line cells stay on its first row.
    EXPECT_NE(book.At(0, 5, 0), "");
    EXPECT_EQ(book.At(0, 6, 0), "");
    // Rows 0 to 12 are used, so the sheet holds 13 rows.
    EXPECT_EQ(book.Rows(0), 13);
}

// Checks the repetition and end-date columns of tasks and the time, kind and calendar columns of
// appointments.
TEST_F(XlsExportTest, TaskAndAppointmentColumns)
{
    // Only the task read and the appointment read happen, since the mask holds just these two. Any
    // type other than DT_PRIMARYTASK gets the appointments.
    Feed([&](int type, CRecordPtrList& out) {
        if (type == DT_PRIMARYTASK) {
            CPrimaryTask* open = Task(QStringLiteral("매일"));
            // Repeat 2 with a start date gives a non-empty repetition text in column 4.
            open->Repeat = 2;
            open->RepeatStartDate = At(2025, 3, 1);
            CPrimaryTask* ending = Task(QStringLiteral("매일, 끝"));
            *ending = *open;
            ending->IsSetRepeatEndTime = 1;
            ending->RepeatEndDate = At(2025, 3, 31);
            out.AddTail(open);
            out.AddTail(ending);
            return;
        }
        out.AddTail(Appointment(QStringLiteral("timed"), At(2025, 3, 7, 14, 0), At(2025, 3, 7, 15, 30)));
        for (int category : {0, 1, 2}) {
            CSchedule* allDay = Appointment(QStringLiteral("all day"), At(2025, 3, 8), At(2025, 3, 8, 23, 59));
            allDay->Allday = 1;
            allDay->Category = category;
            out.AddTail(allDay);
        }
        CSchedule* lunar = Appointment(QStringLiteral("lunar"), At(2025, 3, 9), At(2025, 3, 9, 1));
        lunar->CalendarType = 1;
        out.AddTail(lunar);
    });
    Export(kTasks | kSchedules);
    Book book(m_target);
    // The task without an end date has a repetition text but an empty end-date column. The second
    // task's end date is written as a full date.
    EXPECT_NE(book.At(0, 2, 4), "");
    EXPECT_EQ(book.At(0, 2, 5), "");
    EXPECT_EQ(book.At(0, 3, 5), "2025년 03월 31일");

    // No repetition: the common repetition text says "-".
    EXPECT_EQ(book.Row(1, 2), (QStringList{"25-03-07 14:00", "25-03-07 15:30", "timed", "", "양력", "-"}));
    // All-day appointments take their kind from Category 0, 1 and 2, and the shorter kinds keep
    // two leading spaces.
    const QStringList kinds{"  종일", "기념일", "  생일"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(book.At(1, 3 + i, 3), kinds[i]);
    // CalendarType 1 marks the lunar appointment, on row 6, as 음력.
    EXPECT_EQ(book.At(1, 6, 4), "음력");
}

// A weekly plan or goal set takes one row per line of each text and per linked goal or middle
// step. The next record starts under the tallest of these columns.
TEST_F(XlsExportTest, WeeklyLinksAndGoalStepsStackBelowWhatCameBefore)
{
    Feed([&](int type, CRecordPtrList& out) {
        if (type == DT_WEEKLYVELLICOR) {
            auto* plan = new CWeeklyVellicor;
            // Plan dates are written as yyyy년 MM월 dd일 in columns 0 and 1.
            plan->StartDate = At(2025, 3, 2);
            plan->EndDate = At(2025, 3, 8);
            plan->Physically = QStringLiteral("p1");
            plan->Social = QStringLiteral("s1\ns2");
            plan->Mental = QStringLiteral("m1\nm2\nm3");
            // Two roles, one with two goals and one with a single goal; a role's name appears only
            // on the row of its first goal.
            const std::pair<QString, QStringList> links[] = {
                {QStringLiteral("부모"), {QStringLiteral("숙제 확인"), QStringLiteral("주말 나들이")}},
                {QStringLiteral("직장인"), {QStringLiteral("보고서")}}};
            for (const auto& [role, goals] : links) {
                auto* link = new CWLLink;
                // Each link owns its role through a unique_ptr.
                link->Role = std::make_unique<CWLRole>();
                link->Role->Content = role;
                for (const QString& g : goals) {
                    auto* goal = new CWLGoal;
                    goal->Content = g;
                    link->AddDataPos(goal);
                }
                plan->AddDataPos(link);
            }
            // A plan with no texts and no links still takes one row, holding only its dates.
            auto* next = new CWeeklyVellicor;
            next->StartDate = At(2025, 3, 9);
            next->EndDate = At(2025, 3, 15);
            out.AddTail(plan);
            out.AddTail(next);
            return;
        }
        // Content goes to the 가치 column 1 and Mission to the 목표 column 0.
        auto* goal = new CGoalSet;
        goal->Content = QStringLiteral("value");
        goal->Mission = QStringLiteral("goal text");
        // The first step's two lines take two rows, with its date only on the first; the second
        // step follows on the next row.
        const std::pair<QString, COleDateTime> steps[] = {{QStringLiteral("first\nsecond"), At(2025, 4, 1)},
                                                          {QStringLiteral("third"), At(2025, 5, 1)}};
        for (const auto& [content, date] : steps) {
            auto* step = new CMiddleStep;
            step->Content = content;
            step->LimitDateStep = date;
            goal->AddDataPos(step);
        }
        auto* next = new CGoalSet;
        next->Mission = QStringLiteral("next goal");
        out.AddTail(goal);
        out.AddTail(next);
    });
    Export(kWeekly | kGoals);
    Book book(m_target);
    // Weekly plans (bit 4) come before goals (bit 6).
    EXPECT_EQ(book.Names(), (QStringList{"Weekly Vellicor", "목표설정"}));
    EXPECT_EQ(book.Row(0, 0),
              (QStringList{"시작 날짜", "종료 날짜", "신체적", "사회적", "정신적", "영   적", "역할", "목표"}));
    // Row 2 holds the first line of each text, the first role and its first goal. The 영적 column
    // stays empty because no spiritual text was set.
    EXPECT_EQ(book.Row(0, 2), (QStringList{"2025년 03월 02일", "2025년 03월 08일", "p1", "s1", "m1", "", "부모",
                                           "숙제 확인"}));
    EXPECT_EQ(book.Row(0, 3), (QStringList{"", "", "", "s2", "m2", "", "", "주말 나들이"}));
    // Mental has three lines and the links hold three goals, so the plan covers rows 2 to 4 and
    // the next plan starts on row 5.
    EXPECT_EQ(book.Row(0, 4), (QStringList{"", "", "", "", "m3", "", "직장인", "보고서"}));
    EXPECT_EQ(book.Row(0, 5), (QStringList{"2025년 03월 09일", "2025년 03월 15일"}));

    EXPECT_EQ(book.Row(1, 0), (QStringList{"목표", "가치", "중간단계", "중간단계 목표일"}));
    EXPECT_EQ(book.Row(1, 2), (QStringList{"goal text", "value", "first", "2025년 04월 01일"}));
    EXPECT_EQ(book.Row(1, 3), (QStringList{"", "", "second"}));
    EXPECT_EQ(book.Row(1, 4), (QStringList{"", "", "third", "2025년 05월 01일"}));
    // The second goal set, which has only a mission, starts on row 5 after the three step rows.
    EXPECT_EQ(book.Row(1, 5), QStringList{"next goal"});
}

// Birthdays are written from year, month and day as typed, with no zero padding added.
TEST_F(XlsExportTest, ContactsWithBirthdaysCalendarAndApostrophes)
{
    CAddressBook* full = Card(QStringLiteral("O'Brien"));
    full->BirthYear = QStringLiteral("1980");
    full->BirthMonth = QStringLiteral("5");
    full->BirthDay = QStringLiteral("17");
    full->Solar = 0;
    full->Memo = QStringLiteral("memo 1\nmemo 2");
    CAddressBook* yearOnly = Card(QStringLiteral("Year"));
    yearOnly->BirthYear = QStringLiteral("1980");
    // Card keeps this card in m_cards, which is why the loop below stores it too.
    Card(QStringLiteral("None"));
    for (auto& card : m_cards)
        Store(card.get());

    Export(kAddresses);
    Book book(m_target);
    // The contact order is not fixed here, so rows are found by the name in column 0. Continuation
    // rows have an empty name and are skipped.
    QMap<QString, int> rowOf;
    for (int r = 2; r < book.Rows(0); ++r)
        if (!book.At(0, r, 0).isEmpty())
            rowOf[book.At(0, r, 0)] = r;
    ASSERT_EQ(rowOf.size(), 3);
    const int o = rowOf["O'Brien"];
    EXPECT_EQ(book.At(0, o, 15), "1980년 5월 17일");
    // Solar 0 is written as 음력.
    EXPECT_EQ(book.At(0, o, 16), "음력");
    EXPECT_EQ(book.At(0, o, 18), "memo 1");
    // The memo's second line goes to column 18 of the card's continuation row.
    EXPECT_EQ(book.At(0, o + 1, 18), "memo 2");
    // A year alone gives "1980년 " with its trailing space.
    EXPECT_EQ(book.At(0, rowOf["Year"], 15), "1980년 ");
    // The year-only card keeps Card's Solar value and shows 양력.
    EXPECT_EQ(book.At(0, rowOf["Year"], 16), "양력");
    EXPECT_EQ(book.At(0, rowOf["None"], 15), "");
    // With no year, the birthday text starts at the month.
    EXPECT_EQ(CXlsExport::FormatBirthday("", "5", "17"), "5월 17일");
}

// A sheet holds rows 0 to 65535. Records that no longer fit go to a new sheet named with a running
// number, which repeats the title row and the empty row.
TEST_F(XlsExportTest, RecordsPastTheLastRowGoOnAContinuationSheet)
{
    // Trace: the first sheet has room on rows 2 to 65535 for 65534 records, t0 to t65533. The
    // remaining six, t65534 to t65539, fill rows 2 to 7 of sheet 2.
    constexpr int kCount = 65540;
    Feed([&](int, CRecordPtrList& out) {
        for (int i = 0; i < kCount; ++i)
            out.AddTail(Task(QStringLiteral("t%1").arg(i)));
        // Taller than any sheet: cut at the last row.
        out.AddTail(Task(QStringLiteral("x\n").repeated(70000)));
    });
    // LogTail collects the log lines written while it exists; the cut is logged with its row.
    testsupport::LogTail log;
    Export(kTasks);
    Book book(m_target);
    EXPECT_EQ(book.Names(), (QStringList{"우선업무", "우선업무 (2)", "우선업무 (3)"}));
    EXPECT_EQ(book.At(0, 2, 1), "t0");
    EXPECT_EQ(book.At(0, 65535, 1), "t65533");
    EXPECT_EQ(book.Rows(0), 65536);
    // The continuation sheet repeats the first sheet's title row.
    EXPECT_EQ(book.Row(1, 0), book.Row(0, 0));
    EXPECT_TRUE(book.Row(1, 1).isEmpty());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(book.At(1, 2 + i, 1), QStringLiteral("t%1").arg(65534 + i));
    EXPECT_EQ(book.Rows(1), 8);
    EXPECT_EQ(book.At(2, 65535, 1), "x");
    EXPECT_EQ(book.Rows(2), 65536);
    EXPECT_TRUE(log.Text().contains("cut at row 65535")) << log.Text().toStdString();
}

// The export's reads ignore the search text and the query period left on the document, and they
// leave its task sort as it was.
TEST_F(XlsExportTest, ReadsIgnoreConditionsOthersLeftAndKeepTheDocumentSort)
{
    // Three plogs in two groups: the search text 그룹A alone would keep only "a", and the 2030
    // period none at all.
    for (const auto& [content, group] : {std::pair{"a", "그룹A"}, {"b", "그룹B"}, {"c", "그룹B"}}) {
        CPlog plog;
        plog.Content = QString::fromUtf8(content);
        plog.Group.Content = QString::fromUtf8(group);
        plog.SetCreateTime(At(2025, 3, 7, 10));
        ASSERT_EQ(m_doc->NewData(&plog), 0);
    }
    std::unique_ptr<CPrimaryTask> task(Task(QStringLiteral("task")));
    ASSERT_EQ(m_doc->NewData(task.get()), 0);
    // What the print callback and a view leave behind.
    m_doc->SetFindText(QStringLiteral("그룹A"));
    m_doc->SetQueryStartDate(At(2030, 1, 1));
    m_doc->SetQueryEndDate(At(2030, 1, 2));
    m_doc->SetTaskSort(2, 1);

    Export(kTasks | kPlogs);
    Book book(m_target);
    QStringList plogs;
    // Plog content is in column 2 of sheet 1. The order is not asserted, so the texts are sorted
    // before the check.
    for (int r = 2; r < book.Rows(1); ++r)
        plogs << book.At(1, r, 2);
    plogs.sort();
    EXPECT_EQ(plogs, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(book.At(0, 2, 1), "task");
    // The task sort set before the export is still in the query condition afterwards.
    EXPECT_EQ(m_doc->GetQueryCondition().taskSort1, 2);
    EXPECT_EQ(m_doc->GetQueryCondition().taskSort2, 1);
}

// Export's last two arguments are the first and last day numbers of the period; 0 and 0 take every
// record.
TEST_F(XlsExportTest, TheChosenPeriodLimitsTasksAppointmentsAndRecords)
{
    // Each task's content is its formatted date, so the column text shows which records were
    // written.
    for (const COleDateTime& d : {At(2025, 2, 28), At(2025, 3, 15), At(2025, 4, 1)}) {
        std::unique_ptr<CPrimaryTask> t(Task(FormatDate(d), d));
        ASSERT_EQ(m_doc->NewData(t.get()), 0);
    }
    for (const auto& [start, end] : {std::pair{At(2025, 2, 27, 9), At(2025, 2, 27, 10)},
                                     {At(2025, 3, 31, 14), At(2025, 3, 31, 15)},
                                     {At(2025, 4, 1, 9), At(2025, 4, 1, 10)}}) {
        std::unique_ptr<CSchedule> s(Appointment(FormatShortDateTime(start), start, end));
        ASSERT_EQ(m_doc->NewData(s.get()), 0);
    }
    // Plogs are placed in the period by their creation time.
    for (const COleDateTime& d : {At(2025, 3, 10, 8), At(2025, 4, 2, 8)}) {
        CPlog plog;
        plog.Content = FormatDate(d);
        plog.SetCreateTime(d);
        ASSERT_EQ(m_doc->NewData(&plog), 0);
    }
    // Main tasks created on 5 January and 5 May, both outside the March period.
    for (const COleDateTime& d : {At(2025, 1, 5), At(2025, 5, 5)}) {
        CMainTask main;
        main.Content = FormatDate(d);
        main.SetCreateTime(d);
        ASSERT_EQ(m_doc->NewData(&main), 0);
    }
    // Opens the workbook again at every call and returns one column's texts from row 2 down,
    // sorted.
    auto column = [this](int sheet, int c) {
        Book book(m_target);
        QStringList texts;
        for (int r = 2; r < book.Rows(sheet); ++r)
            texts << book.At(sheet, r, c);
        texts.sort();
        return texts;
    };
    const int all = kTasks | kSchedules | kPlogs | kMainTasks;
    // Period 45717 to 45747 (1 to 31 March). Kept: the task of 15 March, the appointment of 31
    // March 14:00 (the last day counts whole) and the plog of 10 March. Dropped: 28 February, 27
    // February, 1 April and 2 April.
    Export(all, Day(2025, 3, 1), Day(2025, 3, 31));
    EXPECT_EQ(column(0, 1), QStringList{"2025년 03월 15일"});
    EXPECT_EQ(column(1, 2), QStringList{"25-03-31 14:00"});
    EXPECT_EQ(column(2, 2), QStringList{"2025년 03월 10일"});
    // Main tasks are on sheet 3, and both are written although they lie outside the period.
    EXPECT_EQ(column(3, 1).size(), 2);

    // With 0 and 0, every task, appointment and plog is written.
    Export(all, 0, 0);
    EXPECT_EQ(column(0, 1).size(), 3);
    EXPECT_EQ(column(1, 2).size(), 3);
    EXPECT_EQ(column(2, 2).size(), 2);
}

// The workbook pickers start in the documents folder, or in the home folder
// while there is none, and offer no file name of their own.
TEST_F(XlsExportTest, WorkbookPickersStartInTheDocumentsOrHomeFolder)
{
    // The category choice is accepted with tasks only, so the export goes on to its file picker.
    m_choice.accept = true;
    m_choice.mask = kTasks;
    // Constructing CXlsImportAddress runs the import, so the second entry opens its open-file
    // picker from the constructor.
    const struct {
        const char* what;
        CScriptedPrompt::Kind kind;
        std::function<void()> run;
    } pickers[] = {
        {"export", CScriptedPrompt::Kind::SaveFile, [] { CXlsExport().XlsExport(); }},
        {"address import", CScriptedPrompt::Kind::OpenFile, [] { CXlsImportAddress importer; }},
    };
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    // Home must start without a Documents folder, so that the first round sees the home fallback.
    ASSERT_FALSE(QFileInfo::exists(documents));
    // First round: no Documents folder, so each picker starts in home. Second round: the folder is
    // made first and each picker starts there. Both paths end with a slash.
    for (const QString& expected : {QDir::homePath() + u'/', documents + u'/'}) {
        if (expected.startsWith(documents)) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        for (const auto& p : pickers) {
            testsupport::Prompt().Reset();
            // An empty path cancels the picker, so neither run writes or reads a file.
            testsupport::Prompt().QueuePath(QString());
            p.run();
            const QList<CScriptedPrompt::Call> calls = testsupport::Prompt().Calls();
            ASSERT_EQ(calls.size(), 1) << p.what;
            EXPECT_EQ(calls[0].kind, p.kind) << p.what;
            EXPECT_EQ(calls[0].startPath, expected) << p.what;
        }
    }
    // Removed again, because the assertion above needs the folder absent whenever this test
    // starts.
    QDir(documents).removeRecursively();
}

TEST_F(XlsExportTest, CancelledOrUnavailableChoicesWriteNothing)
{
    // The category choice cancelled: no file is asked for.
    m_choice.accept = false;
    // One exporter serves all the steps; each call starts again from the category choice.
    CXlsExport exporter;
    // A cancelled category choice still returns 1.
    EXPECT_EQ(exporter.XlsExport(), 1);
    // m_choice.calls counts the category choices offered; Pickers() counts the file pickers opened
    // so far.
    EXPECT_EQ(m_choice.calls, 1);
    EXPECT_EQ(Pickers(), 0);

    // The file choice cancelled.
    m_choice.accept = true;
    m_choice.mask = kTasks;
    testsupport::Prompt().QueuePath(QString());
    // An empty path from the picker cancels, and no workbook is left at m_target.
    EXPECT_EQ(exporter.XlsExport(), 1);
    EXPECT_EQ(Pickers(), 1);
    EXPECT_FALSE(QFile::exists(m_target));

    // Nobody offers a category choice: one log line, nothing asked.
    ShellHooks().runExcelCategoryChoice = nullptr;
    testsupport::LogTail log;
    // Without the hook the export returns 1 and logs its own name. It opens no picker, so
    // Pickers() stays at 1.
    EXPECT_EQ(exporter.XlsExport(), 1);
    EXPECT_TRUE(log.Text().contains("CXlsExport::XlsExport"));
    EXPECT_EQ(Pickers(), 1);

    // No document.
    m_doc.reset();
    // Without a document, both exports return 0 before any choice, message or file; the out folder
    // stays empty.
    EXPECT_EQ(exporter.XlsExport(), 0);
    EXPECT_EQ(exporter.AddressExport(), 0);
    EXPECT_EQ(Pickers(), 1);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(FilesIn(m_dir.path() + QStringLiteral("/out")).isEmpty());
}

// Writes fail after the first three blocks of the new file.
void FailAfterThreeBlocks(YExcel::ExcelBook& book)
{
    book.Storage().File().SetSourceWrapper([](std::unique_ptr<YExcel::ByteSource> inner) {
        return std::unique_ptr<YExcel::ByteSource>(std::make_unique<wbtest::ProbeSource>(std::move(inner), 3));
    });
}

TEST_F(XlsExportTest, AFailedSaveKeepsTheOlderFileAndSaysSo)
{
    // A file with other bytes already sits at the target, and after the failed save it must still
    // hold them.
    ASSERT_TRUE(WriteBytes(m_target, "an older workbook"));
    // From here on, the export's save goes through FailAfterThreeBlocks.
    CXlsExport::SetBeforeSave(&FailAfterThreeBlocks);
    testsupport::LogTail log;
    // Expect names the one message the export is to show; Messages() then lists the message ids
    // shown.
    Expect(IDS_10071);
    // The export still returns 1. The failure shows in the message, in the log line naming
    // CXlsExport::Save and in the unchanged file.
    EXPECT_EQ(Export(kTasks), 1);
    EXPECT_EQ(FileBytes(m_target), "an older workbook");
    // The out folder holds only list.xls, the target: no partial or temporary file stays beside
    // it.
    EXPECT_EQ(FilesIn(m_dir.path() + QStringLiteral("/out")), QStringList{"list.xls"});
    EXPECT_EQ(Messages(), QList<int>{IDS_10071});
    EXPECT_TRUE(log.Text().contains("CXlsExport::Save")) << log.Text().toStdString();
}

TEST_F(XlsExportTest, AFailedCategoryEndsTheExportAndKeepsWhatWasDone)
{
    std::unique_ptr<CPrimaryTask> task(Task(QStringLiteral("kept")));
    ASSERT_EQ(m_doc->NewData(task.get()), 0);
    // Dropping the Schedule table makes the appointment read fail. The export stops there but
    // saves the sheet already filled.
    Exec(QStringLiteral("Drop Table Schedule"));
    Expect(IDS_10244);
    EXPECT_EQ(Export(kTasks | kSchedules | kAddresses), 1);
    // Only IDS_10244 is shown; the save that follows is not reported as failed.
    EXPECT_EQ(Messages(), QList<int>{IDS_10244});
    Book book(m_target);
    // Sheets 2 and 3 keep their default names and no rows. Appointments were not written, and the
    // contacts category after the failed one never ran.
    EXPECT_EQ(book.Names(), (QStringList{"우선업무", "Sheet2", "Sheet3"}));
    EXPECT_EQ(book.At(0, 2, 1), "kept");
    EXPECT_EQ(book.Rows(2), 0);
}

// The address export takes every card not removed, whatever search, page or page size the address
// pane left on the document.
TEST_F(XlsExportTest, AddressExportWritesEveryLiveCardWhateverThePaneShows)
{
    // InstallExcelHooks fills the shell hooks used here and in the next test, addressExport and
    // xlsExport.
    InstallExcelHooks();
    ASSERT_TRUE(ShellHooks().addressExport);
    for (const char* name : {"김철수", "김영희", "박민수", "지운 카드"})
        Store(Card(QString::fromUtf8(name)));
    // The last card is removed, so three live cards remain.
    ASSERT_EQ(m_doc->RemoveData(m_cards.back().get()), 0);
    // The pane: filtered to "김", on page 2 of one card per page.
    m_doc->SetSearchMode();
    m_doc->SetSearchText(QStringLiteral("김"));
    m_doc->SetQueryPage(2);
    m_doc->SetQueryPageSize(1);

    testsupport::Prompt().QueuePath(m_target);
    // With a path chosen, the hook returns 1.
    EXPECT_EQ(ShellHooks().addressExport(nullptr), 1);
    Book book(m_target);
    EXPECT_EQ(book.Names(), QStringList{"연락처"});
    // Rows 2 to 5 are read and one is empty, so only three cards were written. Both 김 cards and
    // 박민수 appear, so neither the search text nor page 2 of size 1 applied.
    QStringList names{book.At(0, 2, 0), book.At(0, 3, 0), book.At(0, 4, 0), book.At(0, 5, 0)};
    names.sort();
    EXPECT_EQ(names, (QStringList{"", "김영희", "김철수", "박민수"}));

    const QByteArray written = FileBytes(m_target);
    testsupport::Prompt().QueuePath(QString());
    // A cancelled picker gives 2 and writes nothing.
    EXPECT_EQ(ShellHooks().addressExport(nullptr), 2);
    CXlsExport::SetBeforeSave(&FailAfterThreeBlocks);
    testsupport::Prompt().QueuePath(m_target);
    // A failed save gives 0 and leaves the earlier file byte for byte. Unlike XlsExport, it shows
    // no message.
    EXPECT_EQ(ShellHooks().addressExport(nullptr), 0);
    EXPECT_EQ(FileBytes(m_target), written);
    EXPECT_TRUE(Messages().isEmpty());
}

// In Excel mode the backup dialog's boxes choose the categories, and Save leads on to the single
// workbook picker.
TEST_F(XlsExportTest, TheBackupDialogInExcelModeChoosesTheCategories)
{
    InstallExcelHooks();
    std::unique_ptr<CPrimaryTask> task(Task(QStringLiteral("task")));
    ASSERT_EQ(m_doc->NewData(task.get()), 0);
    Store(Card(QStringLiteral("card")));
    // Once the dialog shows, boxes 1 and 8 (tasks and contacts) are ticked, all dates are chosen,
    // and the button with IDC_EXPORT_SAVE is clicked.
    testsupport::WhenShown<CExportDataDlg>([](CExportDataDlg* dialog) {
        for (int n : {1, 8})
            QTest::mouseClick(dialog->GetCategoryBox(n), Qt::LeftButton, {}, QPoint(5, 10));
        QTest::mouseClick(dialog->GetAllDatesBox(), Qt::LeftButton, {}, QPoint(5, 10));
        for (CImageRgnButton* button : dialog->findChildren<CImageRgnButton*>())
            if (button->GetDlgCtrlID() == IDC_EXPORT_SAVE)
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    });
    testsupport::Prompt().QueuePath(m_target);
    // xlsExport opens the dialog; after the callback has saved, the picker takes the queued path.
    ShellHooks().xlsExport(nullptr);
    EXPECT_EQ(Pickers(), 1);
    Book book(m_target);
    EXPECT_EQ(book.Names(), (QStringList{"우선업무", "연락처"}));
    EXPECT_EQ(book.At(0, 2, 1), "task");
    EXPECT_EQ(book.At(1, 2, 0), "card");
    QStringList archives;
    // Excel mode makes no backup archive: no .mbk or QDExpt_ file appears anywhere under the
    // private root.
    QDirIterator it(testsupport::PrivateRoot(), {"*.mbk", "QDExpt_*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        archives << it.next();
    EXPECT_TRUE(archives.isEmpty()) << archives.join(' ').toStdString();
}

} // namespace
