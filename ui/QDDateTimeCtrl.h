#pragma once
// The program's date-time picker: a fixed range from the unset date
// 1900-01-01 00:00:00 to 2440-12-31 23:59:59. A floating picker is an
// in-place editor over a list cell: a change the user makes is reported to
// the parent as UM_DATETIME_CHANGED(row, column), and it hides when it loses
// the focus. Values set in code are never reported. Esc and Enter give the
// focus back to the parent. A click selects the field under it, so typed
// digits replace that field.
#include <QDateTimeEdit>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CQDDateTimeCtrl : public QDateTimeEdit
{
public:
    explicit CQDDateTimeCtrl(QWidget* parent = nullptr);

    // Stores the cell and shows its time (nothing is reported).
    void SetCellTime(int row, int column, const COleDateTime& time);
    // Sets the floating flag.
    void SetNotify(BOOL floating);
    BOOL IsFloating() const { return m_floating; }

    // Sets the shown time without reporting it.
    void SetTime(const COleDateTime& time);
    COleDateTime GetTime() const;

    // Ends the control: a floating one deletes itself once control returns
    // to the event loop; another one only hides.
    void DestroyWindow();

    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }

    static QDateTime ToQDateTime(const COleDateTime& time);
    static COleDateTime FromQDateTime(const QDateTime& time);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_row = -1;
    int m_column = -1;
    BOOL m_floating = FALSE;
    bool m_settingInCode = false;
};
