#pragma once
// View 5, the main tasks: the list of main tasks on the left, the week's
// schedule pane over its task pane on the right. Main tasks are added,
// edited (in a dialog or in place), deleted, copied, cut and pasted, and
// dragged into the panes; records dragged from the panes become main tasks.
#include <QByteArray>
#include <QString>

#include <functional>

#include "views/calendar/ScheduleHostView.h"

class CCommonListCtrl;
class CImageRgnButton;
class CItemData;
class CMainTask;

class CMainTaskView : public CScheduleHostView
{
    Q_OBJECT
public:
    explicit CMainTaskView(QWidget* parent);
    ~CMainTaskView() override;

    void OnInitialUpdate() override;
    void SetDate(const COleDateTime& day) override;
    void EnableCommandButtons(BOOL enable) override;

    void LoadMainTasks();
    CCommonListCtrl* GetList() const { return m_list; }
    CImageRgnButton* GetButton(UINT id) const;

    // Replaces the drag loop (tests); empty: a real drag.
    static void SetDragRunner(std::function<void(QWidget* source, const QByteArray& payload)> runner);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int StepDays() const override { return 7; }

private:
    void OnCommand(UINT id);
    void AddMainTask();
    // Stores a new main task with the text and adds its row; false when the
    // store failed.
    bool InsertMainTask(const QString& text);
    void EditMainTask(int row);
    void OnEdited(CItemData* item);
    void DeleteSelected();
    void DeleteAll();
    void CopySelected(BOOL cut);
    void Paste();
    void StartDrag(int row, int column);
    void OnItemCopied(int row, int column);
    int OnDrop(const QByteArray* payload);
    void LayoutChildren();

    CCommonListCtrl* m_list = nullptr;
    CImageRgnButton* m_buttons[4] = {}; // add, edit, delete, delete all

    // The main task being dragged out: a pane that took it answers with the
    // payload's row and column; the task is found again by its key.
    struct PendingDrag {
        bool active = false;
        QString key;
        int row = -1;
        int column = -1;
    } m_drag;
    int m_splitterHeight = 230;
};
