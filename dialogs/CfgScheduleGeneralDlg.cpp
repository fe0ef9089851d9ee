/*
 * Edits a schedule's content, start and end, all-day flag, lunar flag and kind through member
 * copies. OnInitDialog fills the members from the presets for a new record or from the record
 * otherwise. PutControls shows the members, and ReadControls pulls them back before each handler
 * and before Save. m_loading is raised around programmatic control updates so the change handlers
 * ignore them. The lunar handling converts the start date with SolarToLunarYMD and, while the host
 * has repetition chosen, keeps start and end on one day.
 */
#include "dialogs/CfgScheduleGeneralDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/DateUtil.h"
#include "data/Schedule.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/PaneHost.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

bool IsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid;
}

COleDateTime DayOf(const COleDateTime& dt)
{
    // Drops the time part, giving midnight of the same day.
    return COleDateTime(dt.GetYear(), dt.GetMonth(), dt.GetDay(), 0, 0, 0);
}

constexpr int kLabelWidth = 52;
constexpr int kRowHeight = 22;

} // namespace

QString FormatLunarDateText(int year, int month, int day, WORD languageId)
{
    if (languageId == kLanguageKorean)
        return QString::asprintf("%04d년 %02d월 %02d일", year, month, day);
    return QString::asprintf("%02d / %02d / %04d", month, day, year);
}

CCfgScheduleGeneralDlg::CCfgScheduleGeneralDlg(QWidget* parent)
    : CCfgPane(parent)
    , m_presetDate(COleDateTime::GetCurrentTime())
{
    m_contentEdit = Add<CContentEdit>(IDC_CONTENT, QRect(10, 10, 410, 104));

    const int x = 10 + kLabelWidth;
    AddText<QLabel>(0, QStringLiteral("시작"), QRect(10, 124, kLabelWidth, kRowHeight));
    m_startDatePicker = Add<CQDDateTimeCtrl>(IDC_START_DATE, QRect(x, 124, 150, kRowHeight));
    m_startTimePicker = Add<CQDDateTimeCtrl>(IDC_START_TIME, QRect(x + 158, 124, 110, kRowHeight));
    AddText<QLabel>(0, QStringLiteral("종료"), QRect(10, 152, kLabelWidth, kRowHeight));
    m_endDatePicker = Add<CQDDateTimeCtrl>(IDC_END_DATE, QRect(x, 152, 150, kRowHeight));
    m_endTimePicker = Add<CQDDateTimeCtrl>(IDC_END_TIME, QRect(x + 158, 152, 110, kRowHeight));
    AddText<QLabel>(IDC_KIND_LABEL, QStringLiteral("종      류"), QRect(10, 180, kLabelWidth, kRowHeight));
    m_kindCombo = Add<QComboBox>(IDC_KIND, QRect(x, 180, 110, kRowHeight));
    m_kindCombo->addItems({QStringLiteral("일정"), QStringLiteral("기념일"), QStringLiteral("생일")});
    m_allDayBox = AddText<QCheckBox>(IDC_ALLDAY, QStringLiteral("종일 일정"), QRect(10, 212, 100, kRowHeight));
    m_lunarBox = AddText<QCheckBox>(IDC_LUNAR, QStringLiteral("음력"), QRect(118, 212, 60, kRowHeight));
    m_lunarText = Add<QLineEdit>(IDC_LUNAR_TEXT, QRect(182, 212, 150, kRowHeight));
    m_lunarText->setReadOnly(true);
    m_lunarText->hide();

    // Only the date pickers get the 1900 to 2440 range; the time pickers are always set through
    // CombineDateTime with a member date.
    for (CQDDateTimeCtrl* picker : {m_startDatePicker, m_endDatePicker}) {
        SetDatePickerFormat(picker, FALSE);
        picker->setDateTimeRange(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0)),
                                 QDateTime(QDate(2440, 12, 31), QTime(23, 59, 59)));
    }
    for (CQDDateTimeCtrl* picker : {m_startTimePicker, m_endTimePicker})
        SetDatePickerFormat(picker, TRUE);

    connect(m_lunarBox, &QCheckBox::clicked, this, [this] { OnLunarClicked(); });
    connect(m_allDayBox, &QCheckBox::clicked, this, [this] { OnAllDayClicked(); });
    connect(m_kindCombo, &QComboBox::currentIndexChanged, this, [this](int index) { OnKindChanged(index); });
    connect(m_startDatePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { OnStartDateChanged(); });
    connect(m_endDatePicker, &QDateTimeEdit::dateTimeChanged, this, [this] { OnEndDateChanged(); });
}

QList<int> CCfgScheduleGeneralDlg::FocusChain() const
{
    // Tab order by control id; the kind label is not in it.
    return {IDC_CONTENT, IDC_START_DATE, IDC_START_TIME, IDC_END_DATE, IDC_END_TIME,
            IDC_KIND, IDC_ALLDAY, IDC_LUNAR, IDC_LUNAR_TEXT};
}

void CCfgScheduleGeneralDlg::SetEndTime(const COleDateTime& end)
{
    m_presetEnd = end;
    // Before initialisation only the preset is kept for OnInitDialog; afterwards the end date
    // picker is set under m_loading so OnEndDateChanged does not react.
    if (IsInitialized() && IsValid(end)) {
        m_endDate = DayOf(end);
        m_loading = true;
        m_endDatePicker->SetTime(m_endDate);
        m_loading = false;
    }
}

BOOL CCfgScheduleGeneralDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    if (m_newRecord) {
        if (m_record)
            m_allDay = m_record->Allday ? 1 : 0;
        const COleDateTime preset = IsValid(m_presetDate) ? m_presetDate : COleDateTime::GetCurrentTime();
        // A new appointment fills the half hour the preset minute lies in.
        const bool firstHalf = preset.GetMinute() < 30;
        // Example: preset 14:10 gives start 14:00 and end 14:30; preset 14:45 gives 14:30 to
        // 14:59.
        const int startMinute = firstHalf ? 0 : 30;
        const int endMinute = firstHalf ? 30 : 59;
        m_content.clear();
        m_startDate = DayOf(preset);
        m_startTime = MakeDateTime(preset, preset.GetHour(), startMinute, 0);
        m_endDate = DayOf(preset);
        // A zero or invalid preset end counts as none; otherwise the preset end decides both the
        // end day and the end time.
        if (double(m_presetEnd) == 0.0 || !IsValid(m_presetEnd)) {
            m_endTime = MakeDateTime(preset, preset.GetHour(), endMinute, 0);
        } else {
            m_endTime = m_presetEnd;
            m_endDate = DayOf(m_presetEnd);
        }
        m_lunar = 0;
        // The end lands on the half or on the end of its hour.
        m_endTime = MakeDateTime(m_endTime, m_endTime.GetHour(), m_endTime.GetMinute() <= 30 ? 30 : 59, 0);
        // All day overrides both times, from 00:00:00 of the start day to 23:59:59 of the end day.
        if (m_allDay) {
            m_startTime = MakeDateTime(m_startDate, 0, 0, 0);
            m_endTime = MakeDateTime(m_endDate, 23, 59, 59);
        }
        m_category = 0;
    } else if (m_record) {
        m_content = m_record->Content;
        SplitDateTime(m_record->StartTime, m_startDate, m_startTime);
        SplitDateTime(m_record->EndTime, m_endDate, m_endTime);
        m_allDay = m_record->Allday ? 1 : 0;
        m_lunar = m_record->CalendarType == 1 ? 1 : 0;
        // Kinds outside 0..2 fall back to 0, since the kind combo has three entries.
        m_category = m_record->Category >= 0 && m_record->Category <= 2 ? m_record->Category : 0;
    }
    PutControls();
    // The text follows the stored start; a new record never shows it, because m_lunar was reset to
    // 0.
    if (m_lunar && m_record && IsValid(m_record->StartTime))
        ShowLunarText(m_record->StartTime);
    m_contentEdit->setFocus();
    return TRUE;
}

void CCfgScheduleGeneralDlg::PutControls()
{
    // Keeps the date handlers and OnKindChanged from reacting while the controls are filled.
    m_loading = true;
    m_contentEdit->SetText(m_content);
    m_startDatePicker->SetTime(m_startDate);
    m_endDatePicker->SetTime(m_endDate);
    m_startTimePicker->SetTime(CombineDateTime(m_startDate, m_startTime));
    m_endTimePicker->SetTime(CombineDateTime(m_endDate, m_endTime));
    m_allDayBox->setChecked(m_allDay != 0);
    m_lunarBox->setChecked(m_lunar != 0);
    m_startTimePicker->setEnabled(!m_allDay);
    m_endTimePicker->setEnabled(!m_allDay);
    m_kindCombo->setCurrentIndex(m_category);
    m_loading = false;
}

void CCfgScheduleGeneralDlg::ReadControls()
{
    // Before initialisation the controls hold nothing, so the members keep their values.
    if (!IsInitialized())
        return;
    m_content = m_contentEdit->Text();
    m_startDate = DayOf(m_startDatePicker->GetTime());
    m_endDate = DayOf(m_endDatePicker->GetTime());
    COleDateTime day;
    // The time pickers carry a full date-time; only the time part is kept, the dates come from the
    // date pickers.
    SplitDateTime(m_startTimePicker->GetTime(), day, m_startTime);
    SplitDateTime(m_endTimePicker->GetTime(), day, m_endTime);
    m_allDay = m_allDayBox->isChecked() ? 1 : 0;
    m_lunar = m_lunarBox->isChecked() ? 1 : 0;
    m_category = qMax(0, m_kindCombo->currentIndex());
}

void CCfgScheduleGeneralDlg::ShowLunarText(const COleDateTime& date)
{
    int year = -1, month = -1, day = -1;
    if (SolarToLunarYMD(date, year, month, day)) {
        m_lunarText->setText(FormatLunarDateText(year, month, day, UILanguageId()));
        m_lunarText->show();
    } else {
        // A stored lunar date outside the converter's range has no text.
        m_lunarText->clear();
        m_lunarText->hide();
    }
}

void CCfgScheduleGeneralDlg::WriteCalendarType()
{
    if (m_record)
        m_record->CalendarType = m_lunar;
}

// Also runs on every start or end date change, so the lunar text and the record's calendar type
// track the current start date.
void CCfgScheduleGeneralDlg::OnLunarClicked()
{
    ReadControls();
    if (!m_lunar) {
        m_lunarText->hide();
        WriteCalendarType();
        return;
    }
    int year = -1, month = -1, day = -1;
    // Each failure path clears the check box and writes CalendarType 0 to the record at once.
    if (!SolarToLunarYMD(m_startDate, year, month, day)) {
        // The converter knows no lunar date for this day: the appointment
        // stays solar rather than carrying a date nobody can show.
        CUserPrompt::Current().ShowMessage(IDS_10087, CUserPrompt::LayoutOk, this);
        m_lunar = 0;
        m_lunarBox->setChecked(false);
        m_lunarText->hide();
        WriteCalendarType();
        return;
    }
    m_lunarText->setText(FormatLunarDateText(year, month, day, UILanguageId()));
    m_lunarText->show();
    WriteCalendarType();
    // While repetition is chosen, a lunar appointment is pulled to end on its start day.
    if (Host() && Host()->IsRepeatChosen())
        SetEndDateToStart();
}

void CCfgScheduleGeneralDlg::OnStartDateChanged()
{
    if (m_loading)
        return;
    OnLunarClicked();
}

void CCfgScheduleGeneralDlg::OnEndDateChanged()
{
    if (m_loading)
        return;
    ReadControls();
    if (m_lunar && Host() && Host()->IsRepeatChosen()) {
        // A repeating lunar appointment starts and ends on the same day.
        m_loading = true;
        m_startDatePicker->SetTime(m_endDate);
        m_loading = false;
    }
    OnLunarClicked();
}

void CCfgScheduleGeneralDlg::SetEndDateToStart()
{
    // Reads first so the current end time is kept while only its date changes.
    ReadControls();
    m_endDate = m_startDate;
    m_loading = true;
    m_endDatePicker->SetTime(m_endDate);
    m_endTimePicker->SetTime(CombineDateTime(m_endDate, m_endTime));
    m_loading = false;
}

void CCfgScheduleGeneralDlg::OnAllDayClicked()
{
    ReadControls();
    ApplyAllDay();
}

void CCfgScheduleGeneralDlg::ApplyAllDay()
{
    if (m_allDay) {
        m_startTimePicker->SetTime(MakeDateTime(m_startDate, 0, 0, 0));
        m_endTimePicker->SetTime(MakeDateTime(m_endDate, 23, 59, 59));
    } else {
        // Leaving all day puts the current time of day into both pickers, so start and end get the
        // same time.
        const COleDateTime now = COleDateTime::GetCurrentTime();
        m_startTimePicker->SetTime(CombineDateTime(m_startDate, now));
        m_endTimePicker->SetTime(CombineDateTime(m_endDate, now));
    }
    m_startTimePicker->setEnabled(!m_allDay);
    m_endTimePicker->setEnabled(!m_allDay);
}

void CCfgScheduleGeneralDlg::OnKindChanged(int index)
{
    // Index 0 leaves all day alone. setChecked does not emit clicked, so the handler below is
    // called directly.
    if (m_loading || index <= 0)
        return;
    // Anniversaries and birthdays last the whole day.
    m_allDayBox->setChecked(true);
    OnAllDayClicked();
}

bool CCfgScheduleGeneralDlg::Save()
{
    if (!m_record)
        return false;
    ReadControls();
    // Content is written even when empty, before the check below refuses the save.
    m_record->Content = m_content;
    if (m_content.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10055, CUserPrompt::LayoutOk, this);
        m_contentEdit->setFocus();
        return false;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The fields written from here on stay in the record even if the order check below refuses the
    // save.
    if (m_newRecord)
        m_record->SetCreateTime(now);
    m_record->SetModifyTime(now);
    m_record->StartTime = CombineDateTime(m_startDate, m_startTime);
    m_record->EndTime = CombineDateTime(m_endDate, m_endTime);
    // The repeat start follows the new start on every save.
    m_record->RepeatStartDate = m_record->StartTime;
    // Equal start and end pass; only a start after the end is refused.
    if (m_record->StartTime > m_record->EndTime) {
        CUserPrompt::Current().ShowMessage(IDS_10062, CUserPrompt::LayoutOk, this);
        return false;
    }
    m_record->Allday = m_allDay;
    m_record->CalendarType = m_lunar;
    m_record->Category = m_category;
    return true;
}
