/*
 * Tests store tasks straight into the document, build a day or week pane over it, and read rows
 * back with SQL to compare stored state with what the list shows. SetUp clears the sort and
 * multi-line settings and routes the shell's three dialog hooks into lambdas that append a
 * DialogCall to calls and return whatever answer the test set beforehand. TearDown destroys the
 * pane, then empties those hooks and the drag runner. The pane loads its tasks when MakePane runs,
 * so tests store their tasks first. The cell helpers (CellOf, PointIn, Select) all go through
 * List() and need a pane to exist.
 */
#pragma once
// Shared by the task pane, status pop-up and carry-over tests: a real
// document on template copies, the clock at 2025-10-08 09:00 (a Wednesday),
// recording fakes in the shell's dialog slots, and a task pane in a host
// window that records what reaches it.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MonthGridSupport.h"
#include "data/Mask.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "support/ScriptedPrompt.h"
#include "ui/GXBodyWnd.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ShellHooks.h"
#include "views/calendar/TaskView.h"

namespace tasktest {

using gridtest::Day;
using testsupport::Prompt;

// Stands for "no date" in the repeat start, repeat end and delay fields that Store fills.
inline const COleDateTime kNoDate(1900, 1, 1, 0, 0, 0);

// What the dialog slots were asked.
struct DialogCall {
    QString slot;
    BOOL newRecord = FALSE;
    bool hasDate = false;
    COleDateTime date{};
    int source = 0;
    QString key{}; // the record's key
};

// Three rounds, because handling one posted event can post another, and a single pass would leave
// that one undelivered.
inline void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class TaskFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empty values reset the sort keys and the multi-line layout, so settings a previous test
        // changed do not carry over.
        Prompt().Reset();
        for (const char* key : {"TaskSort1", "TaskSort2", "TaskSort1Type", "TaskSort2Type", "TaskSort3Type",
                                "TaskMultiLineDay", "TaskMultiLineWeek"})
            theDoc->SetRegString(QString::fromLatin1(key), QString());
        auto& hooks = ShellHooks();
        // Records the request, lets editTask change the record as a user would in the dialog, then
        // returns dialogAnswer (IDCANCEL unless the test changes it).
        hooks.runTaskDlg = [this](QWidget*, BOOL isNew, CBaseData* record, const COleDateTime* date,
                                  std::unique_ptr<CBaseData>*) {
            DialogCall c{.slot = QStringLiteral("task"), .newRecord = isNew, .hasDate = date != nullptr, .date = date ? *date : COleDateTime()};
            c.key = record->GetGUIDKey();
            calls.push_back(c);
            if (editTask)
                editTask(static_cast<CPrimaryTask*>(record));
            return dialogAnswer;
        };
        // deleteMode only picks the slot name; the answer is choice, -1 by default.
        hooks.runRepeatChoice = [this](QWidget*, BOOL deleteMode) {
            calls.push_back({.slot = deleteMode ? QStringLiteral("choice-delete") : QStringLiteral("choice-modify")});
            return choice;
        };
        // A null series is recorded with an empty key; the answer is carryAnswer, 1 by default.
        hooks.runSeriesCarryOver = [this](QWidget*, int source, CBaseData* series, const COleDateTime* date) {
            DialogCall c{.slot = QStringLiteral("carry")};
            c.source = source;
            c.hasDate = date != nullptr;
            if (date)
                c.date = *date;
            c.key = series ? series->GetGUIDKey() : QString();
            calls.push_back(c);
            return carryAnswer;
        };
    }
    void TearDown() override
    {
        // The pane goes first, so it is destroyed while the hooks still point at this fixture.
        host.reset();
        auto& hooks = ShellHooks();
        hooks.runTaskDlg = {};
        hooks.runRepeatChoice = {};
        hooks.runSeriesCarryOver = {};
        // A test may install a drag runner; clearing it keeps it out of the next test.
        CTaskView::SetDragRunner({});
    }

    // A pane of the kind (1 day, 7 week) showing the day, in a window.
    void MakePane(int kind, const COleDateTime& day, QSize size = QSize(400, 500))
    {
        // Any earlier host and its pane are destroyed first, so only one pane exists at a time.
        host.reset();
        host = std::make_unique<uitest::CRecordingWidget>();
        host->resize(size);
        pane = new CTaskView(host.get());
        pane->SetPaneKind(kind);
        pane->InitList();
        pane->setGeometry(QRect(QPoint(0, 0), size));
        pane->SetDate(day);
        host->show();
        // Runs after show, once kind, list and date are set, so the loaded tasks are those of the
        // given day or week.
        pane->LoadTasks();
    }
    CGXSmartListCtrl* List() const { return pane->GetList(); }

    // Stores a task; its key.
    QString Store(const QString& text, const COleDateTime& date, int status = 6, int priority = 3, int repeat = 0,
                  std::function<void(CPrimaryTask&)> more = {})
    {
        // Defaults are status 6, priority 3 and no repeat. RepeatStartDate takes the task date
        // only when repeat is nonzero. Create and modify times are fixed at 2025-01-01. more runs
        // last and may override any field.
        CPrimaryTask t;
        t.Content = text;
        t.TaskDate = date;
        t.Status = WORD(status);
        t.Priority = WORD(priority);
        t.Repeat = WORD(repeat);
        t.RepeatStartDate = repeat ? date : kNoDate;
        t.RepeatEndDate = kNoDate;
        t.DelayTime = kNoDate;
        t.SetCreateTime(Day(2025, 1, 1));
        t.SetModifyTime(Day(2025, 1, 1));
        if (more)
            more(t);
        // A result of 0 is expected from NewData, and the key returned is the one the task holds
        // after NewData runs.
        EXPECT_EQ(theDoc->NewData(&t), 0);
        return t.GetGUIDKey();
    }
    // Every stored task row, deleted ones included.
    std::vector<CPrimaryTask> AllTasks()
    {
        // Rows are read until the recordset reports EOF; a null recordset gives an empty vector.
        std::vector<CPrimaryTask> out;
        CQDRecordsetPtr rs = theDoc->QuerySelect(QStringLiteral("Select * From PrimaryTask"));
        for (; rs && !rs->IsEOF();) {
            CPrimaryTask t;
            theDoc->SetRSToBaseData(rs.get(), &t, FALSE, FALSE, TRUE);
            out.push_back(t);
        }
        return out;
    }
    // Linear search that includes deleted rows; nullopt when no row has the key.
    std::optional<CPrimaryTask> Read(const QString& key)
    {
        for (const CPrimaryTask& t : AllTasks())
            if (t.GetGUIDKey() == key)
                return t;
        return std::nullopt;
    }
    // Same rows as AllTasks, less those with IsDelete set.
    std::vector<CPrimaryTask> LiveTasks()
    {
        std::vector<CPrimaryTask> out;
        for (const CPrimaryTask& t : AllTasks())
            if (!t.IsDelete)
                out.push_back(t);
        return out;
    }
    // The query must return a column named n; -1 means the query failed or returned no row.
    int Count(const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = theDoc->QuerySelect(sql, params);
        return rs && !rs->IsEOF() ? rs->GetInt("n") : -1;
    }
    // "column:content" of every cell in list order.
    QStringList Cells() const
    {
        QStringList out;
        GXPOSITION pos = List()->GetFirstCellPosition();
        while (pos) {
            GXCell* cell = List()->GetNextCell(pos);
            const auto* t = static_cast<const CPrimaryTask*>(cell->GetItem());
            out << QStringLiteral("%1:%2").arg(cell->GetColumn()).arg(t->Content);
        }
        return out;
    }
    // Contents by row, in row order.
    QStringList RowContents() const
    {
        QStringList out;
        for (int row = 0;; ++row) {
            GXCell* cell = List()->FindCell(row, -1);
            if (!cell)
                break;
            out << static_cast<const CPrimaryTask*>(cell->GetItem())->Content;
        }
        return out;
    }
    // Returns the first match in list order, so with duplicate contents the later cells are never
    // found; nullptr if nothing matches.
    GXCell* CellOf(const QString& content) const
    {
        GXPOSITION pos = List()->GetFirstCellPosition();
        while (pos) {
            GXCell* cell = List()->GetNextCell(pos);
            if (static_cast<const CPrimaryTask*>(cell->GetItem())->Content == content)
                return cell;
        }
        return nullptr;
    }
    // The -1, -1, false call runs before the target is selected, so an earlier selection does not
    // remain beside it.
    void Select(GXCell* cell)
    {
        ASSERT_NE(cell, nullptr);
        List()->SelectCellAt(-1, -1, false);
        List()->SelectCellAt(cell->GetRow(), cell->GetColumn(), true);
    }
    // A point inside a cell's column, in body coordinates.
    QPoint PointIn(const GXCell* cell, int column) const
    {
        // x is 5 px right of the column's left edge and y is the row's vertical centre; a row
        // spanning 20..40 in column 0 at left 0 gives (5, 30).
        const QRect row = List()->GetBody()->RowRect(cell->GetRow());
        return QPoint(List()->GetColumnLeft(column) + 5, row.center().y());
    }

    // Declared before doc, so the document is built, and later torn down, under the fake clock.
    testsupport::CFakeClockScope clock{Day(2025, 10, 8, 9, 0, 0)};
    gridtest::CDocScope doc;
    std::unique_ptr<uitest::CRecordingWidget> host;
    CTaskView* pane = nullptr;
    std::vector<DialogCall> calls;
    int dialogAnswer = IDCANCEL;
    int choice = -1;
    int carryAnswer = 1;
    std::function<void(CPrimaryTask*)> editTask;
};

} // namespace tasktest
