#pragma once
// Page 6 of the settings window: which calendars the schedule views show,
// the default calendar of new schedules, deleting calendars and adding a
// Google account's calendars. The planner's own calendar, listed as
// "TolvaranPlanner", is always shown and cannot be deleted.
//
// Moves between the lists change only the lists until apply; a deletion is
// stored at once and is not undone by Cancel.
#include <QPointer>
#include <QString>

#include "platform/WinTypes.h"
#include "ui/ConfigPage.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;

class COstrivaneConfigCalender : public CConfigPage
{
    Q_OBJECT
public:
    enum {
        IDC_SHOW_SELECTED = 1442, // ">"
        IDC_SHOW_ALL = 1443,      // ">>"
        IDC_HIDE_SELECTED = 1444, // "<"
        IDC_HIDE_ALL = 1445,      // "<<"
        IDC_ADD = 1504,
        IDC_DELETE = 1505,
        IDC_DEFAULT = 1511,
        IDC_OTHER_LIST = 1516,
        IDC_SHOWN_LIST = 1517,
    };
    static const char* const kLocalCalendar; // "TolvaranPlanner"

    explicit COstrivaneConfigCalender(QWidget* parent = nullptr);

    QListWidget* GetOtherList() const { return m_otherList; }
    QListWidget* GetShownList() const { return m_shownList; }
    QComboBox* GetDefaultCombo() const { return m_combo; }

    void LoadCalendars();
    BOOL SaveSettings();

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // toShown: from the other list to the shown list; all: every entry.
    void MoveCalendars(bool toShown, bool all);
    void MoveCalendar(QListWidget* from, QListWidget* to, int row, bool quiet);
    void OnDeleteCalendar();
    void OnAddGoogleCalendar();

    QPointer<QListWidget> m_otherList;
    QPointer<QListWidget> m_shownList;
    QPointer<QComboBox> m_combo;
    QPointer<CImageRgnButton> m_add;
    QPointer<CImageRgnButton> m_delete;
};
