#pragma once
// The schedule control's outside face: a widget created by the library's
// factory as a child of the host's widget, with the dispatch interface
// (properties, methods) and the events that report every user action. It
// owns one grid window and turns the grid's messages into events.
#include <QPointer>
#include <QWidget>

#include "platform/Component.h"
#include "platform/DispatchTable.h"
#include "platform/MessageTarget.h"

#include "schedulegrid/QDScheduleWnd.h"

class CQDScheduleCtrlCtrl : public QWidget, public CMessageTarget, public IComponentObject
{
    Q_OBJECT
public:
    CQDScheduleCtrlCtrl(QWidget* parent, const QRect& rect, IComponentSite* site, int controlId);
    ~CQDScheduleCtrlCtrl() override;

    HRESULT Invoke(int dispid, DispatchKind kind, const QVariantList& args, QVariant* result) override;
    QWidget* Widget() override { return this; }
    void SetEventSink(IComponentEventSink* sink) override { m_sink = sink; }

    static const CDispatchTable& Table();
    CQDScheduleWnd* Grid() const { return m_grid; }
    int ControlId() const { return m_controlId; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Handlers;
    friend struct Handlers;

    void Fire(int dispid, QVariantList args);
    LRESULT FireAddOrModify(int dispid, WPARAM index, LPARAM item);
    void ApplyDate();
    void AboutBox();

    QPointer<CQDScheduleWnd> m_grid;
    IComponentSite* m_site;
    IComponentEventSink* m_sink = nullptr;
    int m_controlId;
    int m_draggedOut = -1;

    // Properties.
    qint16 m_timeType = 0;
    qint16 m_displayColumns = 1;
    bool m_timeShowAll = true;
    QString m_dayNames;
    QString m_monthNames;
    bool m_headerLineBreak = true;
    quint32 m_alldayBackColor = 0xBEC8CD;
    quint32 m_clientColor = 0x9696F0;
    quint32 m_timeBackColor = 0xBEC8CD;
    quint32 m_titleBackColor = 0xDDE2E5;
    qint32 m_enterKey = 0;
    QString m_dateFormat = QStringLiteral("M/n(d)");
    qint16 m_timeTextWidth = 100;
    qint16 m_column = 0;
    qint16 m_columnWidth = 0;
    qint16 m_year = 2009;
    qint16 m_month = 1;
    qint16 m_day = 1;
    int m_calendarFlags = 0;
};
