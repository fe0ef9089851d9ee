// Speed of the document's search reads against plain SQLite on the same
// file. Not run by the test suite: run it by hand in a build folder (the
// blank data files must lie beside it).
//
// Data: a ten-year file with 36,500 primary tasks and 5,000 contacts.
// Measured, each against the same bound SELECT read through the SQLite C API
// into plain structs:
//   task search, page 3 of 40 rows   GetData(5000) in search mode
//   contact search, page 1 of 40     GetData(5120) over the 20 columns
//   the two counts                   GetDataCount of the same searches
// Target: the document takes at most three times as long as the raw read.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "data/QueryCondition.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "platform/Guid.h"
#include "BenchUtil.h"

using bench::Check;
using bench::BindText;
using bench::ColumnText;

namespace {

constexpr int kDays = 3650;
constexpr int kTasksPerDay = 10;
constexpr int kContacts = 5000;
// Each side runs this many times, and only its fastest run is kept.
constexpr int kRuns = 9; // best of
constexpr double kTarget = 3.0;

// The raw reads bind text that was first passed through CQueryCondition::EscapeSearchText, with a
// backslash declared as the LIKE escape character.
const char* const kLike = " Like '%' || ? || '%' ESCAPE '\\'";

// Ten tasks a day for ten years, one in seven about a report; 5,000
// contacts, one in ten named Kim. Written with plain SQLite.
void Generate(const QString& path)
{
    sqlite3* db = nullptr;
    // The file is opened read-write without SQLITE_OPEN_CREATE, so it must already exist; main
    // copies the blank data files first.
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* task = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO Primarytask Values (?, ?, ?, ?, ?, ?, ?, 2.0, 0, 0, 0, 2.0, 2.0, 1, 0, 0, 0)",
                             -1, &task, nullptr),
          db, "prepare task");
    // Every task's create, modify and task date is this first day plus its day index.
    const double first = COleDateTime(2015, 1, 1, 0, 0, 0).m_dt;
    int n = 0;
    for (int day = 0; day < kDays; ++day) {
        for (int k = 0; k < kTasksPerDay; ++k, ++n) {
            BindText(task, 1, CreateGuidText());
            sqlite3_bind_double(task, 2, first + day);
            sqlite3_bind_double(task, 3, first + day);
            // Multiples of 7 from 0 to 36,498 give 5,215 tasks whose text holds "보고"; the search
            // and its count match these.
            BindText(task, 4, (n % 7 == 0 ? QStringLiteral("주간 보고 ") : QStringLiteral("할 일 ")) + QString::number(n));
            sqlite3_bind_int(task, 5, n % 7);
            sqlite3_bind_int(task, 6, n % 10);
            sqlite3_bind_double(task, 7, first + day);
            Check(sqlite3_step(task), db, "task");
            sqlite3_reset(task);
        }
    }
    sqlite3_finalize(task);

    sqlite3_stmt* contact = nullptr;
    // Every contact shares the same fixed texts apart from the six bound values; the fourth column
    // holds one fixed key for all.
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO AddressBook Values (?, 2.0, 2.0, ?, ?, 'EECBA2FB-2DAE-4ADD-A170-3C7DA967702A', "
                             "?, '개발', '과장', ?, '06236', '서울 강남구', '06164', '서울 강남구 테헤란로', 1, '1980', "
                             "'5', '17', '', '메모', ?, '02-555-0100', '02-555-0101', '', 0)",
                             -1, &contact, nullptr),
          db, "prepare contact");
    for (int i = 0; i < kContacts; ++i) {
        BindText(contact, 1, CreateGuidText());
        // Multiples of 10 below 5,000 give 500 names that start with 김.
        BindText(contact, 2, (i % 10 == 0 ? QStringLiteral("김") : QStringLiteral("이")) + QString::number(i));
        BindText(contact, 3, QStringLiteral("별명") + QString::number(i));
        BindText(contact, 4, QStringLiteral("회사") + QString::number(i % 50));
        BindText(contact, 5, QStringLiteral("user%1@example.com").arg(i));
        BindText(contact, 6, QStringLiteral("010-%1").arg(1000 + i));
        Check(sqlite3_step(contact), db, "contact");
        sqlite3_reset(contact);
    }
    sqlite3_finalize(contact);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// One field per Primarytask column in SELECT * order, 17 in all. RawTaskPage fills one per row so
// the raw side also builds a record.
struct PlainTask
{
    QString key;
    double createTime, modifyTime;
    QString content;
    int status, priority;
    double taskDate, delayTime;
    int delayed, repeat, isSetRepeatEndTime;
    double repeatStartDate, repeatEndDate;
    int repeatTime, repeatDayOfWeek, repeatWeekOrder, isDelete;
};

// The 25 AddressBook columns plus the joined group Content make 26 values. Four are numeric
// (columns 1, 2, 14 and 24), and the other 22 fill texts in column order.
struct PlainContact
{
    QString texts[22];
    double createTime, modifyTime;
    int solar, isDelete;
};

// The task search the document runs, read raw: the top 120 rows, of which
// the first 80 are passed over.
int RawTaskPage(sqlite3* db, const QString& text, int first, int rows)
{
    // LIMIT first + rows fetches through the end of the wanted page. With first 80 and rows 40,
    // the query returns 120 rows and the first 80 are stepped over without being read.
    const QByteArray sql = QByteArray("Select * From Primarytask  Where IsDelete = 0 And Content") + kLike
                           + " Order By Content DESC, TaskDate DESC LIMIT " + QByteArray::number(first + rows);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare task page");
    BindText(stmt, 1, text);
    std::vector<PlainTask> out;
    for (int row = 0; sqlite3_step(stmt) == SQLITE_ROW; ++row) {
        if (row < first)
            continue;
        PlainTask t;
        t.key = ColumnText(stmt, 0);
        t.createTime = sqlite3_column_double(stmt, 1);
        t.modifyTime = sqlite3_column_double(stmt, 2);
        // The raw side applies the same ConvertSpecialChars pass to content that the record text
        // gets.
        t.content = ConvertSpecialChars(ColumnText(stmt, 3), 1);
        t.status = sqlite3_column_int(stmt, 4);
        t.priority = sqlite3_column_int(stmt, 5);
        t.taskDate = sqlite3_column_double(stmt, 6);
        t.delayTime = sqlite3_column_double(stmt, 7);
        t.delayed = sqlite3_column_int(stmt, 8);
        t.repeat = sqlite3_column_int(stmt, 9);
        t.isSetRepeatEndTime = sqlite3_column_int(stmt, 10);
        t.repeatStartDate = sqlite3_column_double(stmt, 11);
        t.repeatEndDate = sqlite3_column_double(stmt, 12);
        t.repeatTime = sqlite3_column_int(stmt, 13);
        t.repeatDayOfWeek = sqlite3_column_int(stmt, 14);
        t.repeatWeekOrder = sqlite3_column_int(stmt, 15);
        t.isDelete = sqlite3_column_int(stmt, 16);
        out.push_back(std::move(t));
    }
    sqlite3_finalize(stmt);
    // Only the count is returned; filling the vector is the timed work.
    return int(out.size());
}

// Builds a parenthesised OR of 20 LIKE terms, one per bracket-quoted column, and each term carries
// its own placeholder. A size above 1 means a term is already there, since the buffer starts as
// "(".
QByteArray ContactSearch()
{
    static const char* const columns[] = {
        "Name", "NickName", "Content", "Company", "Department", "Position", "Email", "HomePostalCode",
        "HomeAddress", "CompanyPostalCode", "CompanyAddress", "BirthYear", "BirthMonth", "BirthDay", "Homepage",
        "MobilePhone", "CompanyPhone", "HomePhone", "Fax", "Memo",
    };
    QByteArray where = "(";
    for (const char* c : columns) {
        if (where.size() > 1)
            where += " Or ";
        where += QByteArray("[") + c + "]" + kLike;
    }
    return where + ")";
}

int RawContactPage(sqlite3* db, const QString& text, int rows)
{
    const QByteArray sql = "Select a.*, g.Content From AddressBook a Left Join AddressGroup g ON a.GroupGUID = "
                           "g.GUIDKey  Where a.IsDelete = 0 And "
                           + ContactSearch() + " Order By Name ASC, Content ASC, a.GUIDKey ASC LIMIT "
                           + QByteArray::number(rows);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare contact page");
    // Twenty bindings, one for each placeholder that ContactSearch wrote.
    for (int i = 1; i <= 20; ++i)
        BindText(stmt, i, text);
    std::vector<PlainContact> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainContact c;
        int t = 0;
        // Routes columns 1, 2, 14 and 24 to the numeric fields and converts every other column
        // into the next texts slot; t < 22 keeps the index inside the array.
        for (int column = 0; column < 26; ++column) {
            if (column == 1)
                c.createTime = sqlite3_column_double(stmt, column);
            else if (column == 2)
                c.modifyTime = sqlite3_column_double(stmt, column);
            else if (column == 14)
                c.solar = sqlite3_column_int(stmt, column);
            else if (column == 24)
                c.isDelete = sqlite3_column_int(stmt, column);
            else if (t < 22)
                c.texts[t++] = ConvertSpecialChars(ColumnText(stmt, column), 1);
        }
        out.push_back(std::move(c));
    }
    sqlite3_finalize(stmt);
    return int(out.size());
}

int RawCount(sqlite3* db, const QByteArray& sql, int values, const QString& text)
{
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare count");
    for (int i = 1; i <= values; ++i)
        BindText(stmt, i, text);
    // Gives -1 when no row comes back, so the row counts in Report cannot match and the case
    // fails.
    const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return count;
}

struct Timing
{
    // Starting at 1e30 lets the first run's time always become the minimum.
    double document = 1e30;
    double raw = 1e30;
};

// Best of several runs of each side, taking turns.
Timing BestOfTurns(const std::function<void()>& runDocument, const std::function<void()>& runRaw)
{
    Timing best;
    auto time = [](const std::function<void()>& run) {
        QElapsedTimer timer;
        timer.start();
        run();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    for (int i = 0; i < kRuns; ++i) {
        best.document = std::min(best.document, time(runDocument));
        best.raw = std::min(best.raw, time(runRaw));
    }
    return best;
}

bool Report(const char* what, int docRows, int rawRows, const Timing& t)
{
    // A case passes only when both sides return the same row count and the document takes at most
    // kTarget times as long. For example, 6 ms against 2.5 ms gives a ratio of 2.4, which passes.
    const double ratio = t.document / t.raw;
    const bool pass = docRows == rawRows && ratio <= kTarget;
    std::printf("%-26s rows %5d/%5d  document %8.2f ms  raw %8.2f ms  ratio %.2f (at most %.1f)  %s\n", what,
                docRows, rawRows, t.document * 1e3, t.raw * 1e3, ratio, kTarget, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Return code 2 marks a setup failure; 3 marks a failed document read, and 1 a goal not met.
    if (!home.isValid())
        return 2;
    bench::UsePrivateFolders(home);
    QCoreApplication app(argc, argv);

    const QString folder = home.filePath(QStringLiteral("files"));
    if (!bench::CopyBlankDataFiles(folder))
        return 2;
    const QString dataPath = folder + QStringLiteral("/KVEData.vdb");
    Generate(dataPath);

    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    sqlite3* raw = nullptr;
    // A read-only connection on the same file serves as the raw side.
    Check(sqlite3_open_v2(QFile::encodeName(dataPath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), raw, "open");
    const QString taskText = QStringLiteral("보고");
    const QString contactText = QStringLiteral("김");
    // Only the raw side uses the escaped patterns; the document is given the plain search text.
    const QString taskPattern = CQueryCondition::EscapeSearchText(taskText);
    const QString contactPattern = CQueryCondition::EscapeSearchText(contactText);
    bool pass = true;
    int docRows = 0;
    int rawRows = 0;
    // One list serves every document run; each run starts by emptying it.
    CRecordPtrList list;

    // Task search, page 3 of 40 rows, text first, descending.
    const int order[CTrellaneDoc::kSortKeyCount] = {0, 0, 0, 0, 0};
    const Timing tasks = BestOfTurns(
        [&] {
            list.RemoveAll(TRUE);
            doc.SetSearchMode();
            doc.SetSearchText(taskText);
            doc.SetTaskSort(0, 1);
            doc.SetTaskSortOrder(order);
            // Page 3 of 40 rows corresponds to the raw side skipping 80 rows and reading 40.
            doc.SetQueryPage(3);
            doc.SetQueryPageSize(40);
            // A failed read stops the benchmark with code 3 before any timing is reported.
            if (doc.GetData(5000, list) != 0)
                std::exit(3);
            docRows = int(list.GetCount());
        },
        [&] { rawRows = RawTaskPage(raw, taskPattern, 80, 40); });
    pass &= Report("task search, page 3", docRows, rawRows, tasks);

    // Contact search over 20 columns, page 1 of 40 rows, by name.
    const Timing contacts = BestOfTurns(
        [&] {
            list.RemoveAll(TRUE);
            doc.SetSearchMode();
            doc.SetSearchText(contactText);
            doc.SetTaskSort(0, 1);
            doc.SetTaskSortOrder(order);
            doc.SetQueryPage(1);
            doc.SetQueryPageSize(40);
            if (doc.GetData(5120, list) != 0)
                std::exit(3);
            docRows = int(list.GetCount());
        },
        [&] { rawRows = RawContactPage(raw, contactPattern, 40); });
    pass &= Report("contact search, page 1", docRows, rawRows, contacts);
    // Emptied once more before the count cases, which do not use the list.
    list.RemoveAll(TRUE);

    // The counts of the same searches.
    const Timing taskCount = BestOfTurns(
        [&] {
            doc.SetSearchMode();
            doc.SetSearchText(taskText);
            docRows = doc.GetDataCount(5000);
            // The query condition is reset after each count run, so the next run starts again from
            // search mode and the text alone.
            doc.ResetQueryCondition();
        },
        [&] {
            // The task count has one placeholder, so the text is bound once.
            rawRows = RawCount(raw,
                               QByteArray("Select Count(GUIDKey) AS [Count] From Primarytask Where IsDelete = 0 And "
                                          "Content")
                                   + kLike,
                               1, taskPattern);
        });
    pass &= Report("task search count", docRows, rawRows, taskCount);

    const Timing contactCount = BestOfTurns(
        [&] {
            doc.SetSearchMode();
            doc.SetSearchText(contactText);
            docRows = doc.GetDataCount(5120);
            doc.ResetQueryCondition();
        },
        [&] {
            // The same 20-term OR as the contact page, so 20 values are bound.
            rawRows = RawCount(raw,
                               "Select Count(a.GUIDKey) AS [Count] From AddressBook a LEFT JOIN AddressGroup g ON "
                               "a.GroupGUID = g.GUIDKey  Where a.IsDelete = 0 And "
                                   + ContactSearch(),
                               20, contactPattern);
        });
    pass &= Report("contact search count", docRows, rawRows, contactCount);

    sqlite3_close(raw);
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
