/*
 * A fixed-layout dialog that edits one schedule's repetition. The constructor builds the controls
 * and connects every change to UpdateSummary, either directly or through OnFrequencyChanged and
 * OnEndModeChanged. SetSchedule must come before DoModal, which refuses to open without a
 * schedule; OnInitDialog then loads the controls from that schedule. WriteChoices turns the
 * controls into repetition fields. UpdateSummary runs it on a copy to preview the text, and OnOK
 * runs it on the schedule itself.
 */
#include "exchange/GoogleScheduleRepeatSettingDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/DateUtil.h"
#include "data/GoogleSchedule.h"
#include "exchange/GoogleDialogKit.h"
#include "exchange/GoogleEventMapping.h"
#include "platform/StringTable.h"
#include "ui/QDDateTimeCtrl.h"

// Object names of the weekday checks, in the order of m_weekdays.
const int CGoogleScheduleRepeatSettingDlg::kWeekdayIds[7] = {1536, 1445, 1446, 1447, 1448, 1449, 1450};

using namespace googledlg;

namespace {

const char* const kWeekdayLabels[7] = {"일", "월", "화", "수", "목", "금", "토"};
const char* const kUnits[4] = {"일", "주", "개월", "년"};

// Adds a label with id 0.
QLabel* Label(QWidget* parent, const char* text, const QRect& rect)
{
    return AddLabel(parent, 0, text, rect);
}

} // namespace

CGoogleScheduleRepeatSettingDlg::CGoogleScheduleRepeatSettingDlg(QWidget* parent)
    : CQDDialog(parent)
{
    setFixedSize(400, 330);
    Label(this, "반복 빈도 :", QRect(20, 40, 90, 20));
    m_frequency = new QComboBox(this);
    m_frequency->setObjectName(QString::number(IDC_FREQUENCY));
    m_frequency->setGeometry(115, 40, 100, 22);
    for (const char* f : {"매일", "매주", "매월", "매년"})
        m_frequency->addItem(QString::fromUtf8(f));

    Label(this, "반복 주기 :", QRect(20, 70, 90, 20));
    m_interval = new QComboBox(this);
    m_interval->setObjectName(QString::number(IDC_INTERVAL));
    m_interval->setGeometry(115, 70, 60, 22);
    // Index i stands for interval i + 1, from 1 to 30.
    for (int i = 1; i <= 30; ++i)
        m_interval->addItem(QString::number(i));
    m_unit = new QLabel(this);
    m_unit->setObjectName(QString::number(IDC_UNIT));
    m_unit->setGeometry(180, 70, 40, 20);
    m_byDate = new QRadioButton(QStringLiteral("일"), this);
    m_byDate->setObjectName(QString::number(IDC_BY_DATE));
    m_byDate->setGeometry(230, 70, 50, 20);
    m_byWeekday = new QRadioButton(QStringLiteral("요일"), this);
    m_byWeekday->setObjectName(QString::number(IDC_BY_WEEKDAY));
    m_byWeekday->setGeometry(285, 70, 60, 20);
    // This group keeps by-date and by-weekday exclusive, apart from the end-mode group below.
    auto* monthly = new QButtonGroup(this);
    monthly->addButton(m_byDate);
    monthly->addButton(m_byWeekday);

    Label(this, "반복요일 :", QRect(20, 100, 90, 20));
    for (int i = 0; i < 7; ++i) {
        m_weekdays[i] = new QCheckBox(QString::fromUtf8(kWeekdayLabels[i]), this);
        m_weekdays[i]->setObjectName(QString::number(kWeekdayIds[i]));
        m_weekdays[i]->setGeometry(115 + i * 38, 100, 38, 20);
        connect(m_weekdays[i], &QCheckBox::toggled, this, [this]() { UpdateSummary(); });
    }

    Label(this, "시작 날짜 :", QRect(20, 130, 90, 20));
    m_start = new CQDDateTimeCtrl(this);
    m_start->setObjectName(QString::number(IDC_START_DATE));
    m_start->setGeometry(115, 130, 150, 22);
    LimitPicker(m_start, FALSE);

    Label(this, "종료일 :", QRect(20, 160, 90, 20));
    m_endForever = new QRadioButton(QStringLiteral("계속 반복"), this);
    m_endForever->setObjectName(QString::number(IDC_END_FOREVER));
    m_endForever->setGeometry(115, 160, 120, 20);
    m_endCount = new QRadioButton(this);
    m_endCount->setObjectName(QString::number(IDC_END_COUNT));
    m_endCount->setGeometry(115, 186, 20, 20);
    m_count = new QLineEdit(this);
    m_count->setObjectName(QString::number(IDC_COUNT));
    m_count->setGeometry(137, 186, 50, 20);
    // The validator limits typed counts to 1-999; WriteChoices clamps again because the text can
    // be empty or half typed.
    m_count->setValidator(new QIntValidator(1, 999, m_count));
    Label(this, "번 이후", QRect(192, 186, 60, 20));
    m_endDateMode = new QRadioButton(QStringLiteral("반복 종료일"), this);
    m_endDateMode->setObjectName(QString::number(IDC_END_DATE_MODE));
    m_endDateMode->setGeometry(115, 212, 110, 20);
    m_endDate = new CQDDateTimeCtrl(this);
    m_endDate->setObjectName(QString::number(IDC_END_DATE));
    m_endDate->setGeometry(230, 212, 150, 22);
    LimitPicker(m_endDate, FALSE);
    auto* ends = new QButtonGroup(this);
    for (QRadioButton* b : {m_endForever, m_endCount, m_endDateMode})
        ends->addButton(b);

    Label(this, "요약 :", QRect(20, 245, 90, 20));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QString::number(IDC_SUMMARY));
    m_summary->setGeometry(115, 245, 270, 36);
    m_summary->setWordWrap(true);

    MakeOkCancel(this, m_ok, m_cancel);

    // These signals also fire while OnInitDialog sets values; UpdateSummary then previews from
    // partly loaded controls until the final refresh.
    connect(m_frequency, &QComboBox::currentIndexChanged, this, [this]() { OnFrequencyChanged(); });
    connect(m_interval, &QComboBox::currentIndexChanged, this, [this]() { UpdateSummary(); });
    connect(m_byDate, &QRadioButton::toggled, this, [this]() { UpdateSummary(); });
    for (QRadioButton* b : {m_endForever, m_endCount, m_endDateMode})
        connect(b, &QRadioButton::toggled, this, [this]() { OnEndModeChanged(); });
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this]() { UpdateSummary(); });
    connect(m_endDate, &QDateTimeEdit::dateTimeChanged, this, [this]() { UpdateSummary(); });
    connect(m_count, &QLineEdit::textChanged, this, [this]() { UpdateSummary(); });
}

int CGoogleScheduleRepeatSettingDlg::DoModal()
{
    // OnInitDialog dereferences m_schedule, so without one the dialog is never shown and IDCANCEL
    // is returned.
    if (!m_schedule)
        return IDCANCEL;
    return exec();
}

BOOL CGoogleScheduleRepeatSettingDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    SetTitleId(10404);
    const CGoogleSchedule& s = *m_schedule;
    const int repeat = s.Repeat;
    // Repeat codes map to rows: 0-2 to daily, 3 to weekly, 4-5 to monthly, anything else to
    // yearly. For example, 5 shows monthly with by-weekday checked.
    m_frequency->setCurrentIndex(repeat <= 2 ? 0 : repeat == 3 ? 1 : repeat <= 5 ? 2 : 3);
    // Clamps the interval into 1-30, so 0 shows as 1 and 45 as 30.
    m_interval->setCurrentIndex(qBound(0, int(s.RepeatTime) - 1, 29));
    (repeat == 5 ? m_byWeekday : m_byDate)->setChecked(true);
    for (int i = 0; i < 7; ++i)
        m_weekdays[i]->setChecked(s.RepeatDayOfWeek & (1 << (6 - i)));
    // A series start counts only when repeating and when m_dt >= 1.0. The fallbacks are the
    // SetStartDate date, then the schedule's own start.
    const COleDateTime start = repeat != 0 && s.RepeatStartDate.m_dt >= 1.0 ? s.RepeatStartDate
                               : m_startDate.m_dt >= 1.0                     ? m_startDate
                                                                             : s.StartTime;
    m_start->SetTime(start);
    // With no count stored, the box shows 5.
    m_count->setText(QString::number(s.RepeatEndCount > 0 ? s.RepeatEndCount : 5));
    m_endDate->SetTime(s.IsSetRepeatEndDate ? s.RepeatEndDate : start);
    // A stored count wins over a stored end date.
    QRadioButton* end = s.RepeatEndCount > 0 ? m_endCount : s.IsSetRepeatEndDate ? m_endDateMode : m_endForever;
    end->setChecked(true);
    // Called directly because setting an unchanged index or check emits no signal, and the
    // dependent controls and summary must still match the loaded values.
    OnFrequencyChanged();
    OnEndModeChanged();

    PlaceOkCancel(this, m_ok, m_cancel);
    return TRUE;
}

int CGoogleScheduleRepeatSettingDlg::FrequencyIndex() const
{
    return m_frequency->currentIndex();
}

int CGoogleScheduleRepeatSettingDlg::IntervalIndex() const
{
    return m_interval->currentIndex();
}

QString CGoogleScheduleRepeatSettingDlg::SummaryText() const
{
    return m_summary->text();
}

int CGoogleScheduleRepeatSettingDlg::WeekdayBits() const
{
    int bits = 0;
    for (int i = 0; i < 7; ++i)
        if (m_weekdays[i]->isChecked())
            bits |= 1 << (6 - i);
    return bits;
}

int CGoogleScheduleRepeatSettingDlg::EndMode() const
{
    // 2 is a count, 3 an end date, and 1 (also when nothing is checked) repeats forever.
    return m_endCount->isChecked() ? 2 : m_endDateMode->isChecked() ? 3 : 1;
}

void CGoogleScheduleRepeatSettingDlg::OnFrequencyChanged()
{
    const int f = m_frequency->currentIndex();
    // The bound maps index -1 of an empty combo box to the first unit.
    m_unit->setText(QString::fromUtf8(kUnits[qBound(0, f, 3)]));
    for (QCheckBox* c : m_weekdays)
        c->setEnabled(f == 1);
    m_byDate->setVisible(f == 2);
    m_byWeekday->setVisible(f == 2);
    UpdateSummary();
}

void CGoogleScheduleRepeatSettingDlg::OnEndModeChanged()
{
    const int mode = EndMode();
    m_count->setEnabled(mode == 2);
    // The count box stays visible but is disabled outside mode 2; the end-date picker is shown
    // only in mode 3.
    m_endDate->setVisible(mode == 3);
    UpdateSummary();
}

void CGoogleScheduleRepeatSettingDlg::WriteChoices(CGoogleSchedule& s) const
{
    const COleDateTime day = m_start->GetTime();
    // The series starts on the chosen day at the schedule's own time.
    const COleDateTime start = MakeDateTime(day, s.StartTime.GetHour(), s.StartTime.GetMinute(),
                                            s.StartTime.GetSecond());
    s.RepeatStartDate = start;
    s.RepeatTime = WORD(m_interval->currentIndex() + 1);
    switch (m_frequency->currentIndex()) {
    case 0:
        s.Repeat = 1;
        break;
    case 1: {
        s.Repeat = 3;
        const int bits = WeekdayBits();
        // With no day checked, the start's own weekday is used. GetDayOfWeek gives 1 for Sunday to
        // 7 for Saturday, so Sunday gives 1 << 6, matching the check bits.
        s.RepeatDayOfWeek = WORD(bits ? bits : 1 << (7 - start.GetDayOfWeek()));
        break;
    }
    case 2:
        if (m_byWeekday->isChecked()) {
            s.Repeat = 5;
            // Days 1-7 give week 1, days 8-14 week 2, and so on. A day with fewer than 7 days left
            // in the month is stored as 5: the 24th of a 30-day month gives 5, and the 22nd gives
            // 4.
            const int week = (start.GetDay() - 1) / 7 + 1;
            const bool last = start.GetDay() + 7 > GetDaysInMonth(start.GetYear(), start.GetMonth());
            s.RepeatWeekOrder = WORD(last ? 5 : week);
        } else {
            s.Repeat = 4;
        }
        break;
    default:
        s.Repeat = 6;
        break;
    }
    switch (EndMode()) {
    case 2: {
        // Empty text gives toInt 0 and is clamped to 1. CountedSeriesEnd reads the start and rule
        // just written above, so the frequency switch must run first. The end date is flagged only
        // when the result is a real date, though it is stored either way.
        s.RepeatEndCount = qBound(1, m_count->text().toInt(), 999);
        const COleDateTime last = CountedSeriesEnd(s, s.RepeatEndCount);
        s.IsSetRepeatEndDate = last.m_dt >= 1.0 ? 1 : 0;
        s.RepeatEndDate = last;
        break;
    }
    case 3:
        s.IsSetRepeatEndDate = 1;
        // The chosen end day is stored at midnight, and any count is cleared.
        s.RepeatEndDate = MakeDateTime(m_endDate->GetTime(), 0, 0, 0);
        s.RepeatEndCount = 0;
        break;
    default:
        // Both end markers are cleared; RepeatEndDate keeps its old value.
        s.IsSetRepeatEndDate = 0;
        s.RepeatEndCount = 0;
        break;
    }
}

void CGoogleScheduleRepeatSettingDlg::UpdateSummary()
{
    if (!m_schedule)
        return;
    // Works on a copy so previewing never changes the schedule; the summary is built from the
    // copy's written fields.
    CGoogleSchedule s = *m_schedule;
    WriteChoices(s);
    m_summary->setText(GetRepeatDescription(s.RepeatStartDate, s.Repeat, s.RepeatTime, s.RepeatDayOfWeek,
                                            s.RepeatWeekOrder, FALSE));
}

void CGoogleScheduleRepeatSettingDlg::OnOK()
{
    // The schedule receives the choices only here, just before the dialog closes.
    if (m_schedule)
        WriteChoices(*m_schedule);
    CQDDialog::OnOK();
}
