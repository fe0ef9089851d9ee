#include "shell/TodayDateWnd.h"

#include <QFontMetrics>
#include <QPainter>

#include "common/DateUtil.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"

namespace {

constexpr int kMinuteMs = 60000;
constexpr COLORREF kDateTextColor = MakeColorRef(125, 107, 85);

} // namespace

CTodayDateWnd::CTodayDateWnd(QWidget* parent, const QRect& rect, UINT id)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_font(CreateResourceFont(10005, 12, 900))
{
    setObjectName(QStringLiteral("TodayDateWnd"));
    setProperty("ctrlId", id);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_now = CClock::Current().Now();
    m_shownDate = m_now;
    SetWindowRect(rect);
    // The first check falls on the next minute boundary.
    SetTimer(TIMER_TODAY_DATE_MINUTE, UINT(kMinuteMs - 1000 * m_now.GetSecond()));
}

CTodayDateWnd::~CTodayDateWnd()
{
    KillTimer(TIMER_TODAY_DATE_MINUTE);
}

void CTodayDateWnd::SetWindowRect(const QRect& rect)
{
    m_windowRect = rect;
    if (rect.isEmpty())
        return;
    // The date is never cut: a strip too narrow for it grows to the left,
    // keeping its right edge where its view put it.
    QRect fitted = rect;
    const int needed = sizeHint().width();
    if (fitted.width() < needed)
        fitted.setLeft(fitted.right() + 1 - needed);
    setGeometry(fitted);
}

QString CTodayDateWnd::DateText(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return QString();
    return QString::asprintf("%04d년 %02d월 %02d일 ", date.GetYear(), date.GetMonth(), date.GetDay()) +
           GetWeekdayName(date.GetDayOfWeek(), FALSE);
}

QString CTodayDateWnd::GetDateText() const
{
    return DateText(m_shownDate);
}

QSize CTodayDateWnd::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    return QSize(metrics.horizontalAdvance(GetDateText()) + 2, qMax(metrics.height(), 20));
}

void CTodayDateWnd::OnTimer(UINT id)
{
    if (id != TIMER_TODAY_DATE_MINUTE)
        return;
    KillTimer(TIMER_TODAY_DATE_MINUTE);
    m_now = CClock::Current().Now();
    if (CompareDay(m_now, m_shownDate) != 0) {
        const COleDateTime previous = m_shownDate;
        m_shownDate = m_now;
        update();
        // The view around the strip marks today too (a calendar cell, a
        // column's title): it is drawn again with the new day.
        if (QWidget* view = parentWidget()) {
            view->update();
            for (QWidget* child : view->findChildren<QWidget*>())
                child->update();
        }
        emit dayChanged(previous);
    }
    SetTimer(TIMER_TODAY_DATE_MINUTE, kMinuteMs);
}

void CTodayDateWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(m_font);
    painter.setPen(ColorFromRef(kDateTextColor));
    const QString text = GetDateText();
    const QRect textRect(0, 0, painter.fontMetrics().horizontalAdvance(text), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}
