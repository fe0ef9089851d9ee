#pragma once
// The frame of the small record dialogs (mission, goal, main task, the
// quick-add pop-ups): a skinned dialog with OK (1) and Cancel (2) as skin
// buttons 50 x 20 pixels, 30 pixels above the client bottom. Ctrl+S and
// Alt+S save; Enter on Cancel cancels (the base dialog clicks the focused
// button). Derived dialogs save in SaveRecord; true ends with IDOK.
#include <QList>

#include "ui/QDDialog.h"

class CImageRgnButton;

class CTextRecordDlg : public CQDDialog
{
    Q_OBJECT
public:
    CTextRecordDlg(QWidget* parent, int newRecord);

    int IsNewRecord() const { return m_newRecord; }
    CImageRgnButton* OkButton() const { return m_ok; }
    CImageRgnButton* CancelButton() const { return m_cancel; }

protected:
    // The save; true ends the dialog with IDOK.
    virtual bool SaveRecord() = 0;
    // Places the buttons: Cancel's left edge cancelFromRight pixels left of
    // the client's right edge, OK's okFromRight.
    void PlaceButtons(int cancelFromRight, int okFromRight);
    // Enter in these widgets moves the focus on, as Tab does.
    void SetEnterAsTab(const QList<QWidget*>& widgets);
    // Enter does nothing anywhere in the dialog (call once the children
    // exist).
    void SwallowEnter();
    // The client area below the caption strip is painted in the platform's
    // menu colour.
    void SetMenuBackground(bool on) { m_menuBackground = on; }

    void OnOK() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_newRecord;
    CImageRgnButton* m_ok;
    CImageRgnButton* m_cancel;
    QList<QWidget*> m_enterAsTab;
    bool m_swallowEnter = false;
    bool m_menuBackground = false;
};
