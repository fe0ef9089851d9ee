#pragma once
// The entry dialog of one Google schedule (title, description, location,
// start and end, all day, calendar, link to the event's page), opened by the
// views for a new or an existing Google schedule. OK writes into the
// schedule; the caller stores it.
#include <QString>

#include <optional>

#include "data/GoogleSchedule.h"
#include "platform/OleDateTime.h"
#include "ui/QDDialog.h"

class CLongTextEdit;
class CPageButton;
class CQDDateTimeCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CGoogleScheduleSettingDlg : public CQDDialog
{
public:
    enum {
        IDC_TITLE = 1525, IDC_DESCRIPTION = 1505, IDC_LOCATION = 1526, IDC_START_DATE = 1521,
        IDC_START_TIME = 1522, IDC_END_DATE = 1523, IDC_END_TIME = 1524, IDC_ALL_DAY = 1509, IDC_REPEAT = 1119,
        IDC_REPEAT_BUTTON = 1504, IDC_CALENDAR = 1527, IDC_LINK_LABEL = 1126, IDC_HINT = 1508, IDC_LINK = 5000,
        IDC_COLOR_LABEL = 1123, IDC_ALARM_LABEL = 1124, IDC_ALARM_ADD = 1507,
    };

    explicit CGoogleScheduleSettingDlg(QWidget* parent = nullptr);

    // Edit mode on schedule (not owned): the texts, the all-day flag and the
    // repeat flag are copied in.
    void SetData(CGoogleSchedule* schedule);
    // The start: with nextHour the hour after date's hour at minute 0,
    // otherwise date itself; the end one hour later.
    void SetDefaultTime(const COleDateTime& date, BOOL nextHour);
    // The schedule is one occurrence of a series.
    void DisableRepeatEdit() { m_singleOccurrence = TRUE; }
    // IDOK after a valid save into the schedule; IDCANCEL otherwise (also
    // at once when no calendar can take the schedule).
    int DoModal();

    // Whether the inputs may change the schedule (its calendar is writable).
    bool IsEditable() const { return m_editable; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FillCalendars();
    void ApplyAllDay();
    void OpenRepeat();
    void OpenLink();

    CGoogleSchedule* m_schedule = nullptr;
    // The schedule as it was given, to tell a save that changed nothing.
    std::optional<CGoogleSchedule> m_opened;
    BOOL m_singleOccurrence = FALSE;
    bool m_editable = true;
    bool m_hasDefaultTime = false;
    COleDateTime m_start;
    COleDateTime m_end;
    QLineEdit* m_title;
    CLongTextEdit* m_description;
    QLineEdit* m_location;
    CQDDateTimeCtrl* m_startDate;
    CQDDateTimeCtrl* m_startTime;
    CQDDateTimeCtrl* m_endDate;
    CQDDateTimeCtrl* m_endTime;
    QCheckBox* m_allDay;
    QCheckBox* m_repeat;
    CImageRgnButton* m_repeatButton;
    QComboBox* m_calendar;
    CPageButton* m_link;
    CImageRgnButton* m_ok;
    CImageRgnButton* m_cancel;
};
