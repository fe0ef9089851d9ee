#pragma once
// The keys of a record dialog and its panes, seen before any control takes
// them (a date picker moves between its sections on Tab, the tab strip
// takes Ctrl+Tab, an embedded QDialog rejects itself on Escape):
//   Ctrl+S, Alt+S  save (IDOK to the dialog);   Esc  cancel (IDCANCEL);
//   Enter          on the Cancel button cancels, on OK or the tab control
//                  saves; in a pane it makes a line break in a multi-line
//                  box, else acts as Tab or saves, as the pane says;
//   Ctrl+Tab       UM_NEXT_TAB to the dialog;
//   Tab, Shift+Tab along the focus chain of the dialog or of the pane.
#include <QObject>

class CRecordSettingDlg;
class QWidget;

class CDialogKeyFilter : public QObject
{
    Q_OBJECT
public:
    explicit CDialogKeyFilter(CRecordSettingDlg* dialog);

    // Installs the filter on w and every widget inside it.
    void Watch(QWidget* w);
    // Watches w with the filter of the dialog that holds it, if it has one
    // (for panes a pane creates itself).
    static void WatchInDialog(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CRecordSettingDlg* m_dialog;
};
