// Speed of the document's write and range-read paths against plain SQLite on
// the same files. Not run by the test suite: run it by hand in a build
// folder (the blank data files must lie beside it).
//
//   inserts:     NewData of 10,000 schedules in one transaction, against one
//                prepared positional INSERT binding the same values;
//                target: at least half the plain rate.
//   range reads: GetData(5010) for one month and for the whole year, against
//                a prepared SELECT with the same WHERE decoding the same
//                columns into a plain struct; target: at least a third.
//   single saves: NewData of one schedule in a transaction of its own, the
//                data folder claimed as the planner claims it, with the
//                claim's look at its record before each write against the
//                same saves without it; target: the look costs at most 10 %.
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

#include "data/QDTransaction.h"
#include "data/Schedule.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "platform/DataFolderLock.h"
#include "platform/Guid.h"
#include "BenchUtil.h"

using bench::Check;
using bench::BindText;
using bench::ColumnText;

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 7; // best of

struct PlainSchedule
{
    QString key;
    double createTime, modifyTime;
    QString content;
    int allday;
    double startTime, endTime;
    int repeat, isSetRepeatEndDate;
    double repeatStartDate, repeatEndDate;
    int repeatTime, repeatDayOfWeek, alarm, calendarType, category, repeatWeekOrder;
    double nextAlarmTime;
    int isDelete;
};

const char* const kRangeWhere =
    " Where IsDelete = 0 And ((StartTime <= ? And EndTime >= ?) or ((Repeat <> 0) And (RepeatStartDate <= ? And "
    "(IsSetRepeatEndDate = 0 or RepeatEndDate >= ?))))";

// 10,000 schedules spread over 2025, one in a hundred with a katakana
// character, no alarm, keys made beforehand.
std::vector<CSchedule> MakeSchedules()
{
    std::vector<CSchedule> rows(kRows);
    const COleDateTime yearStart(2025, 1, 1, 0, 0, 0);
    for (int i = 0; i < kRows; ++i) {
        CSchedule& s = rows[size_t(i)];
        s.SetGUIDKey(CreateGuidText());
        const COleDateTime start =
            yearStart + COleDateTimeSpan(long(i % 365), 8 + i % 10, (i * 7) % 60, 0);
        s.StartTime = start;
        s.EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
        s.SetCreateTime(start - COleDateTimeSpan(3.0));
        s.SetModifyTime(start - COleDateTimeSpan(2.0));
        s.NextAlarmTime = start;
        s.RepeatStartDate = start;
        s.RepeatEndDate = start;
        s.Content = QStringLiteral("회의 %1").arg(i);
        if (i % 100 == 0)
            s.Content += QStringLiteral(" \u30AC");
        s.Alarm = 0;
        s.Category = i % 5;
    }
    return rows;
}

struct Timing
{
    double document = 1e30;
    double raw = 1e30;
};

// Best of several runs of each side, the two sides taking turns, so that a
// busy moment of the machine hurts both alike.
Timing BestOfTurns(const std::function<void()>& prepareDocument, const std::function<void()>& runDocument,
                   const std::function<void()>& prepareRaw, const std::function<void()>& runRaw)
{
    Timing best;
    auto time = [](const std::function<void()>& prepare, const std::function<void()>& run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    for (int i = 0; i < kRuns; ++i) {
        best.document = std::min(best.document, time(prepareDocument, runDocument));
        best.raw = std::min(best.raw, time(prepareRaw, runRaw));
    }
    return best;
}

void BindDate(sqlite3_stmt* stmt, int index, const COleDateTime& date)
{
    const COleDateTime whole = NormalizeToSeconds(date);
    if (whole.GetStatus() == COleDateTime::valid)
        sqlite3_bind_double(stmt, index, whole.m_dt);
    else
        sqlite3_bind_null(stmt, index);
}

// Plain SQLite: one prepared positional INSERT in one transaction.
void RawInsert(const QString& path, const std::vector<CSchedule>& rows)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "INSERT INTO Schedule Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &stmt, nullptr),
          db, "prepare");
    for (const CSchedule& s : rows) {
        BindText(stmt, 1, s.GetGUIDKey());
        BindDate(stmt, 2, s.GetCreateTime());
        BindDate(stmt, 3, s.GetModifyTime());
        BindText(stmt, 4, ConvertSpecialChars(s.Content, 0));
        sqlite3_bind_int(stmt, 5, s.Allday);
        BindDate(stmt, 6, s.StartTime);
        BindDate(stmt, 7, s.EndTime);
        sqlite3_bind_int(stmt, 8, s.Repeat);
        sqlite3_bind_int(stmt, 9, s.IsSetRepeatEndDate);
        BindDate(stmt, 10, s.RepeatStartDate);
        BindDate(stmt, 11, s.RepeatEndDate);
        sqlite3_bind_int(stmt, 12, s.RepeatTime);
        sqlite3_bind_int(stmt, 13, s.RepeatDayOfWeek);
        sqlite3_bind_int(stmt, 14, s.Alarm);
        sqlite3_bind_int(stmt, 15, s.CalendarType);
        sqlite3_bind_int(stmt, 16, s.Category);
        sqlite3_bind_int(stmt, 17, s.RepeatWeekOrder);
        BindDate(stmt, 18, s.NextAlarmTime);
        sqlite3_bind_int(stmt, 19, s.IsDelete);
        Check(sqlite3_step(stmt), db, "step");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// Plain SQLite: the same range query, decoded into plain structs.
int RawRead(sqlite3* db, double from, double to)
{
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, (QByteArray("Select * From Schedule") + kRangeWhere).constData(), -1, &stmt, nullptr),
          db, "prepare read");
    sqlite3_bind_double(stmt, 1, to);
    sqlite3_bind_double(stmt, 2, from);
    sqlite3_bind_double(stmt, 3, to);
    sqlite3_bind_double(stmt, 4, from);
    std::vector<PlainSchedule> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        PlainSchedule p;
        p.key = ColumnText(stmt, 0);
        p.createTime = sqlite3_column_double(stmt, 1);
        p.modifyTime = sqlite3_column_double(stmt, 2);
        p.content = ConvertSpecialChars(ColumnText(stmt, 3), 1);
        p.allday = sqlite3_column_int(stmt, 4);
        p.startTime = sqlite3_column_double(stmt, 5);
        p.endTime = sqlite3_column_double(stmt, 6);
        p.repeat = sqlite3_column_int(stmt, 7);
        p.isSetRepeatEndDate = sqlite3_column_int(stmt, 8);
        p.repeatStartDate = sqlite3_column_double(stmt, 9);
        p.repeatEndDate = sqlite3_column_double(stmt, 10);
        p.repeatTime = sqlite3_column_int(stmt, 11);
        p.repeatDayOfWeek = sqlite3_column_int(stmt, 12);
        p.alarm = sqlite3_column_int(stmt, 13);
        p.calendarType = sqlite3_column_int(stmt, 14);
        p.category = sqlite3_column_int(stmt, 15);
        p.repeatWeekOrder = sqlite3_column_int(stmt, 16);
        p.nextAlarmTime = sqlite3_column_double(stmt, 17);
        p.isDelete = sqlite3_column_int(stmt, 18);
        out.push_back(std::move(p));
    }
    sqlite3_finalize(stmt);
    return int(out.size());
}

bool Report(const char* what, int rows, double docSeconds, double rawSeconds, double target)
{
    const double docRate = rows / docSeconds;
    const double rawRate = rows / rawSeconds;
    const double ratio = docRate / rawRate;
    const bool pass = ratio >= target;
    std::printf("%-22s %6d rows  document %10.0f rows/s  raw %10.0f rows/s  ratio %.2f (target %.2f)  %s\n", what,
                rows, docRate, rawRate, ratio, target, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    // Everything the run writes, the log included, stays in a folder of its own.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    bench::UsePrivateFolders(home);
    QCoreApplication app(argc, argv);

    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/KVEData.vdb"))) {
        std::fprintf(stderr, "KVEData.vdb is missing beside the program\n");
        return 2;
    }
    const std::vector<CSchedule> rows = MakeSchedules();
    bool pass = true;

    // ---- inserts: a fresh copy of the blank files for every run ------------
    int run = 0;
    QString docFolder, rawFolder;
    auto fresh = [&](QString& folder) {
        folder = home.filePath(QStringLiteral("run%1").arg(++run));
        bench::CopyBlankDataFiles(folder);
    };
    std::unique_ptr<CTrellaneDoc> doc;
    std::vector<CSchedule> written;
    const Timing insert = BestOfTurns(
        [&] {
            doc.reset();
            fresh(docFolder);
            doc = std::make_unique<CTrellaneDoc>(docFolder + QStringLiteral("/KVEData.vdb"),
                                                 docFolder + QStringLiteral("/KVEFile.vdb"));
            written = rows;
        },
        [&] {
            CQDTransaction transaction(doc->GetGeneralDatabase());
            for (CSchedule& s : written) {
                if (doc->NewData(&s, s.GetGUIDKey()) != 0)
                    std::exit(3);
            }
            transaction.Commit();
        },
        [&] { fresh(rawFolder); }, [&] { RawInsert(rawFolder + QStringLiteral("/KVEData.vdb"), rows); });
    pass &= Report("insert", kRows, insert.document, insert.raw, 0.5);

    // ---- range reads on the document's last file ---------------------------
    sqlite3* raw = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(docFolder + QStringLiteral("/KVEData.vdb")).constData(), &raw,
                          SQLITE_OPEN_READONLY, nullptr),
          raw, "open read");
    struct Range {
        const char* name;
        COleDateTime from, to;
    };
    const Range ranges[] = {
        {"range read, March", COleDateTime(2025, 3, 1, 0, 0, 0), COleDateTime(2025, 3, 31, 23, 59, 59)},
        {"range read, the year", COleDateTime(2025, 1, 1, 0, 0, 0), COleDateTime(2025, 12, 31, 23, 59, 59)},
    };
    for (const Range& r : ranges) {
        int docRows = 0;
        int rawRows = 0;
        CRecordPtrList list;
        const Timing read = BestOfTurns([&] { list.RemoveAll(TRUE); },
                                        [&] {
                                            doc->SetQueryStartDate(r.from);
                                            doc->SetQueryEndDate(r.to);
                                            if (doc->GetData(5010, list) != 0)
                                                std::exit(3);
                                            docRows = int(list.GetCount());
                                        },
                                        [] {}, [&] { rawRows = RawRead(raw, r.from.m_dt, r.to.m_dt); });
        if (docRows != rawRows) {
            std::fprintf(stderr, "%s: the document read %d rows, the raw query %d\n", r.name, docRows, rawRows);
            pass = false;
        }
        pass &= Report(r.name, docRows, read.document, read.raw, 1.0 / 3.0);
    }
    sqlite3_close(raw);
    doc.reset();

    // ---- single saves, the claim held, with and without its look --------
    {
        constexpr int kSaves = 500;
        QString folder;
        fresh(folder);
        CDataFolderLock& claim = CDataFolderLock::Process();
        if (claim.Hold({folder}, {folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb")})
            != CDataFolderLock::Held) {
            std::fprintf(stderr, "the data folder cannot be claimed: %s\n", claim.Problem().toUtf8().constData());
            return 2;
        }
        CTrellaneDoc saving(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
        int next = 0;
        const auto saves = [&](bool look) {
            return [&, look] {
                claim.SetLookBeforeEachWrite(look);
                for (int i = 0; i < kSaves; ++i) {
                    CSchedule s = rows[size_t(next++ % kRows)];
                    s.SetGUIDKey(CreateGuidText());
                    if (saving.NewData(&s, s.GetGUIDKey()) != 0)
                        std::exit(3);
                }
            };
        };
        const Timing single = BestOfTurns([] {}, saves(true), [] {}, saves(false));
        claim.SetLookBeforeEachWrite(true);
        const double cost = single.document / single.raw - 1.0;
        const bool met = cost <= 0.10;
        std::printf("single saves %6d saves  with the look %8.1f us/save  without %8.1f us/save  cost %+.1f %% "
                    "(target at most 10 %%)  %s\n",
                    kSaves, single.document / kSaves * 1e6, single.raw / kSaves * 1e6, cost * 100, met ? "PASS" : "FAIL");
        pass &= met;
        claim.Release();
    }

    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
