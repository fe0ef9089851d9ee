// The document's search reads: paging, the order of the sort keys, literal
// search texts, the group filter, the search counts, the weekly search, and
// the special reads (overdue tasks, replacing records, carry-over); reads of
// sync workers on connections of their own.
#include <QThread>

#include "DocKit.h"
#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/Mask.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WeeklyVellicor.h"

using namespace doctest;

namespace {

// Helpers that add records through the document and set up its query conditions. Every read goes
// through m_doc from KitFixture.
class DocQueryTest : public KitFixture
{
protected:
    // Creation and modification times are both set to `created`; the default read lists the newest
    // first.
    QString AddMainTask(const QString& content, const COleDateTime& created)
    {
        CMainTask t;
        t.Content = content;
        t.SetCreateTime(created);
        t.SetModifyTime(created);
        // NewData returns 0 on success. The key is taken after storing.
        EXPECT_EQ(m_doc->NewData(&t), 0);
        return t.GetGUIDKey();
    }
    QString AddTask(const QString& content, const COleDateTime& day, WORD status = 6, WORD repeat = 0, int delayed = 0)
    {
        // The defaults are status 6, no repeat and no carry-over;
        // OverdueTasksAreTheUnfinishedOnesOfTheLastSevenDays varies each of them.
        CPrimaryTask t;
        t.Content = content;
        t.TaskDate = day;
        t.Status = status;
        t.Repeat = repeat;
        t.Delayed = delayed;
        t.SetCreateTime(TestNow());
        t.SetModifyTime(TestNow());
        EXPECT_EQ(m_doc->NewData(&t), 0);
        return t.GetGUIDKey();
    }
    QString AddSchedule(const QString& content, const COleDateTime& start, WORD repeat = 0)
    {
        // Each schedule lasts one hour, and its repeat starts on its first day.
        CSchedule s;
        s.Content = content;
        s.StartTime = start;
        s.EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
        s.Repeat = repeat;
        s.RepeatStartDate = start;
        EXPECT_EQ(m_doc->NewData(&s), 0);
        return s.GetGUIDKey();
    }
    void Search(const QString& text, int page = 0, int size = 0, int offset = 0)
    {
        // All five search conditions are set together; the test below shows a read clears them
        // again.
        m_doc->SetSearchMode();
        m_doc->SetSearchText(text);
        m_doc->SetQueryPage(page);
        m_doc->SetQueryPageSize(size);
        m_doc->SetQueryPageOffset(offset);
    }
    void Sort(int first, int second, std::initializer_list<int> order)
    {
        m_doc->SetTaskSort(first, second);
        // Key flags not named in `order` stay 0. For example, {1} sets only the first key's flag.
        int flags[CTrellaneDoc::kSortKeyCount] = {0, 0, 0, 0, 0};
        int i = 0;
        for (int o : order)
            flags[i++] = o;
        m_doc->SetTaskSortOrder(flags);
    }
    // The address read: first key a card field index, its direction flag.
    void AddressSort(int field, int flag)
    {
        m_doc->SetTaskSort(field, 0);
        int flags[CQueryCondition::kAddressFieldCount] = {};
        // An index outside the card fields leaves every flag at 0. AddressSort(30, 1) in the
        // twenty-column test relies on this to fall back to name order.
        if (field >= 0 && field < CQueryCondition::kAddressFieldCount)
            flags[field] = flag;
        m_doc->SetAddressSortOrder(flags);
    }
    QStringList Read(int dataType)
    {
        CRecordPtrList list;
        // GetData returns 0 on success.
        EXPECT_EQ(m_doc->GetData(dataType, list), 0);
        return Texts(list);
    }
};

QStringList Items(int from, int to)
{
    QStringList items;
    // Numbers are padded to two digits, so text order matches number order: "item 09" sorts before
    // "item 10".
    for (int i = from; i <= to; ++i)
        items << QStringLiteral("item %1").arg(i, 2, 10, QLatin1Char('0'));
    return items;
}

} // namespace

TEST(DocQueryPaging, ThePageWindowFollowsSizeAndOffset)
{
    struct Case {
        int page, size, offset;
        int total, first, rows;
    };
    // The expected numbers fit total = page*size − offset. For example, {2, 20, 25} gives 40 − 25
    // = 15. Its window would start at 20 − 25 = −5, so it begins at 0 with 15 rows.
    const Case cases[] = {
        {2, 20, 0, 40, 20, 20},  // rows 21 to 40
        {1, 20, 5, 15, 0, 15},   // the first page less five shown before
        {1, 0, 0, 0, 0, 0},      // no page size: no limit
        {3, 40, 0, 120, 80, 40},
        {2, 20, 25, 15, 0, 15},  // the window starts before this kind's rows
        {1, 20, 25, -5, -25, 20}, // all shown before: no limit either
    };
    for (const Case& c : cases) {
        CQueryCondition cond;
        cond.page = c.page;
        cond.pageSize = c.size;
        cond.pageOffset = c.offset;
        int first = -1, rows = -1;
        // The page, size and offset go into the failure message, so a failing case can be told
        // apart.
        EXPECT_EQ(cond.GetPageRange(first, rows), c.total) << c.page << "/" << c.size << "/" << c.offset;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(DocQueryTest, ASearchPageReadsItsWindowAndLeavesNoConditionBehind)
{
    for (int i = 1; i <= 50; ++i)
        AddMainTask(Items(i, i).front(), At(2025, 1, 1) + COleDateTimeSpan(double(i)));
    // Created last, so it is the newest row and comes first in a read without conditions.
    AddMainTask(QStringLiteral("other"), At(2025, 3, 1));

    struct Case {
        int page, size, offset;
        QStringList rows;
    };
    const Case cases[] = {
        {2, 20, 0, Items(21, 40)},
        {1, 20, 5, Items(1, 15)},
        {1, 0, 0, Items(1, 50)},
    };
    for (const Case& c : cases) {
        // Sort and Search are set again for every case, since a read clears the search conditions.
        Sort(0, 1, {1}); // text first, ascending
        Search(QStringLiteral("item"), c.page, c.size, c.offset);
        EXPECT_EQ(Read(DT_MAINTASK), c.rows) << c.page << "/" << c.size << "/" << c.offset;

        // The next read sees none of it: all live rows, newest first.
        const CQueryCondition& left = m_doc->GetQueryCondition();
        EXPECT_EQ(left.searchMode, 0);
        EXPECT_TRUE(left.searchText.isEmpty());
        EXPECT_EQ(left.page + left.pageSize + left.pageOffset, 0);
        // An unconditioned read returns all 51 rows, newest first.
        const QStringList all = Read(DT_MAINTASK);
        ASSERT_EQ(all.size(), 51);
        EXPECT_EQ(all.front(), QStringLiteral("other"));
    }
}

TEST_F(DocQueryTest, ASearchOrdersByTheFirstSortKey)
{
    // Each text comes with a different date, and date order differs from text order: "x c" is
    // oldest, then "x b", then "x a".
    AddTask(QStringLiteral("x b"), At(2025, 1, 2));
    AddTask(QStringLiteral("x a"), At(2025, 1, 3));
    AddTask(QStringLiteral("x c"), At(2025, 1, 1));
    AddSchedule(QStringLiteral("x b"), At(2025, 1, 2, 9));
    AddSchedule(QStringLiteral("x a"), At(2025, 1, 3, 9));
    AddSchedule(QStringLiteral("x c"), At(2025, 1, 1, 9));

    struct Case {
        int first;
        std::initializer_list<int> order;
        QStringList expected;
    };
    const Case cases[] = {
        {2, {0, 0, 1}, {QStringLiteral("x c"), QStringLiteral("x b"), QStringLiteral("x a")}}, // date first, ascending
        {2, {0, 0, 0}, {QStringLiteral("x a"), QStringLiteral("x b"), QStringLiteral("x c")}}, // date first, descending
        {0, {1}, {QStringLiteral("x a"), QStringLiteral("x b"), QStringLiteral("x c")}},       // text first, ascending
        {0, {0}, {QStringLiteral("x c"), QStringLiteral("x b"), QStringLiteral("x a")}},
    };
    for (const Case& c : cases) {
        for (int dataType : {DT_PRIMARYTASK, DT_SCHEDULE}) {
            // Sort and Search are set before each read, since a read clears the search conditions.
            Sort(c.first, 1, c.order);
            Search(QStringLiteral("x"));
            EXPECT_EQ(Read(dataType), c.expected) << dataType << " first key " << c.first;
        }
    }
}

TEST_F(DocQueryTest, SearchTextsMatchLiterally)
{
    // The texts hold a quote, a bracket, SQL wildcards, a backslash and glob characters, next to
    // texts that a wildcard reading would also match. The three kana differ only by code point.
    const QStringList contents = {
        QStringLiteral("a'[%_"), QStringLiteral("za'[%_z"), QStringLiteral("a'[x_"), QStringLiteral("a'[%x"),
        QStringLiteral("ab"),    QStringLiteral("\u30AC"),  QStringLiteral("\u30AE"), QStringLiteral("\u30AB"),
        QStringLiteral("a\\b"),  QStringLiteral("a*b?"),    QStringLiteral("axb"),
    };
    for (const QString& text : contents) {
        AddTask(text, At(2025, 1, 1));
        AddSchedule(text, At(2025, 1, 1, 9));
        AddMainTask(text, At(2025, 1, 1));
    }
    struct Case {
        QString search;
        QStringList found;
    };
    const Case cases[] = {
        {QStringLiteral("a'[%_"), {QStringLiteral("a'[%_"), QStringLiteral("za'[%_z")}},
        {QStringLiteral("\u30AC"), {QStringLiteral("\u30AC")}},
        {QStringLiteral("a\\b"), {QStringLiteral("a\\b")}},
        {QStringLiteral("*b?"), {QStringLiteral("a*b?")}},
    };
    for (const Case& c : cases) {
        for (int dataType : {DT_PRIMARYTASK, DT_SCHEDULE, DT_MAINTASK}) {
            Sort(0, 1, {1});
            Search(c.search);
            // The count and the read must agree for every data type.
            EXPECT_EQ(m_doc->GetDataCount(dataType), c.found.size()) << c.search.toStdString() << " " << dataType;
            QStringList found = Read(dataType);
            found.sort();
            EXPECT_EQ(found, c.found) << c.search.toStdString() << " " << dataType;
        }
    }
}

TEST_F(DocQueryTest, AGroupFilterKeepsToOneGroupForOneRead)
{
    // Each entry is stored with a group name in its Group member.
    auto plog = [&](const QString& text, const QString& group) {
        CPlog p;
        p.Content = text;
        p.Group.Content = group;
        p.SetCreateTime(TestNow());
        p.SetModifyTime(TestNow());
        EXPECT_EQ(m_doc->NewData(&p), 0);
    };
    plog(QStringLiteral("p1"), QStringLiteral("일 ガ"));
    plog(QStringLiteral("p2 find"), QStringLiteral("집"));
    plog(QStringLiteral("p3 find"), QStringLiteral("일 ガ"));

    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    // The find text selects one group by its name.
    m_doc->SetFindText(QStringLiteral("일 ガ"));
    EXPECT_EQ(sorted(Read(DT_PLOG)), (QStringList{QStringLiteral("p1"), QStringLiteral("p3 find")}));
    // The find text is kept for highlighting, in the stored form shown.
    EXPECT_EQ(m_doc->GetFindText(), QStringLiteral("일 $#4%01#")); // kept for highlighting, in stored form
    EXPECT_EQ(Read(DT_PLOG).size(), 3);                            // the filter held for one read

    m_doc->SetFindText(QStringLiteral("일 ガ"));
    // The group filter and a search text apply together: only p3 is in the group and contains
    // "find".
    Search(QStringLiteral("find"));
    EXPECT_EQ(Read(DT_PLOG), QStringList{QStringLiteral("p3 find")});

    m_doc->SetFindText(StringTableText(IDS_10221)); // "전체": every group
    EXPECT_EQ(Read(DT_PLOG).size(), 3);

    CAddressBook a, b;
    a.Name = QStringLiteral("가");
    a.Group.Content = QStringLiteral("친구");
    b.Name = QStringLiteral("나");
    ASSERT_EQ(m_doc->NewData(&a), 0);
    ASSERT_EQ(m_doc->NewData(&b), 0);
    // Card b has no group, so the filter on "친구" leaves only card a.
    m_doc->SetFindText(QStringLiteral("친구"));
    EXPECT_EQ(Read(DT_ADDRESSBOOK), QStringList{QStringLiteral("가")});
}

TEST_F(DocQueryTest, TheContactSearchCoversTwentyColumnsAndItsSortTable)
{
    using Field = QString CAddressBook::*;
    // Nineteen fields get " needle" appended, one card each. With the grouped card that makes the
    // twenty matches, while `other` has none.
    const Field fields[] = {&CAddressBook::Name, &CAddressBook::NickName, &CAddressBook::Company,
                            &CAddressBook::Department, &CAddressBook::Position, &CAddressBook::Email,
                            &CAddressBook::HomePostalCode, &CAddressBook::HomeAddress,
                            &CAddressBook::CompanyPostalCode, &CAddressBook::CompanyAddress, &CAddressBook::BirthYear,
                            &CAddressBook::BirthMonth, &CAddressBook::BirthDay, &CAddressBook::Homepage,
                            &CAddressBook::MobilePhone, &CAddressBook::CompanyPhone, &CAddressBook::HomePhone,
                            &CAddressBook::Fax, &CAddressBook::Memo};
    int n = 0;
    for (Field f : fields) {
        CAddressBook a;
        a.Name = QStringLiteral("n%1").arg(n, 2, 10, QLatin1Char('0'));
        // Each card's e-mail counts down as its name counts up: n00 gets e30 and n18 gets e12.
        // E-mail order therefore reverses name order.
        a.Email = QStringLiteral("e%1").arg(30 - n, 2, 10, QLatin1Char('0'));
        // Appending to the card's own field changes Name for n00 and Email for n05. That is why
        // the checks below compare only the first three letters.
        a.*f += QStringLiteral(" needle");
        ASSERT_EQ(m_doc->NewData(&a), 0);
        ++n;
    }
    CAddressBook grouped; // found by its group's name
    grouped.Name = QStringLiteral("n99");
    grouped.Email = QStringLiteral("e00");
    grouped.Group.Content = QStringLiteral("needle group");
    ASSERT_EQ(m_doc->NewData(&grouped), 0);
    CAddressBook other;
    other.Name = QStringLiteral("n50");
    ASSERT_EQ(m_doc->NewData(&other), 0);

    Search(QStringLiteral("needle"));
    // The count leaves the conditions in place, so ResetQueryCondition clears them before the next
    // sort.
    EXPECT_EQ(m_doc->GetDataCount(DT_ADDRESSBOOK), 20);
    m_doc->ResetQueryCondition();

    AddressSort(1, 0); // by e-mail, ascending
    Search(QStringLiteral("needle"));
    QStringList byEmail = Read(DT_ADDRESSBOOK);
    ASSERT_EQ(byEmail.size(), 20);
    // The grouped card's e00 sorts first. It is followed by n18, whose e-mail e12 is the lowest of
    // the rest.
    EXPECT_EQ(byEmail.front(), QStringLiteral("n99"));
    EXPECT_EQ(byEmail.at(1), QStringLiteral("n18"));

    AddressSort(1, 1); // by e-mail, descending
    Search(QStringLiteral("needle"));
    // Descending, n00's e30 comes first; its name reads "n00 needle", hence the three-letter
    // check.
    EXPECT_EQ(Read(DT_ADDRESSBOOK).front().left(3), QStringLiteral("n00"));

    AddressSort(30, 1); // no such field: by name
    Search(QStringLiteral("needle"), 2, 5);
    const QStringList page = Read(DT_ADDRESSBOOK);
    ASSERT_EQ(page.size(), 5);
    // In name order, n00 to n18 come before n99. Page 2 of size 5 starts at the sixth card, n05.
    EXPECT_EQ(page.front().left(3), QStringLiteral("n05"));
}

TEST_F(DocQueryTest, ContactsSortByTheFieldIndexOfTheClickedColumn)
{
    struct Card {
        const char* name;
        const char* company;
        const char* companyPhone;
        const char* memo;
        const char* year;
        const char* month;
    };
    // Each field orders the three cards differently, so the resulting letter order shows which
    // field was used.
    const Card cards[] = {
        {"a", "Zeta", "02-1", "m2", "1990", "5"},
        {"b", "Alpha", "02-3", "m3", "1990", "1"},
        {"c", "Mid", "02-2", "m1", "1980", "9"},
    };
    for (const Card& c : cards) {
        CAddressBook card;
        card.Name = QString::fromUtf8(c.name);
        card.Company = QString::fromUtf8(c.company);
        card.CompanyPhone = QString::fromUtf8(c.companyPhone);
        card.Memo = QString::fromUtf8(c.memo);
        card.BirthYear = QString::fromUtf8(c.year);
        card.BirthMonth = QString::fromUtf8(c.month);
        ASSERT_EQ(m_doc->NewData(&card), 0);
    }
    struct Case {
        int field, flag;
        QString order;
    };
    const Case cases[] = {
        {6, 0, "bca"},  // Company
        {6, 1, "acb"},
        {9, 0, "acb"},  // CompanyPhone, not HomePhone
        {20, 0, "cab"}, // Memo, past the five task flags
        {15, 0, "cba"}, // birthday: year, then month
        {15, 1, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        AddressSort(c.field, c.flag);
        // An empty search text lists every card under the chosen order.
        Search(QString());
        EXPECT_EQ(Read(DT_ADDRESSBOOK).join(QString()), c.order);
    }
}

TEST_F(DocQueryTest, TheWeeklySearchFindsSheetsByTheirTextsRolesAndGoals)
{
    auto sheet = [&](const QString& social, const QString& role, const QString& goal) {
        CWeeklyVellicor w;
        w.Social = social;
        w.StartDate = At(2025, 3, 2);
        // Each sheet has one link marked NewRole, with a new role and one goal, so that all three
        // are stored with the sheet.
        auto* link = new CWLLink;
        link->NewRole = 1;
        link->Role = std::make_unique<CWLRole>();
        link->Role->Content = role;
        auto* g = new CWLGoal;
        g->Content = goal;
        link->AddDataPos(g);
        w.AddDataPos(link);
        EXPECT_EQ(m_doc->NewData(&w), 0);
        return w.GetGUIDKey();
    };
    // The three sheets match through the social text, the role name and the goal text in turn. The
    // fourth matches nothing.
    const QString bySocial = sheet(QStringLiteral("독서 모임"), QStringLiteral("r"), QStringLiteral("g"));
    const QString byRole = sheet(QStringLiteral("s"), QStringLiteral("독서가"), QStringLiteral("g"));
    const QString byGoal = sheet(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("책 독서"));
    sheet(QStringLiteral("s"), QStringLiteral("r"), QStringLiteral("g"));

    Search(QStringLiteral("독서"));
    // The count finds each sheet once.
    EXPECT_EQ(m_doc->GetDataCount(DT_WEEKLYVELLICOR), 3);
    CRecordPtrList found;
    ASSERT_EQ(m_doc->GetData(DT_WEEKLYVELLICOR, found), 0);
    QStringList keys = Keys(found);
    keys.sort();
    QStringList expected = {bySocial, byRole, byGoal};
    expected.sort();
    EXPECT_EQ(keys, expected);
    // The sheets come with their links.
    for (CBaseData* w : found)
        EXPECT_EQ(static_cast<CWeeklyVellicor*>(w)->GetCount(), 1);
}

TEST_F(DocQueryTest, GoalsAreFoundByTheirTextsAndTheirSteps)
{
    // The three goals match through their content, their mission and their middle step in turn.
    auto goal = [&](const QString& content, const QString& mission, const QString& step) {
        CGoalSet g;
        g.Content = content;
        g.Mission = mission;
        auto* s = new CMiddleStep;
        s->Content = step;
        g.AddDataPos(s);
        EXPECT_EQ(m_doc->NewData(&g), 0);
    };
    goal(QStringLiteral("건강 목표"), QStringLiteral("m"), QStringLiteral("s"));
    goal(QStringLiteral("g"), QStringLiteral("건강"), QStringLiteral("s"));
    goal(QStringLiteral("g"), QStringLiteral("m"), QStringLiteral("건강 검진"));
    goal(QStringLiteral("g"), QStringLiteral("m"), QStringLiteral("s"));

    Search(QStringLiteral("건강"));
    EXPECT_EQ(m_doc->GetDataCount(DT_GOAL), 3);
    // The count must not clear the conditions, or this read would return all four goals.
    EXPECT_EQ(Read(DT_GOAL).size(), 3); // the count left the conditions for the read
}

TEST_F(DocQueryTest, OverdueTasksAreTheUnfinishedOnesOfTheLastSevenDays)
{
    const COleDateTime today = At(2025, 3, 7);
    auto daysAgo = [&](int n) { return today - COleDateTimeSpan(double(n)); };
    // The three kept tasks fall within the seven days up to and including day 7, and none has
    // status 0.
    const QString in1 = AddTask(QStringLiteral("in 3 days, status 7"), daysAgo(3), 7);
    const QString in2 = AddTask(QStringLiteral("in 1 day, status 1"), daysAgo(1), 1);
    const QString in3 = AddTask(QStringLiteral("in 7 days, status 6"), daysAgo(7), 6);
    // Rows left out: eight days back, repeating, already carried over, status 0, and dated today.
    AddTask(QStringLiteral("8 days"), daysAgo(8), 7);
    AddTask(QStringLiteral("repeating"), daysAgo(3), 7, 1);
    AddTask(QStringLiteral("carried"), daysAgo(3), 7, 0, 1);
    AddTask(QStringLiteral("done"), daysAgo(3), 0);
    AddTask(QStringLiteral("today"), today, 7);

    // A small old value makes the change to TestNow() visible after the read.
    m_doc->SetLastCheckTime(COleDateTime(2.0));
    CRecordPtrList overdue;
    ASSERT_EQ(m_doc->GetOverdueTasks(overdue), 0);
    QStringList keys = Keys(overdue);
    keys.sort();
    QStringList expected = {in1, in2, in3};
    expected.sort();
    EXPECT_EQ(keys, expected);
    // Reading overdue tasks sets the last check time to the clock's now.
    EXPECT_EQ(m_doc->GetLastCheckTime(), TestNow());
}

TEST_F(DocQueryTest, MaskChildrenAreTheLiveReplacementsAfterTheDate)
{
    // The series repeats, and each other schedule stands as a replacement for one of its days.
    const QString series = AddSchedule(QStringLiteral("series"), At(2025, 1, 6, 9), 2);
    const QString after = AddSchedule(QStringLiteral("after"), At(2025, 3, 10, 9));
    const QString before = AddSchedule(QStringLiteral("before"), At(2025, 2, 10, 9));
    const QString deletedMask = AddSchedule(QStringLiteral("deleted mask"), At(2025, 3, 17, 9));
    const QString deletedChild = AddSchedule(QStringLiteral("deleted child"), At(2025, 3, 24, 9));
    // The child is deleted directly in SQL, so its mask stays live while it is not.
    Exec(QStringLiteral("update Schedule set IsDelete = 1 where GUIDKey = ?"), {deletedChild});
    auto mask = [&](const QString& child, const COleDateTime& day, int deleted) {
        CMask m;
        m.RecordType = MASK_SCHEDULE;
        m.RepeatFK = series;
        m.ChildFK = child;
        m.StartDay = day;
        m.EndDay = day;
        m.IsDelete = deleted;
        ASSERT_EQ(m_doc->NewData(&m), 0);
    };
    // Only `after` fits all conditions: its mask is live, its child is live and its day is past
    // the date. `before` is dated before it, and the last two have a deleted mask or a deleted
    // child.
    mask(after, At(2025, 3, 10), 0);
    mask(before, At(2025, 2, 10), 0);
    mask(deletedMask, At(2025, 3, 17), 1);
    mask(deletedChild, At(2025, 3, 24), 0);

    CSchedule owner;
    // The owner only needs its key for this read.
    owner.SetGUIDKey(series);
    CRecordPtrList children;
    ASSERT_EQ(m_doc->GetMaskChildren(&owner, At(2025, 3, 1), children), 0);
    EXPECT_EQ(Keys(children), QStringList{after});
}

TEST_F(DocQueryTest, CarryOverMarksTheTaskAndAddsOneForToday)
{
    const QString key = AddTask(QStringLiteral("carry"), At(2025, 3, 4), 1);
    CRecordPtrList tasks;
    ASSERT_EQ(m_doc->GetData(DT_PRIMARYTASK, tasks), 0);
    // A null list carries nothing over and returns 0.
    EXPECT_EQ(m_doc->CarryOverTasks(nullptr), 0);
    // The return value counts the tasks carried over.
    ASSERT_EQ(m_doc->CarryOverTasks(&tasks), 1);

    CRecordPtrList after;
    ASSERT_EQ(m_doc->GetData(DT_PRIMARYTASK, after), 0);
    ASSERT_EQ(after.GetCount(), 2);
    for (CBaseData* r : after) {
        auto* t = static_cast<CPrimaryTask*>(r);
        if (t->GetGUIDKey() == key) {
            EXPECT_EQ(t->Delayed, 1);
            EXPECT_EQ(t->DelayTime, TestNow());
            EXPECT_EQ(t->GetModifyTime(), TestNow());
            EXPECT_EQ(t->TaskDate, At(2025, 3, 4));
        } else {
            EXPECT_EQ(t->Delayed, 0);
            EXPECT_EQ(t->Status, 6);
            EXPECT_EQ(t->TaskDate, TestNow());
            EXPECT_EQ(t->GetCreateTime(), TestNow());
            EXPECT_EQ(t->Content, QStringLiteral("carry"));
        }
    }

    // When the new task cannot be stored, the old one stays as it was.
    Exec(QStringLiteral("update Primarytask set Delayed = 0"));
    FailInserts(QStringLiteral("Primarytask"));
    Expect(IDS_10187);
    // The old records in `tasks` are passed again; the call still returns 1.
    ASSERT_EQ(m_doc->CarryOverTasks(&tasks), 1);
    // The row count stays at two and the old task's Delayed stays 0: the failed insert left the
    // old task unmarked.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Primarytask")), QStringLiteral("2"));
    EXPECT_EQ(Value(QStringLiteral("Select Delayed From Primarytask Where GUIDKey = ?"), {key}), QStringLiteral("0"));
}

TEST_F(DocQueryTest, AWorkerReadsUnderItsOwnConditionsAndItsMessageGoesToTheUiThread)
{
    AddMainTask(QStringLiteral("worker a"), At(2025, 1, 1));
    AddMainTask(QStringLiteral("worker b"), At(2025, 1, 2));
    AddMainTask(QStringLiteral("other"), At(2025, 1, 3));
    // The document's own search text matches nothing, so a worker that used it would find no rows.
    m_doc->SetSearchMode(); // the document's own conditions stay untouched
    m_doc->SetSearchText(QStringLiteral("zzz"));

    int found = -1;
    int failed = 0;
    // The worker opens its own connection and passes its own condition, so the document's
    // conditions are neither read nor changed.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        CQDDatabase own;
        own.OpenFile(m_dataPath, QString());
        CQueryCondition cond;
        cond.searchMode = 1;
        cond.searchText = CQueryCondition::EscapeSearchText(QStringLiteral("worker"));
        CRecordPtrList list;
        if (m_doc->GetData(DT_MAINTASK, list, &own, cond) == 0)
            found = int(list.GetCount());
        // Dropping Mission on the worker's connection makes the next read fail and return -1.
        own.DropTable(QStringLiteral("Mission"));
        failed = m_doc->GetData(DT_MISSION, list, &own, cond);
    }));
    worker->start();
    // The results written by the worker are read only after wait() returns.
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_EQ(found, 2);
    EXPECT_EQ(failed, -1);
    // The document's search mode is still the one set before the worker ran.
    EXPECT_EQ(m_doc->GetQueryCondition().searchMode, 1);

    Expect(IDS_10244);
    // The worker's failure message was posted, so it only reaches the prompt once the event loop
    // runs.
    QCoreApplication::processEvents(); // the posted message arrives
    const QList<CScriptedPrompt::Call> calls = testsupport::Prompt().Calls();
    ASSERT_EQ(calls.size(), 1);
    // The prompt was shown on the UI thread, not on the worker's.
    EXPECT_EQ(calls.front().thread, QThread::currentThread());
}

TEST_F(DocQueryTest, AFailedSearchLogsTheStatementButNotTheText)
{
    // Dropping MainTask makes the search statement fail.
    ASSERT_TRUE(Db().DropTable(QStringLiteral("MainTask")));
    LogSince log;
    Search(QStringLiteral("secret words"));
    Expect(IDS_10244);
    CRecordPtrList list;
    // A failed read returns -1 and prompts with IDS_10244.
    EXPECT_EQ(m_doc->GetData(DT_MAINTASK, list), -1);
    Search(QStringLiteral("secret words"));
    // A failed count returns 0.
    EXPECT_EQ(m_doc->GetDataCount(DT_MAINTASK), 0);
    const QString text = log.Text();
    // The log records the statement's type and where-clause up to Like, but not the search text
    // itself.
    EXPECT_TRUE(text.contains(QStringLiteral("Type [5040] Where [ Where IsDelete = 0 And Content Like"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
}
