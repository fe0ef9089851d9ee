/*
 * Provides test doubles and a fixture for the schedule pane. CFakeControl stands in for the grid
 * control that the pane builds through CQdScheduleCtrl's factory. It logs every Invoke, answers a
 * handful of dispatch ids from its own appointment map and selection fields, and passes events
 * back through the sink the pane handed it. ScheduleFixture installs that factory and recording
 * lambdas in the shell hooks in SetUp, so each control built lands in controls and each dialog
 * request lands in calls. TearDown destroys the pane and then empties the factory and hooks again.
 * A pane must be built before Ctrl is used, and tests steer dialog outcomes through dialogAnswer,
 * choice, carryAnswer and editRecord.
 */
#pragma once
// Shared by the schedule pane and view tests: a fake grid control that
// records every call and keeps appointments as the real one answers for
// them, recording fakes in the shell's dialog slots, and a fixture with a
// real document on template copies and the clock at 2025-10-08 10:00
// (a Wednesday).
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "MonthGridSupport.h"
#include "data/Mask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Component.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "support/ScriptedPrompt.h"
#include "ui/ShellHooks.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"

namespace schedtest {

using gridtest::Day;
using testsupport::Prompt;

// A control that keeps appointments the way the grid answers for them.
class CFakeControl : public IComponentObject
{
public:
    // One stored appointment as Invoke id 1 receives it. Start, end and date come from the first
    // three arguments read as integers, and subject comes from the fourth; data and allDay are
    // changed later only through ids 219 and 220.
    struct Appointment {
        int start = 0, end = 0, date = 0;
        QString subject;
        int data = 0;
        bool allDay = false;
    };
    // One Invoke as the pane made it, appended to invokes in call order so tests can check what
    // was asked.
    struct InvokeCall {
        int dispid;
        DispatchKind kind;
        QVariantList args;
    };

    // Builds three nested focusable widgets: the outer one returned by Widget, grid inside it at
    // 2,2, and edit inside grid. Id 13 tells them apart by identity, so tests move focus between
    // grid and edit to change what the pane is told.
    explicit CFakeControl(QWidget* parent) : m_widget(new QWidget(parent))
    {
        m_widget->setFocusPolicy(Qt::StrongFocus);
        grid = new QWidget(m_widget);
        grid->setFocusPolicy(Qt::StrongFocus);
        grid->move(2, 2);
        edit = new QWidget(grid);
        edit->setFocusPolicy(Qt::StrongFocus);
    }

    HRESULT Invoke(int dispid, DispatchKind kind, const QVariantList& args, QVariant* result) override
    {
        // Logged before dispatch, so unknown ids and lookups of missing indices still show up in
        // invokes.
        invokes.push_back({dispid, kind, args});
        // Reads argument n as an integer, or 0 when fewer arguments came, so short calls never
        // index past args.
        const auto i = [&](int n) { return n < args.size() ? int(ComponentValueAsInteger(args[n])) : 0; };
        QVariant r;
        switch (dispid) {
        case 1: {
            Appointment a{i(0), i(1), i(2), args.value(3).toString(), 0, false};
            // Indices start at 1 and only grow, so a removed index is not handed out again until
            // id 3 resets the counter; add, add, remove 1, add gives index 3.
            const int index = nextIndex++;
            appointments[index] = a;
            r = QVariant::fromValue(qint16(index));
            break;
        }
        // True only if the index existed, since erase returns the number of entries removed.
        case 2: r = QVariant(appointments.erase(i(0)) > 0); break;
        // Clears every appointment and restarts numbering at 1.
        case 3: appointments.clear(); nextIndex = 1; break;
        case 5: r = QVariant(selectStart); break;
        case 6: r = QVariant(selectEnd); break;
        case 7: r = QVariant::fromValue(qint16(appointments.size())); break;
        case 8: r = QVariant::fromValue(qint16(selected)); break;
        case 9: selected = i(0); break;
        case 10: r = QVariant::fromValue(qint16(selectedLine)); break;
        case 13: {
            // Maps the window id in the first argument to a widget through the site; without a
            // site it counts as no widget.
            QWidget* w = site ? site->WidgetOf(args.value(0).value<WindowId>()) : nullptr;
            // Answers 1 for the in-place edit, 0 for grid or the outer widget, and -1 for any
            // other widget or an unknown id.
            r = QVariant::fromValue(qint16(w == edit ? 1 : (w == grid || w == m_widget ? 0 : -1)));
            break;
        }
        case 14: r = QVariant::fromValue(qint16(0)); break;
        // Reports the index the next add will get, not the highest one in use.
        case 18: r = QVariant::fromValue(qint16(nextIndex)); break;
        case 20: titleColours[i(0)] = args.value(1).value<OleColor>().value; break;
        // A property get returns the stored data, or 0 for an unknown index; any other kind writes
        // data but only onto an existing appointment, so a stray index creates no entry.
        case 219:
            if (kind == DispatchKind::PropertyGet) {
                const auto f = appointments.find(i(0));
                r = QVariant::fromValue(qint32(f == appointments.end() ? 0 : f->second.data));
            } else if (appointments.count(i(0))) {
                appointments[i(0)].data = i(1);
            }
            break;
        // Sets allDay only on an index that already exists.
        case 220:
            if (appointments.count(i(0)))
                appointments[i(0)].allDay = args.value(1).toBool();
            break;
        default: break;
        }
        // Every id, handled or not, returns S_OK; ids without a case leave result as an empty
        // QVariant.
        if (result)
            *result = r;
        return S_OK;
    }
    QWidget* Widget() override { return m_widget; }
    void SetEventSink(IComponentEventSink* s) override { sink = s; }

    // Delivers an event to the pane as the real control would; before a sink is set it does
    // nothing.
    void Fire(int dispid, const QVariantList& args)
    {
        if (sink)
            sink->OnEvent(dispid, args);
    }
    // Event_Modify of an appointment with new begin and end.
    void FireModify(int index, const QString& subject, const COleDateTime& begin, const COleDateTime& end,
                    bool allDay = false)
    {
        // Arguments in order: index, subject, an empty string, a 0, begin and end as OLE date
        // doubles, then allDay.
        Fire(12, {QVariant::fromValue(qint16(index)), subject, QString(), QVariant::fromValue(qint16(0)),
                  QVariant(begin.m_dt), QVariant(end.m_dt), QVariant(allDay)});
    }
    // The appointments in the order they were added: "date start-end subject".
    QStringList Listing() const
    {
        QStringList out;
        // std::map walks by ascending index, which is adding order since indices only grow; an
        // appointment on 2025-10-08 with start 600, end 660 and subject x lists as "10-08 600-660
        // x".
        for (const auto& [index, a] : appointments)
            out << QStringLiteral("%1 %2-%3 %4")
                       .arg(COleDateTime(double(a.date)).Format("%m-%d"))
                       .arg(a.start)
                       .arg(a.end)
                       .arg(a.subject);
        return out;
    }
    // The index of the first appointment on that day with the subject.
    int Find(const COleDateTime& day, const QString& subject) const
    {
        // Compares only the whole-day part, as the int truncation of m_dt, so any time on that day
        // matches; returns the lowest matching index or -1.
        for (const auto& [index, a] : appointments)
            if (a.date == int(day.m_dt) && a.subject == subject)
                return index;
        return -1;
    }

    std::map<int, Appointment> appointments;
    std::map<int, quint32> titleColours;
    std::vector<InvokeCall> invokes;
    int nextIndex = 1;
    // Stay -1 until a test or id 9 sets them; ids 8 and 10 just read them back.
    int selected = -1;
    int selectedLine = -1;
    // Returned by ids 5 and 6; tests set them as OLE date doubles to fake a selected time range.
    double selectStart = 0;
    double selectEnd = 0;
    // Both are filled by the fixture's factory; site is needed for id 13 and sink for Fire.
    IComponentEventSink* sink = nullptr;
    IComponentSite* site = nullptr;
    QWidget* grid = nullptr;
    QWidget* edit = nullptr;

private:
    QWidget* m_widget;
};

// What the dialog slots were asked.
struct DialogCall {
    // Which hook ran; each recording lambda fills only the fields its hook receives and leaves the
    // rest at their defaults.
    QString slot;
    BOOL newRecord = FALSE;
    int dataType = 0;
    COleDateTime start{}, end{};
    BOOL single = FALSE;
    int source = 0;
    // Set only by the carry-over hook; date stays default when no date pointer came.
    bool hasDate = false;
    COleDateTime date{};
};

class ScheduleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resets the shared scripted prompt so queued answers and recorded calls start empty in
        // each case.
        Prompt().Reset();
        // The settings key outlives a test: every case starts from the
        // defaults.
        theDoc->SetRegInt(QStringLiteral("ScheduleDayCtrlType"), 0);
        // Blanks the stored splitter sizes so one case's layout cannot carry into the next.
        for (const char* key : {"DaySplitter1", "DaySplitter2", "WeekSplitter1"})
            theDoc->SetRegString(QString::fromLatin1(key), QString());
        // Every control the pane asks for becomes a fake owned by controls, sized to the requested
        // rect and wired to the pane's site and sink before it is returned.
        CQdScheduleCtrl::SetFactory([this](QWidget* parent, const QRect& rect, int, IComponentSite* site,
                                           IComponentEventSink* sink, IComponentObject** object) {
            auto* fake = new CFakeControl(parent);
            fake->Widget()->setGeometry(rect);
            fake->site = site;
            fake->sink = sink;
            controls.push_back(std::unique_ptr<CFakeControl>(fake));
            *object = fake;
            return S_OK;
        });
        auto& hooks = ShellHooks();
        // Records the request, always answers that the item is not added as a task, lets
        // editRecord change the record as a user would in the dialog, then returns dialogAnswer.
        hooks.runScheduleDlg = [this](QWidget*, BOOL isNew, CBaseData* record, const COleDateTime& s,
                                      const COleDateTime& e, BOOL single, BOOL* addAsTask) {
            calls.push_back({.slot = QStringLiteral("schedule"), .newRecord = isNew, .dataType = record->GetDataType(), .start = s, .end = e, .single = single});
            if (addAsTask)
                *addAsTask = FALSE;
            if (editRecord)
                editRecord(record);
            return dialogAnswer;
        };
        // This hook gets only one time, so it is recorded as both start and end.
        hooks.runGoogleScheduleDlg = [this](QWidget*, CBaseData* record, const COleDateTime& s, BOOL single) {
            calls.push_back({.slot = QStringLiteral("google"), .newRecord = FALSE, .dataType = record->GetDataType(), .start = s, .end = s, .single = single});
            return dialogAnswer;
        };
        // Returns choice, which is -1 unless a test sets it.
        hooks.runRepeatChoice = [this](QWidget*, BOOL deleteMode) {
            calls.push_back({.slot = deleteMode ? QStringLiteral("choice-delete") : QStringLiteral("choice-modify")});
            return choice;
        };
        // Records the source and whether a date came with it, then returns carryAnswer.
        hooks.runSeriesCarryOver = [this](QWidget*, int source, CBaseData*, const COleDateTime* date) {
            DialogCall c{.slot = QStringLiteral("carry")};
            c.source = source;
            c.hasDate = date != nullptr;
            if (date)
                c.date = *date;
            calls.push_back(c);
            return carryAnswer;
        };
    }
    void TearDown() override
    {
        // The pane goes before its host window, and the factory and hooks are then emptied so no
        // later test calls lambdas holding this fixture's this.
        pane.reset();
        host.reset();
        CQdScheduleCtrl::SetFactory({});
        auto& hooks = ShellHooks();
        hooks.runScheduleDlg = {};
        hooks.runGoogleScheduleDlg = {};
        hooks.runRepeatChoice = {};
        hooks.runSeriesCarryOver = {};
        CScheduleView::SetDragRunner({});
    }

    // A pane of the kind (1 day, 7 week) showing the day, in a window.
    void MakePane(int kind, const COleDateTime& day, QSize size = QSize(800, 1000))
    {
        // The old pane is destroyed before host is replaced, because the pane is a child of the
        // old host.
        pane.reset();
        host = std::make_unique<uitest::CRecordingWidget>();
        host->resize(size);
        pane = std::make_unique<CScheduleView>(host.get());
        pane->setGeometry(QRect(QPoint(0, 0), size));
        // Only kind 1 switches the view kind and adds buttons; 7 or any other value keeps the
        // pane's default kind.
        if (kind == 1)
            pane->SetViewKind(1);
        pane->CreateScheduleCtrl();
        if (kind == 1)
            pane->CreateButtons();
        pane->SetDate(day);
        host->show();
        // Loading comes last, after the control exists, the date is set and the window is shown.
        pane->LoadSchedules();
    }
    // Needs at least one control built; returns the newest, so after a second MakePane it is the
    // new pane's control.
    CFakeControl& Ctrl() { return *controls.back(); }
    static void Pump()
    {
        // Three rounds let events posted while earlier posted events were being handled run as
        // well.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Stores a schedule; its key.
    QString Store(const QString& text, const COleDateTime& start, const COleDateTime& end, int repeat = 0,
                  int allDay = 0, std::function<void(CSchedule&)> more = {})
    {
        // Non-repeating schedules get 1900-01-01 as repeat start, repeating ones start where the
        // schedule starts; create and modify times are fixed at 2025-01-01 so tests can see
        // whether an action later rewrote the row.
        CSchedule s;
        s.Content = text;
        s.StartTime = start;
        s.EndTime = end;
        s.Allday = allDay;
        s.Repeat = WORD(repeat);
        s.RepeatStartDate = repeat ? start : COleDateTime(1900, 1, 1, 0, 0, 0);
        s.RepeatEndDate = COleDateTime(1900, 1, 1, 0, 0, 0);
        s.SetCreateTime(Day(2025, 1, 1));
        s.SetModifyTime(Day(2025, 1, 1));
        // more runs last, so it can override any field set above.
        if (more)
            more(s);
        // NewData returning nonzero fails the check but the test goes on, returning the key of a
        // row that may not be stored.
        EXPECT_EQ(theDoc->NewData(&s), 0);
        return s.GetGUIDKey();
    }
    // The stored live row of the key, if any.
    std::optional<CSchedule> Read(const QString& key, int dataType = DT_SCHEDULE)
    {
        // Reads every row of the type and returns a copy of the first one with the key that is not
        // marked deleted, or nullopt.
        CRecordPtrList list;
        theDoc->GetData(dataType, list);
        for (CBaseData* r : list)
            if (r->GetGUIDKey() == key && !r->IsDelete)
                return *static_cast<CSchedule*>(r);
        return std::nullopt;
    }
    // The query must name its count column n; returns -1 when the query fails or yields no row.
    int Count(const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = theDoc->QuerySelect(sql, params);
        return rs && !rs->IsEOF() ? rs->GetInt("n") : -1;
    }

    // Declared first, so it is destroyed last and the faked time holds through TearDown and the
    // other members' destruction.
    testsupport::CFakeClockScope clock{Day(2025, 10, 8, 10, 0, 0)};
    gridtest::CDocScope doc;
    std::vector<std::unique_ptr<CFakeControl>> controls;
    std::unique_ptr<uitest::CRecordingWidget> host;
    std::unique_ptr<CScheduleView> pane;
    std::vector<DialogCall> calls;
    // Cancel by default, so dialogs change nothing unless a test asks otherwise.
    int dialogAnswer = IDCANCEL;
    int choice = -1;
    int carryAnswer = 1;
    std::function<void(CBaseData*)> editRecord;
};

} // namespace schedtest
