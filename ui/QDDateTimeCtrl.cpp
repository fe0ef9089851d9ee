#include "ui/QDDateTimeCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "platform/Ids.h"
#include "platform/Message.h"

CQDDateTimeCtrl::CQDDateTimeCtrl(QWidget* parent)
    : QDateTimeEdit(parent)
{
    // The range starts at the unset date so that it is shown as it is and
    // never clamped into a real day.
    setDateTimeRange(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0)),
                     QDateTime(QDate(2440, 12, 31), QTime(23, 59, 59)));
    lineEdit()->installEventFilter(this);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (m_settingInCode || !m_floating)
            return;
        SendMessage(parentWidget(), UM_DATETIME_CHANGED, WPARAM(m_row), LPARAM(m_column));
    });
}

QDateTime CQDDateTimeCtrl::ToQDateTime(const COleDateTime& time)
{
    return QDateTime(QDate(time.GetYear(), time.GetMonth(), time.GetDay()),
                     QTime(time.GetHour(), time.GetMinute(), time.GetSecond()));
}

COleDateTime CQDDateTimeCtrl::FromQDateTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return COleDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

void CQDDateTimeCtrl::SetTime(const COleDateTime& time)
{
    m_settingInCode = true;
    setDateTime(ToQDateTime(time));
    m_settingInCode = false;
}

COleDateTime CQDDateTimeCtrl::GetTime() const
{
    return FromQDateTime(dateTime());
}

void CQDDateTimeCtrl::SetCellTime(int row, int column, const COleDateTime& time)
{
    m_row = row;
    m_column = column;
    SetTime(time);
}

void CQDDateTimeCtrl::SetNotify(BOOL floating)
{
    m_floating = floating ? TRUE : FALSE;
}

void CQDDateTimeCtrl::DestroyWindow()
{
    hide();
    if (m_floating)
        deleteLater();
}

void CQDDateTimeCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QWidget* parent = parentWidget())
            parent->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    default:
        QDateTimeEdit::keyPressEvent(event);
    }
}

bool CQDDateTimeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // A click leaves the caret inside a full field, where Qt drops typed
    // digits; selecting the field under the click makes them replace it. A
    // drag that selected text itself keeps its selection.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        const bool handled = QDateTimeEdit::eventFilter(watched, event);
        setSelectedSection(currentSection());
        return handled;
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void CQDDateTimeCtrl::focusOutEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusOutEvent(event);
    if (m_floating)
        hide();
}
