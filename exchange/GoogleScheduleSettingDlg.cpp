/*
 * Edits one Google schedule that the caller owns, through absolutely placed controls in a
 * fixed-size dialog. The caller calls SetData first, may call SetDefaultTime or DisableRepeatEdit,
 * then DoModal. DoModal fills the calendar box and refuses to open when it stays empty.
 * OnInitDialog loads the times and makes everything read-only when the schedule's calendar is not
 * writable. OnOK checks the inputs and writes them back into the schedule. It compares the result
 * with the copy taken in SetData, and only a real change (or a new schedule) gets a new modify
 * time and the sync flag.
 */
#include "exchange/GoogleScheduleSettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include "common/DateUtil.h"
#include "common/SystemUtil.h"
#include "data/DataType.h"
#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "exchange/GoogleDialogKit.h"
#include "exchange/GoogleScheduleRepeatSettingDlg.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/LongTextEdit.h"
#include "ui/PageButton.h"
#include "ui/QDDateTimeCtrl.h"

using namespace googledlg;

namespace {

// The calendar of the document's list with this id, or null.
const CQDCalender* FindCalendar(const QString& id)
{
    // With no document, no calendar can be found.
    if (!theDoc)
        return nullptr;
    // Linear search by GUID key; null records are passed over and the first match wins.
    for (const CBaseData* record : theDoc->GetCalendarList())
        if (record && record->GetGUIDKey() == id)
            return static_cast<const CQDCalender*>(record);
    return nullptr;
}

} // namespace

CGoogleScheduleSettingDlg::CGoogleScheduleSettingDlg(QWidget* parent)
    : CQDDialog(parent)
{
    // Every control below is placed by an absolute rectangle inside this 430×400 size.
    setFixedSize(430, 400);
    AddLabel(this, 0, "일정", QRect(20, 40, 60, 20));
    m_title = Add<QLineEdit>(this, IDC_TITLE, QRect(90, 40, 320, 22));
    AddLabel(this, 0, "일시", QRect(20, 70, 60, 20));
    m_startDate = Add<CQDDateTimeCtrl>(this, IDC_START_DATE, QRect(90, 70, 150, 22));
    m_startTime = Add<CQDDateTimeCtrl>(this, IDC_START_TIME, QRect(245, 70, 100, 22));
    m_endDate = Add<CQDDateTimeCtrl>(this, IDC_END_DATE, QRect(90, 96, 150, 22));
    m_endTime = Add<CQDDateTimeCtrl>(this, IDC_END_TIME, QRect(245, 96, 100, 22));
    LimitPicker(m_startDate, FALSE);
    LimitPicker(m_endDate, FALSE);
    LimitPicker(m_startTime, TRUE);
    LimitPicker(m_endTime, TRUE);
    m_allDay = Add<QCheckBox>(this, IDC_ALL_DAY, QRect(350, 70, 60, 20));
    m_allDay->setText(QStringLiteral("종일"));
    m_repeat = Add<QCheckBox>(this, IDC_REPEAT, QRect(350, 96, 60, 20));
    m_repeat->setText(QStringLiteral("반복"));
    // The hidden check box only carries the schedule's repeat flag from SetData. The button placed
    // on the same rectangle is what the user sees, shown or not by OnInitDialog.
    m_repeat->hide();
    m_repeatButton = new CImageRgnButton(this, IDC_REPEAT_BUTTON);
    m_repeatButton->setObjectName(QString::number(IDC_REPEAT_BUTTON));
    m_repeatButton->setGeometry(350, 96, 60, 20);
    m_repeatButton->setText(QStringLiteral("반복"));
    AddLabel(this, 0, "장소", QRect(20, 126, 60, 20));
    m_location = Add<QLineEdit>(this, IDC_LOCATION, QRect(90, 126, 320, 22));
    AddLabel(this, 0, "캘린더", QRect(20, 156, 60, 20));
    m_calendar = Add<QComboBox>(this, IDC_CALENDAR, QRect(90, 156, 320, 22));
    AddLabel(this, 0, "설명", QRect(20, 186, 60, 20));
    // The description is stored as shown: opened and saved untouched it
    // keeps its no-break spaces and line breaks; a typed break is an LF, as
    // the provider writes them.
    m_description = new CLongTextEdit(this, QStringLiteral("\n"));
    m_description->setObjectName(QString::number(IDC_DESCRIPTION));
    m_description->setGeometry(90, 186, 320, 100);
    AddLabel(this, IDC_LINK_LABEL, "HTML LINK", QRect(20, 294, 70, 20));
    m_link = new CPageButton(this);
    m_link->SetDlgCtrlID(IDC_LINK);
    m_link->setObjectName(QString::number(IDC_LINK));
    m_link->setGeometry(90, 294, 320, 20);
    // Stays hidden until OnInitDialog finds an htmlLink on the schedule.
    m_link->hide();
    AddLabel(this, IDC_HINT, "구글 캘린더 일정을 입력하실 수 있습니다.", QRect(20, 322, 390, 20));
    // Colour and reminders are not edited here.
    AddLabel(this, IDC_COLOR_LABEL, "일정 색상", QRect(20, 0, 1, 1))->hide();
    AddLabel(this, IDC_ALARM_LABEL, "알림", QRect(20, 0, 1, 1))->hide();
    AddLabel(this, IDC_ALARM_ADD, "알림 추가", QRect(20, 0, 1, 1))->hide();
    // The buttons are created here; PlaceOkCancel in OnInitDialog gives them their final position.
    MakeOkCancel(this, m_ok, m_cancel);

    // Each toggle of all day re-enables or disables the two time pickers at once.
    connect(m_allDay, &QCheckBox::toggled, this, [this]() { ApplyAllDay(); });
    connect(m_repeatButton, &QAbstractButton::clicked, this, [this]() { OpenRepeat(); });
    connect(m_link, &QAbstractButton::clicked, this, [this]() { OpenLink(); });
}

void CGoogleScheduleSettingDlg::SetData(CGoogleSchedule* schedule)
{
    // Not owned: the pointer must stay valid until the dialog closes, since OnOK writes through
    // it.
    m_schedule = schedule;
    // Reset first, so a null schedule leaves no snapshot from an earlier call behind.
    m_opened.reset();
    if (!schedule)
        return;
    // A full copy, compared in OnOK with SameStoredFields to tell a save that changed nothing.
    m_opened = *schedule;
    m_title->setText(schedule->Content);
    m_description->SetText(schedule->description);
    m_location->setText(schedule->location);
    m_allDay->setChecked(schedule->Allday != 0);
    m_repeat->setChecked(schedule->Repeat > 0);
    // Cleared here; OnInitDialog sets it from htmlLink.
    m_link->SetText(QString());
}

void CGoogleScheduleSettingDlg::SetDefaultTime(const COleDateTime& date, BOOL nextHour)
{
    // Example: date at 14:35 with nextHour gives 14:00 + 1 h = 15:00 and an end of 16:00. Without
    // nextHour the start stays 14:35 and the end becomes 15:35.
    m_start = nextHour ? MakeDateTime(date, date.GetHour(), 0, 0) + COleDateTimeSpan(0, 1, 0, 0) : date;
    m_end = m_start + COleDateTimeSpan(0, 1, 0, 0);
    // Keeps OnInitDialog from replacing these times with its own default for a new schedule.
    m_hasDefaultTime = true;
    m_startDate->SetTime(m_start);
    m_startTime->SetTime(m_start);
    m_endDate->SetTime(m_end);
    m_endTime->SetTime(m_end);
}

bool CGoogleScheduleSettingDlg::FillCalendars()
{
    m_calendar->clear();
    // A schedule with both a GUID and a calendar id offers only its own calendar, so it cannot be
    // moved to another one. Writability is checked later in OnInitDialog.
    const bool existing = m_schedule && !m_schedule->GetGUIDKey().isEmpty() && !m_schedule->id.isEmpty();
    if (existing) {
        m_calendar->addItem(m_schedule->id);
        return true;
    }
    if (theDoc) {
        // The document's list is walked under its shared mutex.
        std::lock_guard lock(theDoc->SharedMutex());
        for (const CBaseData* record : theDoc->GetCalendarList()) {
            const auto* calendar = static_cast<const CQDCalender*>(record);
            // A new schedule is offered only writable calendars.
            if (calendar && calendar->IsWritable())
                m_calendar->addItem(calendar->GetGUIDKey());
        }
    }
    // False makes DoModal return IDCANCEL without showing the dialog.
    if (m_calendar->count() == 0)
        return false;
    // The preferred entry is the schedule's calendar id, else the user's DefaultCalender setting.
    QString wanted = m_schedule ? m_schedule->id : QString();
    if (wanted.isEmpty() && theDoc)
        wanted = theDoc->GetUserInfo(QStringLiteral("DefaultCalender"));
    // An entry that starts with the wanted text matches. No match or nothing wanted (index -1)
    // selects the first entry.
    int index = wanted.isEmpty() ? -1 : m_calendar->findText(wanted, Qt::MatchStartsWith);
    m_calendar->setCurrentIndex(index < 0 ? 0 : index);
    return true;
}

int CGoogleScheduleSettingDlg::DoModal()
{
    // FillCalendars runs before exec, so OnInitDialog may dereference m_schedule without a check.
    if (!m_schedule || !FillCalendars())
        return IDCANCEL;
    return exec();
}

BOOL CGoogleScheduleSettingDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    SetTitleId(10602);
    CGoogleSchedule& s = *m_schedule;
    // Unlike FillCalendars, a GUID alone counts as existing here.
    const bool existing = !s.GetGUIDKey().isEmpty();
    if (existing) {
        const CQDCalender* calendar = FindCalendar(s.id);
        // A calendar missing from the list cannot be written to either.
        m_editable = calendar && calendar->IsWritable();
        if (!m_editable) {
            if (calendar)
                m_description->SetText(calendar->description);
            for (QWidget* w : std::initializer_list<QWidget*>{m_ok, m_repeatButton, m_startDate, m_startTime,
                                                              m_endDate, m_endTime, m_calendar, m_title,
                                                              m_description, m_location, m_allDay})
                w->setEnabled(false);
            // Cancel stays usable so the read-only dialog can still be closed.
            m_cancel->setEnabled(true);
        }
        // An existing schedule always shows its stored times, even after SetDefaultTime.
        m_startDate->SetTime(s.StartTime);
        m_startTime->SetTime(s.StartTime);
        m_endDate->SetTime(s.EndTime);
        m_endTime->SetTime(s.EndTime);
    } else if (!m_hasDefaultTime) {
        // A start before 1900-01-02 is no start.
        const COleDateTime start = s.StartTime.m_dt < 3.0 ? CClock::Current().Now() : s.StartTime;
        // Example: now at 09:20 gives a start of 10:00 and an end of 11:00.
        SetDefaultTime(start, TRUE);
    }
    // Skipped when read-only, because ApplyAllDay would re-enable the disabled time pickers of a
    // timed schedule.
    if (m_editable)
        ApplyAllDay();
    // An existing schedule that the document counts child records for is handled like one
    // occurrence, so the repeat button is hidden.
    if (!m_singleOccurrence && theDoc && existing && theDoc->GetDataCount(DT_MASK_COUNT_CHILD, &s) > 0)
        m_singleOccurrence = TRUE;
    m_repeatButton->setVisible(s.Repeat > 0 && !m_singleOccurrence);
    if (!s.htmlLink.isEmpty()) {
        m_link->SetText(s.htmlLink);
        m_link->show();
    }

    // Placed after the visibility of the other controls is settled.
    PlaceOkCancel(this, m_ok, m_cancel);
    m_title->setFocus();
    return TRUE;
}

void CGoogleScheduleSettingDlg::ApplyAllDay()
{
    // Only the clock parts are locked; the date pickers stay editable.
    const bool allDay = m_allDay->isChecked();
    m_startTime->setEnabled(!allDay);
    m_endTime->setEnabled(!allDay);
}

void CGoogleScheduleSettingDlg::OpenRepeat()
{
    // Also guards a click while the dialog is read-only.
    if (!m_schedule || !m_editable)
        return;
    CGoogleScheduleRepeatSettingDlg dialog(this);
    dialog.SetSchedule(m_schedule);
    // The repeat dialog gets the start as the pickers show it now, including unsaved edits.
    dialog.SetStartDate(CombineDateTime(m_startDate->GetTime(), m_startTime->GetTime()));
    dialog.DoModal();
}

void CGoogleScheduleSettingDlg::OpenLink()
{
    const QString link = m_link->GetText();
    // The scheme is lowercased, so "HTTPS" passes too. An empty or any other scheme does nothing.
    const QString scheme = QUrl(link).scheme().toLower();
    // Only web pages: the link comes from the provider's data.
    if (scheme == u"http" || scheme == u"https")
        OpenUrlOrShowAddress(link, this);
}

void CGoogleScheduleSettingDlg::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // S with Ctrl or Alt (other modifiers allowed as well) calls accept() straight away.
    if (event->key() == Qt::Key_S && (mods & (Qt::ControlModifier | Qt::AltModifier))) {
        accept();
        return;
    }
    // All other keys get the base dialog's handling.
    CQDDialog::keyPressEvent(event);
}

void CGoogleScheduleSettingDlg::OnOK()
{
    // Without a schedule, OK does nothing and the dialog stays open.
    if (!m_schedule)
        return;
    if (!m_editable) {
        // Read-only: closes without writing anything.
        CQDDialog::OnOK();
        return;
    }
    // Only an exactly empty title is refused; spaces alone pass. The dialog stays open.
    if (m_title->text().isEmpty()) {
        CUserPrompt::Current().ShowMessage(10055, CUserPrompt::LayoutOk, this);
        m_title->setFocus();
        return;
    }
    const bool allDay = m_allDay->isChecked();
    COleDateTime start = CombineDateTime(m_startDate->GetTime(), m_startTime->GetTime());
    COleDateTime end = CombineDateTime(m_endDate->GetTime(), m_endTime->GetTime());
    // Example: an all-day event from day 5 at 10:00 to day 5 at 09:00 becomes midnight to
    // midnight. The times are then equal and pass the check below.
    if (allDay) {
        start = MakeDateTime(start, 0, 0, 0);
        end = MakeDateTime(end, 0, 0, 0);
    }
    // Equal start and end are allowed; the dialog stays open on the error.
    if (end < start) {
        CUserPrompt::Current().ShowMessage(10062, CUserPrompt::LayoutOk, this);
        return;
    }
    // The inputs are written into the schedule before the comparison. The comparison only decides
    // the timestamps and the sync flag.
    CGoogleSchedule& s = *m_schedule;
    s.id = m_calendar->currentText();
    s.Content = m_title->text();
    s.description = m_description->Text();
    s.location = m_location->text();
    s.Allday = allDay ? 1 : 0;
    s.StartTime = start;
    s.EndTime = end;
    // Saved as it was, the event keeps its time and waits for no sending.
    if (!s.GetGUIDKey().isEmpty() && m_opened && SameStoredFields(s, *m_opened)) {
        CQDDialog::OnOK();
        return;
    }
    s.SetModifyTime(CClock::Current().Now());
    const CQDCalender* calendar = FindCalendar(s.id);
    // Sync is set only for a calendar that is found and writable; otherwise the flag keeps its old
    // value.
    if (calendar && calendar->IsWritable())
        s.sync = 1;
    if (s.GetGUIDKey().isEmpty())
        s.SetCreateTime(s.GetModifyTime());
    CQDDialog::OnOK();
}
