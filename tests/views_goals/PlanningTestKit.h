/*
 * Sets up planning view tests around a document whose clock, message prompts and dialogs are all
 * scripted. PlanningFixture::SetUp resets the prompts and moves the clock to kNow before the base
 * fixture runs, then installs the document services and CScriptedDialogs; TearDown uninstalls both
 * before the base teardown and then fails the test if any queued prompt answer or dialog answer
 * was not used. Tests therefore queue every answer before the command that opens the prompt or
 * dialog. Block and Unblock put SQL triggers on the data file so a test can make the store refuse
 * a kind of statement.
 */
#pragma once
// Shared by the goal, mission and main-task view tests: a document on fresh
// template copies (the program's theDoc), the clock at 2025-03-07 09:10:00,
// the scripted message boxes, a scripted dialog factory, and direct access
// to the data file for triggers and checks.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "../data/DocTestSupport.h"
#include "data/QDRecordset.h"
#include "../ui/UiTestSupport.h"
#include "data/GoalSet.h"
#include "data/Mission.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "ui/DocServicesImpl.h"
#include "views/planning/PlanningDialogFactory.h"

namespace plantest {

using testsupport::Prompt;

inline const COleDateTime kNow(2025, 3, 7, 9, 10, 0);

// The command id travels in wParam with lParam 0; the handler's result is returned.
inline LRESULT Command(QObject* target, UINT id)
{
    return SendMessage(target, WM_COMMAND, WPARAM(id), 0);
}

inline void Pump()
{
    // Three rounds, so events posted while handling earlier posted events also run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Answers each dialog from a queue; every call is recorded with the flag
// and parent it got.
class CScriptedDialogs : public IPlanningDialogFactory
{
public:
    // One dialog run as the code asked for it; newRecord stays -1 for the schedule and task
    // dialogs, which take no such flag, and content and date are set only for the kinds that hand
    // them in.
    struct Call {
        QString kind;
        QWidget* parent = nullptr;
        int newRecord = -1;
        QString content; // the text handed in
        COleDateTime date;
    };
    struct Answer {
        int result = IDOK;
        // Fills the record (or the text) as the user would.
        std::function<void(CBaseData* record, QString& text)> fill;
    };

    std::vector<Call> calls;
    std::deque<Answer> answers;

    // Answers are used first in, first out, one per dialog run, whatever the dialog's kind.
    void Queue(int result, std::function<void(CBaseData*, QString&)> fill = {})
    {
        answers.push_back({result, std::move(fill)});
    }

    int RunMission(QWidget* parent, int newRecord, CMission* mission) override
    {
        // A local: a fill that writes the text changes nothing the caller sees.
        QString text;
        return Run(MakeCall("mission", parent, newRecord), mission, text);
    }
    int RunGoalSet(QWidget* parent, int newRecord, CGoalSet* goal) override
    {
        QString text;
        return Run(MakeCall("goal", parent, newRecord), goal, text);
    }
    int RunMainTask(QWidget* parent, int newRecord, QString& text) override
    {
        // No record: the fill writes the caller's own text, and the call records that text as it
        // was before the fill.
        return Run(MakeCall("maintask", parent, newRecord, text), nullptr, text);
    }
    int RunAddToSchedule(QWidget* parent, const QString& content, const COleDateTime& date,
                         CSchedule* schedule) override
    {
        // A copy: the fill cannot change the caller's content.
        QString text = content;
        return Run(MakeCall("schedule", parent, -1, content, date), schedule, text);
    }
    int RunAddToPrimaryTask(QWidget* parent, const QString& content, const COleDateTime& date,
                            CPrimaryTask* task) override
    {
        QString text = content;
        return Run(MakeCall("task", parent, -1, content, date), task, text);
    }

private:
    static Call MakeCall(const char* kind, QWidget* parent, int newRecord, const QString& content = QString(),
                         const COleDateTime& date = COleDateTime())
    {
        Call call;
        call.kind = QString::fromLatin1(kind);
        call.parent = parent;
        call.newRecord = newRecord;
        call.content = content;
        call.date = date;
        return call;
    }
    int Run(const Call& call, CBaseData* record, QString& text)
    {
        // The call is recorded before the queue is checked, so an unscripted dialog still shows in
        // calls.
        calls.push_back(call);
        if (answers.empty()) {
            ADD_FAILURE() << "dialog " << call.kind.toStdString() << " not scripted";
            // An unscripted dialog fails the test and is reported to the code under test as
            // cancelled.
            return IDCANCEL;
        }
        Answer a = answers.front();
        answers.pop_front();
        if (a.result == IDOK && a.fill)
            a.fill(record, text);
        return a.result;
    }
};

class PlanningFixture : public doctest::DocFixture
{
protected:
    void SetUp() override
    {
        Prompt().Reset();
        // The clock is set before the base SetUp, so everything the base SetUp does already runs
        // at kNow.
        m_clock->Set(kNow);
        DocFixture::SetUp();
        IDocServices::Install(&m_services);
        IPlanningDialogFactory::Install(&m_dialogs);
    }
    void TearDown() override
    {
        IPlanningDialogFactory::Install(nullptr);
        IDocServices::Install(nullptr);
        DocFixture::TearDown();
        EXPECT_EQ(Prompt().PendingAnswers(), 0);
        EXPECT_TRUE(m_dialogs.answers.empty());
    }

    // Takes the message id first; the prompt's own queue takes the answer first.
    static void Answer(int id, int answer = IDOK) { Prompt().QueueAnswer(answer, id); }

    // Rows of a query on the data file, columns joined with "|".
    QStringList Rows(const QString& sql)
    {
        QStringList rows;
        CQDRecordsetPtr rs = Db().Select(sql);
        // A failed query becomes one row reading "query failed", so a comparison fails with a
        // visible reason.
        if (!rs)
            return {QStringLiteral("query failed")};
        for (; !rs->IsEOF(); rs->MoveNext()) {
            QStringList cols;
            for (int i = 0; i < rs->GetColumnCount(); ++i)
                cols << rs->GetValueAt(i).ToString();
            rows << cols.join(u'|');
        }
        return rows;
    }
    void Exec(const QString& sql) { ASSERT_TRUE(Db().QueryExecute(sql)) << sql.toStdString(); }
    // Every statement of the kind on the table fails while blocked.
    void Block(const char* table, const char* operation)
    {
        // Creates block_<operation>, e.g. block_INSERT BEFORE INSERT ON Mission; the name carries
        // only the operation, so one block per operation exists at a time and Unblock needs no
        // table.
        ASSERT_TRUE(Db().QueryExecute(QStringLiteral("CREATE TRIGGER block_%1 BEFORE %1 ON %2 BEGIN "
                                                     "SELECT RAISE(ABORT, 'blocked'); END")
                                          .arg(QLatin1String(operation), QLatin1String(table))));
    }
    void Unblock(const char* operation)
    {
        ASSERT_TRUE(Db().QueryExecute(QStringLiteral("DROP TRIGGER block_%1").arg(QLatin1String(operation))));
    }

    // Built with the fixture object, so the skin is in place before SetUp runs.
    uitest::ScopedSkin m_skin{uitest::RealAtlas()};
    CDocServicesImpl m_services;
    CScriptedDialogs m_dialogs;
};

} // namespace plantest
