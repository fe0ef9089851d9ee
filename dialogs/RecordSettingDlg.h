#pragma once
// The frame of a record dialog (schedules, tasks): a skinned fixed-size
// dialog with a tab control of option panes and the buttons OK (1) and
// Cancel (2), 50 x 20 pixels, 30 pixels above the client bottom.
//
// Panes are created the first time their tab is shown, as skin-less
// children of the tab control. OK (also Ctrl+S or Alt+S anywhere) runs
// SaveRecord, which asks the created panes in tab order; the dialog ends
// with IDOK only when every one of them agreed. The focus chain of the
// dialog is OK, Cancel, the tab control; Tab from the tab control enters the
// current pane, Shift+Tab from OK enters it at its end. Panes send
// UM_NEXT_TAB (Ctrl+Tab) and UM_PANE_TAB_NAV (Tab past their ends).
#include <QPointer>
#include <QVector>

#include <initializer_list>
#include <utility>

#include "data/StoredFields.h"
#include "ui/QDDialog.h"

class CCfgPane;
class IRecordPaneHost;
class CDialogKeyFilter;
class CRecordTabCtrl;

class CRecordSettingDlg : public CQDDialog
{
    Q_OBJECT
public:
    struct Layout
    {
        QSize clientSize;      // the fixed size of the dialog
        int tabCtrlId = 1103;
        QPoint paneOffset{2, 21};
        int cancelFromRight = 60; // Cancel's left edge from the client's right edge
        int okFromCancel = 60;    // OK's left edge from Cancel's
    };

    CRecordSettingDlg(QWidget* parent, int newRecord, const Layout& layout);
    ~CRecordSettingDlg() override;

    int IsNewRecord() const { return m_newRecord; }
    int GetCurrentTab() const { return m_currentTab; }
    // Shows tab i, creating its pane on first use; the pane takes the focus.
    void ShowTab(int index);
    // The pane of tab i once it was created, else null.
    CCfgPane* CreatedPane(int index) const;

    CRecordTabCtrl* TabCtrl() const { return m_tabCtrl; }
    CImageRgnButton* OkButton() const { return m_ok; }
    CImageRgnButton* CancelButton() const { return m_cancel; }
    CDialogKeyFilter* KeyFilter() const { return m_keys; }

    // The dialog's own control id of w (1, 2, the tab control), 0 for others.
    int ControlIdOf(const QWidget* w) const;
    // Tab / Shift+Tab while the focus is on the dialog's own controls.
    void HostTabKey(bool backward, QWidget* focus);
    // What was typed into the dialog, for a user told it could not be saved
    // before the planner ends: its title and the texts of its fields.
    Q_INVOKABLE QString TypedRecordSummary() const;

protected:
    // A record saved as it was keeps its modification time, and with it the
    // state the synchronisation knows it in (its stored fields decide).
    //
    // The general pane gives a record the start it shows as its repeat
    // start. A record that does not repeat may have stored none (the date
    // of no date, as the planner writes it): that start is the dialog's own
    // and is compared, and kept, as the record stored it. A repeating record
    // without a repeat start is mended: it takes the start, is stamped and
    // the mend is logged.
    template <typename Record>
    void KeepModifyTimeWhenUnchanged(Record& saved, const Record& stored) const
    {
        if (IsNewRecord())
            return;
        const bool noRepeatStart = stored.RepeatStartDate == RecordDefaultDate();
        if (noRepeatStart && saved.Repeat == 0 && stored.Repeat == 0
            && saved.RepeatStartDate != stored.RepeatStartDate) {
            Record asStored(saved);
            asStored.RepeatStartDate = stored.RepeatStartDate;
            if (SameStoredFields(asStored, stored))
                saved.RepeatStartDate = stored.RepeatStartDate;
        }
        if (!KeepModifyTimeWhenSame(saved, stored) && noRepeatStart && stored.Repeat != 0
            && saved.RepeatStartDate != stored.RepeatStartDate)
            LogRepeatStartMended(stored.GetGUIDKey());
    }
    void LogRepeatStartMended(const QString& key) const;

    // Adds a tab with its pane object (not yet created as a window); the
    // dialog owns the pane.
    void AddTab(UINT captionId, CCfgPane* pane);
    // Adds the tabs in order; each pane asks host for the record's times.
    void AddTabs(std::initializer_list<std::pair<UINT, CCfgPane*>> tabs, IRecordPaneHost* host);
    CCfgPane* PaneObject(int index) const;

    // Runs before pane i is created (set its flags).
    virtual void BeforeCreatePane(int, CCfgPane*) {}
    // Runs each time tab i is shown, after creation, before it is shown.
    virtual void BeforeShowPane(int) {}
    // The save chain; true ends the dialog with IDOK.
    virtual bool SaveRecord() = 0;
    // The tab that UM_NEXT_TAB selects after the current one.
    virtual int NextTab(int current) const;
    // Shift+Tab from OK: the current pane at its end.
    virtual void FocusPaneEnd(CCfgPane* pane);

    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    QWidget* ChainControl(int id) const;
    bool IsUsable(const QWidget* w) const;
    void FocusChainEnd();

    int m_newRecord;
    Layout m_layout;
    int m_currentTab = -1;
    QVector<QPointer<CCfgPane>> m_panes;
    QVector<bool> m_created;
    CRecordTabCtrl* m_tabCtrl = nullptr;
    CImageRgnButton* m_ok = nullptr;
    CImageRgnButton* m_cancel = nullptr;
    CDialogKeyFilter* m_keys = nullptr;
};
