#pragma once
// Helpers of the Outlook import tests: exported files written as Outlook
// writes them (UTF-8, CR LF), the computer's zone set to Asia/Seoul, and the
// import dialog run against the live document.
#include <QCheckBox>
#include <QDir>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>
#include <ctime>

#include "data/AddressBook.h"
#include "data/DocKit.h"
#include "data/MainTask.h"
#include "data/Plog.h"
#include "data/Schedule.h"
#include "exchange/OutlookSyncDlg.h"
#include "support/ScopedZone.h"
#include "support/ScriptedPrompt.h"
#include "ui/UiTestSupport.h"

namespace outlooktest {

using namespace doctest;

using testsupport::ScopedZone;

class OutlookFixture : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        m_export = m_dir.path() + QStringLiteral("/export");
        ASSERT_TRUE(QDir().mkpath(m_export));
    }

    // Writes text (UTF-8, line ends made CR LF) into the export folder.
    QString Write(const QString& name, const QByteArray& text)
    {
        QByteArray bytes = text;
        bytes.replace("\r\n", "\n");
        bytes.replace("\n", "\r\n");
        const QString path = m_export + u'/' + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    // Ticks the boxes (by id), answers the picker with paths and presses OK.
    // The dialog's result: 0 while it stays open.
    int Run(COutlookSyncDlg& dialog, const std::vector<int>& boxes, const QStringList& paths)
    {
        dialog.show();
        for (int id : boxes)
            dialog.GetCheckBox(id)->setChecked(true);
        testsupport::Prompt().QueuePaths(paths);
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        return dialog.isVisible() ? 0 : dialog.result();
    }

    // Stores every kept record as the frame's import command does; the
    // numbers stored of each kind.
    QList<int> Store(COutlookSyncDlg& dialog)
    {
        QList<int> counts;
        for (const QList<CBaseData*>& list :
             {dialog.GetScheduleList(), dialog.GetTaskList(), dialog.GetMemoList(), dialog.GetAddressList()}) {
            int n = 0;
            for (CBaseData* record : list)
                n += m_doc->NewData(record) == 0 ? 1 : 0;
            counts << n;
        }
        return counts;
    }

    template <typename T>
    static QList<T*> Of(const QList<CBaseData*>& list)
    {
        QList<T*> out;
        for (CBaseData* r : list)
            if (auto* t = dynamic_cast<T*>(r))
                out << t;
        return out;
    }

    static const CSchedule* BySubject(const QList<CBaseData*>& list, const QString& subject)
    {
        for (CSchedule* s : Of<CSchedule>(list))
            if (s->Content.startsWith(subject + QStringLiteral("\r\n")))
                return s;
        return nullptr;
    }

    ScopedZone m_zone{"Asia/Seoul"};
    uitest::ScopedSkin m_skin{uitest::ProbeAtlas()};
    QString m_export;
};

// The calendar export of the tests: a zone for Asia/Seoul, and the summary
// of the first event folded inside its first Korean character.
inline QByteArray CalendarFixture()
{
    QByteArray text = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Trellane tests//KO
BEGIN:VTIMEZONE
TZID:Asia/Seoul
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:+0900
TZOFFSETTO:+0900
TZNAME:KST
END:STANDARD
END:VTIMEZONE
BEGIN:VEVENT
UID:meeting
DTSTAMP:20250101T000000Z
SUMMARY:주간 회의
DESCRIPTION:안건\n정리
DTSTART;TZID=Asia/Seoul:20250512T100000
DTEND;TZID=Asia/Seoul:20250512T110000
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-PT15M
END:VALARM
END:VEVENT
BEGIN:VEVENT
UID:utc
SUMMARY:utc
DTSTART:20250513T010000Z
DTEND:20250513T020000Z
END:VEVENT
BEGIN:VEVENT
UID:holiday
SUMMARY:어린이날
DTSTART;VALUE=DATE:20250505
DTEND;VALUE=DATE:20250506
END:VEVENT
BEGIN:VEVENT
UID:days
SUMMARY:연휴
DTSTART;VALUE=DATE:20250501
DTEND;VALUE=DATE:20250504
END:VEVENT
BEGIN:VEVENT
UID:notitle
SUMMARY:NOTITLE
DTSTART:20250514T090000
END:VEVENT
BEGIN:VEVENT
UID:lower
SUMMARY:notitle
DTSTART:20250514T090000
END:VEVENT
BEGIN:VEVENT
UID:weekly
SUMMARY:격주
DTSTART:20250515T090000
DTEND:20250515T100000
RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE
END:VEVENT
BEGIN:VEVENT
UID:yearly
SUMMARY:매년
DTSTART:20250601T090000
RRULE:FREQ=YEARLY
END:VEVENT
BEGIN:VEVENT
UID:yearly2
SUMMARY:격년
DTSTART:20250602T090000
RRULE:FREQ=YEARLY;INTERVAL=2
END:VEVENT
BEGIN:VEVENT
UID:tuesday
SUMMARY:둘째 화요일
DTSTART:20250513T090000
RRULE:FREQ=MONTHLY;BYDAY=2TU
END:VEVENT
BEGIN:VEVENT
UID:friday
SUMMARY:마지막 금요일
DTSTART:20250530T090000
RRULE:FREQ=MONTHLY;BYDAY=-1FR
END:VEVENT
BEGIN:VEVENT
UID:count
SUMMARY:닷새
DTSTART:20250501T090000
RRULE:FREQ=DAILY;COUNT=5
END:VEVENT
BEGIN:VEVENT
UID:a45
SUMMARY:알림45
DTSTART:20250520T090000
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-PT45M
END:VALARM
END:VEVENT
BEGIN:VEVENT
UID:a1d
SUMMARY:알림1일
DTSTART:20250521T090000
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER;RELATED=END:-PT5M
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-P1D
END:VALARM
END:VEVENT
BEGIN:VEVENT
UID:a1w
SUMMARY:알림1주
DTSTART:20250522T090000
BEGIN:VALARM
ACTION:DISPLAY
TRIGGER:-P1W
END:VALARM
END:VEVENT
BEGIN:VEVENT
UID:weekly
RECURRENCE-ID:20250519T090000
SUMMARY:변경된 회차
DTSTART:20250519T100000
END:VEVENT
BEGIN:VEVENT
UID:nostart
SUMMARY:시작 없음
END:VEVENT
BEGIN:VEVENT
UID:badstart
SUMMARY:없는 날
DTSTART:20250231T090000
END:VEVENT
BEGIN:VTODO
UID:t1
SUMMARY:보고서
DESCRIPTION:  초안  
PRIORITY:1
END:VTODO
BEGIN:VTODO
UID:t2
SUMMARY:보고서2
END:VTODO
BEGIN:VJOURNAL
UID:j1
DESCRIPTION:메모
END:VJOURNAL
BEGIN:VJOURNAL
UID:j2
END:VJOURNAL
END:VCALENDAR
)";
    // Fold the first summary after the first two bytes of "주".
    const QByteArray summary = QByteArray("SUMMARY:") + QByteArray("주간").left(2);
    text.replace(summary, summary + "\r\n ");
    return text;
}

// The contacts export: a 3.0 card in UTF-8, a group, and a 2.1 card in
// CP949 quoted-printable.
inline QByteArray ContactsFixture()
{
    return R"(BEGIN:VCARD
VERSION:3.0
FN:김철수
N:김;철수;;;
TEL;TYPE=CELL:010-1111-2222
TEL;TYPE=WORK,VOICE:02-333-4444
TEL;TYPE=HOME,VOICE:02-555-6666
TEL;TYPE=WORK,FAX:02-777-8888
TEL;TYPE=HOME,FAX:02-999-0000
TEL;TYPE=CELL:010-9999-9999
EMAIL;TYPE=INTERNET:
EMAIL;TYPE=INTERNET:  b@x.kr  
CATEGORIES:Family,Friends
BDAY:1980-05-07
ADR;TYPE=HOME:;;;서울;;;
ADR;TYPE=WORK:;;판교로 1;성남시;경기도;13487;대한민국
URL:<http://a.kr>
NOTE:첫 줄\n둘째 줄
REV:20250101T000000Z
END:VCARD
BEGIN:VCARD
VERSION:4.0
KIND:group
FN:동호회
END:VCARD
BEGIN:VCARD
VERSION:2.1
N;CHARSET=ks_c_5601-1987;ENCODING=QUOTED-PRINTABLE:=C8=AB;=B1=E6=B5=BF
FN;CHARSET=ks_c_5601-1987;ENCODING=QUOTED-PRINTABLE:=C8=AB=B1=E6=B5=BF
TEL;CELL:010-1234-5678
NOTE;ENCODING=QUOTED-PRINTABLE:abc=
def
END:VCARD
)";
}

} // namespace outlooktest
