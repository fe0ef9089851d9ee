#pragma once
// A strip that shows today's date with its weekday ("2025년 03월 08일
// 토요일") in bold brown on white, and turns over by itself: it checks the
// clock at the next minute boundary after it was made, then once a minute
// (timer 12301 on the installed clock). At the turn-over its view is drawn
// again, with its marks of today.
#include <QFont>
#include <QRect>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CTodayDateWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    // Shows today at once and arms the minute timer. rect: where the strip
    // goes in the parent (SetWindowRect); empty keeps Qt's placement.
    explicit CTodayDateWnd(QWidget* parent, const QRect& rect = QRect(), UINT id = 0);
    ~CTodayDateWnd() override;

    // Places the strip (parent coordinates).
    void SetWindowRect(const QRect& rect);
    QRect GetWindowRect() const { return m_windowRect; }

    // The day shown and the text drawn.
    COleDateTime GetShownDate() const { return m_shownDate; }
    QString GetDateText() const;
    // "%04d년 %02d월 %02d일 %s" with the long weekday name.
    static QString DateText(const COleDateTime& date);

    QSize sizeHint() const override;

signals:
    // The strip turned over to a new day (previous: the day it showed);
    // the view around it has been asked to draw again.
    void dayChanged(const COleDateTime& previous);

protected:
    void OnTimer(UINT id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect m_windowRect;
    int m_reserved = 0;
    QRect m_textRect;
    COleDateTime m_shownDate;
    COleDateTime m_now;
    QFont m_font;
};
