#pragma once
// A year of a heavy user's data, as the benchmarks that measure years of it
// build it: 2,000 appointments (300 repeating), 3,000 tasks, 1,000 journal
// entries (200 with an attachment of 50-500 KB), 500 contacts and 50 goals
// with three middle steps each, all written through the document as the
// planner writes them (one outer transaction per year, so that building
// the set does not cost a disk flush per record).
#include <QRandomGenerator>
#include <QString>

#include <cstdio>

#include "AttachFile.h"
#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/QDTransaction.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"

namespace bench {

constexpr int kAppointments = 2000;
constexpr int kRepeating = 300;
constexpr int kTasks = 3000;
constexpr int kJournal = 1000;
constexpr int kWithFile = 200;
constexpr int kContacts = 500;
constexpr int kGoals = 50;
constexpr int kSteps = 3;
constexpr double kFirstDay = 43831.0; // 2020-01-01
// Says what failed on stderr; false.
inline bool Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

inline QString Words(QRandomGenerator& gen, int count)
{
    static const char16_t* const words[] = {u"회의", u"보고서", u"점심", u"운동", u"가족", u"여행", u"project",
                                            u"review", u"계획", u"정리", u"연락", u"준비", u"meeting", u"독서"};
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += u' ';
        text += QString::fromUtf16(words[gen.bounded(int(std::size(words)))]);
        if (gen.bounded(4) == 0)
            text += QString::number(gen.bounded(1000));
    }
    return text;
}

// One year of records, written through the document; the attachments are
// left out where scratch (the folder their files are made in) is empty.
// attachmentScale scales the attachments' sizes: 50-500 KB at 1.0.
inline bool AddYear(CTrellaneDoc& doc, int year, const QString& scratch, double attachmentScale = 1.0)
{
    QRandomGenerator gen(quint32(1000 + year));
    const double first = kFirstDay + year * 365.0;
    CQDTransaction general(doc.GetGeneralDatabase());
    CQDTransaction files(doc.GetFileDatabase());
    for (int n = 0; n < kAppointments; ++n) {
        CSchedule s;
        const double day = first + gen.bounded(365);
        s.Content = Words(gen, 4);
        s.StartTime = COleDateTime(day + (8 + gen.bounded(10)) / 24.0);
        s.EndTime = COleDateTime(s.StartTime.m_dt + 1.0 / 24.0);
        s.SetCreateTime(COleDateTime(day));
        s.SetModifyTime(COleDateTime(day));
        if (n < kRepeating) {
            s.Repeat = 3;
            s.RepeatDayOfWeek = WORD(1 << gen.bounded(7));
            s.RepeatStartDate = COleDateTime(day);
            s.IsSetRepeatEndDate = 1;
            s.RepeatEndDate = COleDateTime(day + 90);
        }
        if (doc.NewData(&s) != 0)
            return Fail("appointment");
    }
    for (int n = 0; n < kTasks; ++n) {
        CPrimaryTask t;
        const double day = first + gen.bounded(365);
        t.Content = Words(gen, 5);
        t.TaskDate = COleDateTime(day);
        t.Status = WORD(gen.bounded(7));
        t.Priority = WORD(gen.bounded(10));
        t.SetCreateTime(COleDateTime(day));
        t.SetModifyTime(COleDateTime(day));
        if (doc.NewData(&t) != 0)
            return Fail("task");
    }
    QByteArray body;
    for (int n = 0; n < kJournal; ++n) {
        CPlog p;
        const double day = first + n * 365.0 / kJournal;
        p.Content = Words(gen, 30);
        p.Group.Content = QStringLiteral("일기 %1").arg(n % 5);
        p.SetCreateTime(COleDateTime(day));
        p.SetModifyTime(COleDateTime(day));
        if (doc.NewData(&p) != 0)
            return Fail("journal entry");
        if (scratch.isEmpty() || n % (kJournal / kWithFile) != 0)
            continue;
        // Attachments are photos and documents: bytes that do not compress.
        body.resize(int((50 + gen.bounded(451)) * 1024 * attachmentScale) / 4 * 4);
        gen.fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
        if (!bench::AttachFile(doc, p.GetGUIDKey(), QStringLiteral("사진%1-%2.jpg").arg(year).arg(n), body, scratch,
                               COleDateTime(day)))
            return Fail("attachment");
    }
    for (int n = 0; n < kContacts; ++n) {
        CAddressBook a;
        a.Name = QStringLiteral("김%1 %2").arg(year).arg(n);
        a.Email = QStringLiteral("person%1.%2@example.org").arg(year).arg(n);
        a.MobilePhone = QStringLiteral("010-%1-%2").arg(1000 + year).arg(1000 + n);
        a.Company = Words(gen, 2);
        a.HomeAddress = Words(gen, 3);
        a.Memo = Words(gen, 8);
        a.Group.Content = QStringLiteral("그룹 %1").arg(n % 4);
        a.SetCreateTime(COleDateTime(first));
        a.SetModifyTime(COleDateTime(first));
        if (doc.NewData(&a) != 0)
            return Fail("contact");
    }
    for (int n = 0; n < kGoals; ++n) {
        CGoalSet g;
        g.Content = Words(gen, 6);
        g.Mission = Words(gen, 4);
        g.SetCreateTime(COleDateTime(first));
        g.SetModifyTime(COleDateTime(first));
        for (int s = 0; s < kSteps; ++s) {
            auto* step = new CMiddleStep;
            step->Content = Words(gen, 4);
            step->LimitDateStep = COleDateTime(first + 100 * s);
            step->SetCreateTime(COleDateTime(first));
            step->SetModifyTime(COleDateTime(first));
            g.AddDataPos(step);
        }
        if (doc.NewData(&g) != 0)
            return Fail("goal");
    }
    return files.Commit() && general.Commit();
}

} // namespace bench
