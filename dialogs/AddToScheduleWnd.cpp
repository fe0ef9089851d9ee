/*
 * Builds the schedule quick-add pop-up's all-day box and separate date and time pickers for start
 * and end. InitFields places the pickers on the handed day. SaveRecord combines each date picker
 * with its time picker, widens the result over whole days when all-day is ticked, and refuses an
 * end before the start.
 */
#include "dialogs/AddToScheduleWnd.h"

#include <QCheckBox>

#include "common/DateUtil.h"
#include "data/Schedule.h"
#include "dialogs/TaskFields.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kAddToScheduleWndRowHeight = 22;

} // namespace

CAddToScheduleWnd::CAddToScheduleWnd(QWidget* parent)
    : CQuickAddDlg(parent, 1, IDS_10040, IDC_CONTENT, 50, 62)
    , m_date(COleDateTime::GetCurrentTime())
{
    AddLabel(QStringLiteral("날짜/시간 설정"), QRect(10, 104, 120, kAddToScheduleWndRowHeight));
    m_allDay = new QCheckBox(QStringLiteral("종일 일정"), this);
    m_allDay->setObjectName(QString::number(IDC_ALLDAY));
    m_allDay->setGeometry(260, 104, 100, kAddToScheduleWndRowHeight);
    AddLabel(QStringLiteral("시  작"), QRect(10, 132, 50, kAddToScheduleWndRowHeight));
    AddLabel(QStringLiteral("종  료"), QRect(10, 160, 50, kAddToScheduleWndRowHeight));
    auto picker = [this](int id, const QRect& r, BOOL time) {
        auto* p = new CQDDateTimeCtrl(this);
        p->setObjectName(QString::number(id));
        p->setGeometry(r);
        SetDatePickerFormat(p, time);
        return p;
    };
    m_startDate = picker(IDC_START_DATE, QRect(62, 132, 150, kAddToScheduleWndRowHeight), FALSE);
    m_startTime = picker(IDC_START_TIME, QRect(220, 132, 110, kAddToScheduleWndRowHeight), TRUE);
    m_endDate = picker(IDC_END_DATE, QRect(62, 160, 150, kAddToScheduleWndRowHeight), FALSE);
    m_endTime = picker(IDC_END_TIME, QRect(220, 160, 110, kAddToScheduleWndRowHeight), TRUE);
}

void CAddToScheduleWnd::InitFields()
{
    // Without a record, the pop-up opens as not all-day.
    int allDay = m_record ? (m_record->Allday ? 1 : 0) : 0;
    COleDateTime start, end;
    HalfHourPreset(m_date, start, end);
    // The date pickers get the day at midnight. The times come from HalfHourPreset, or from
    // AllDayTimes over that single day when the record is all-day.
    const COleDateTime day = MakeDateTime(m_date, 0, 0, 0);
    if (allDay)
        AllDayTimes(day, day, start, end);
    m_startDate->SetTime(day);
    m_endDate->SetTime(day);
    m_startTime->SetTime(start);
    m_endTime->SetTime(end);
    m_allDay->setChecked(allDay != 0);
    // For an all-day record both time pickers start out disabled.
    m_startTime->setEnabled(!allDay);
    m_endTime->setEnabled(!allDay);
}

bool CAddToScheduleWnd::SaveRecord()
{
    if (!m_record)
        return false;
    const QString text = TakeContent();
    if (text.isEmpty())
        return false;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const int allDay = m_allDay->isChecked() ? 1 : 0;
    COleDateTime start = CombineDateTime(m_startDate->GetTime(), m_startTime->GetTime());
    COleDateTime end = CombineDateTime(m_endDate->GetTime(), m_endTime->GetTime());
    if (allDay) {
        // Ticked after opening: stored over whole days, as everywhere.
        AllDayTimes(m_startDate->GetTime(), m_endDate->GetTime(), start, end);
    }
    // This check runs after the all-day widening, so an equal start and end pass and only an end
    // strictly before the start is refused.
    if (start > end) {
        CUserPrompt::Current().ShowMessage(IDS_10062, CUserPrompt::LayoutOk, this);
        return false;
    }
    m_record->Content = text;
    // The create time is always set, because the constructor opens every one of these pop-ups as a
    // new record.
    m_record->SetCreateTime(now);
    m_record->SetModifyTime(now);
    m_record->StartTime = start;
    m_record->EndTime = end;
    // The repetition begins at the appointment's own start.
    m_record->RepeatStartDate = start;
    m_record->Allday = allDay;
    return true;
}
