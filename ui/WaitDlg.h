#pragma once
// The modeless "please wait" notice: a plain light-grey box with one line.
#include <QDialog>

#include <functional>

class QLabel;

class CWaitDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CWaitDlg(QWidget* parent = nullptr);

    QLabel* GetTextLabel() const { return m_text; }

    // Long work of the user-interface thread: wait runs on a thread of its
    // own while this notice shows (application-modal) and the event loop
    // goes on, so the windows keep answering; returns once wait has
    // returned. When the notice is closed first (Escape, the program
    // ending) cancel is called, which must make wait return soon. Called
    // from another thread, wait simply runs there.
    static void RunWhile(const std::function<void()>& wait, const std::function<void()>& cancel,
                         QWidget* parent = nullptr);
    // The same wait told in words, for a wait the user may end: says names
    // the string-table entry to show (0: nothing to tell yet, no notice),
    // asked every 100 ms on this thread as the wait learns more. The notice
    // is the planner's wait message (CUserPrompt::ShowWait) with its Cancel
    // button, which calls cancel.
    // layout: added to the notice's (CUserPrompt::LayoutAboveOtherWindows).
    static void RunWhile(const std::function<void()>& wait, const std::function<void()>& cancel,
                         const std::function<int()>& says, QWidget* parent = nullptr, int layout = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};
