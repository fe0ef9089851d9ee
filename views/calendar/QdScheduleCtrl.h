#pragma once
// The planner's host of the schedule grid control. The control is a library
// loaded by class id (platform/ComponentLoader.h) and reached only through
// Invoke; this widget owns its site, offers one call per dispatch member,
// turns every event into one message of the UM_SCHEDCTRL_ADD family to its
// parent, and is the drop target over the grid.
//
// While no control exists each call answers the grid's "no grid" value.
// Appointment data values are ids into the owning pane's table, never
// pointers; window handles are ids of this host's CWindowIds.
#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCalendarWidget;

#include "platform/Component.h"
#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "platform/gui/WindowIds.h"
#include "ui/DragDrop.h"

// lParam of UM_SCHEDCTRL_ADD and UM_SCHEDCTRL_MODIFY (valid during the send).
struct ScheduleCtrlEvent {
    short index = 0;
    QString subject;
    QString content;
    short alarm = 0;
    double begin = 0.0;
    double end = 0.0;
    BOOL allDay = FALSE;
};

class CQdScheduleCtrl : public QWidget, public CMessageTarget, public IComponentSite, public IComponentEventSink,
                        public IDropTargetShare
{
    Q_OBJECT
public:
    static constexpr const char* kClassId = "{69D89253-E6E0-4690-9521-360E26E92476}";
    static constexpr const char* kLibraryName = "libQDScheduleCtrl2.so";

    // Makes the control object (tests put a fake here). Empty: the control
    // library through the component layer.
    using Factory = std::function<HRESULT(QWidget* parent, const QRect& rect, int controlId, IComponentSite* site,
                                          IComponentEventSink* sink, IComponentObject** object)>;
    static void SetFactory(Factory factory);

    explicit CQdScheduleCtrl(QWidget* parent);
    ~CQdScheduleCtrl() override;

    // Creates the control filling this widget; FALSE (one error line logged)
    // when the class is not registered, the library is missing or the
    // factory fails.
    BOOL Create(int controlId);
    bool HasControl() const { return m_object && m_control; }
    QWidget* ControlWidget() const { return m_control.data(); }

    // --- methods (Part of the control's dispatch interface) ---
    short AddAppointment(short start, short end, int day, const QString& subject, const QString& content,
                         short alarm);
    BOOL DeleteAppointment(short index);
    void ClearAppointments();
    // A batch of changes: the grid lays out and repaints once, at the
    // matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    void CancelSelect();
    double SelectStartTime();
    double SelectEndTime();
    short Appointments();
    short GetAppointSelect();
    void SetAppointSelect(short index);
    short GetSelectedLine();
    void SetMouseWheelVal(short delta, int x, int y);
    short IsInternalHandle(QWidget* widget);
    short DragDrop(short x, short y);
    void InputEditingSchedule();
    short GetMaxIndex();
    void SetScrollPosition(short row);
    void SetTitleFontColor(short column, COLORREF colour);
    void SetCopyDataReady(int flag);
    void SetCalenderUsedType(int flags);
    int GetAppointData(short index);
    void SetAppointData(short index, int value);
    void SetAppointAllDay(short index, BOOL allDay);
    void SetAppointReadOnly(short index, BOOL readOnly);
    void SetAppointRemindIcon(short index, BOOL remind);

    // --- properties ---
    void SetTimeType(short v);
    void SetDisplayColumns(short v);
    void SetTimeShowAll(BOOL v);
    void SetDayNames(const QString& v);
    void SetMonthNames(const QString& v);
    void SetHeaderLineBreak(BOOL v);
    void SetAlldayBackColor(COLORREF v);
    void SetClientColor(COLORREF v);
    void SetTimeBackColor(COLORREF v);
    void SetTitleBackColor(COLORREF v);
    void SetEnterKey(int v);
    void SetDateFormat(const QString& v);
    void SetTimeTextWidth(short v);
    void SetYear(short v);
    void SetMonth(short v);
    void SetDay(short v);

    // The window ids the control is given.
    CWindowIds& WindowIds() { return m_ids; }

    // IComponentSite
    double Now() const override;
    qint64 TickMs() const override;
    WindowId WindowIdOf(QWidget* widget) override;
    QWidget* WidgetOf(WindowId id) override;

    // IComponentEventSink
    void OnEvent(int dispid, const QVariantList& args) override;

    // Registers the control library once per process when its class entry
    // is missing or names another file (logged with the code).
    static void EnsureRegistered();
    // The check itself, for the library in folder: S_FALSE when the entry
    // already names it, else what the registration answered.
    static HRESULT RegisterIfNeeded(const QString& folder);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QVariant Call(int dispid, DispatchKind kind, const QVariantList& args = {});
    void Put(int dispid, const QVariant& value);
    void PutIndexed(int dispid, short index, const QVariant& value);
    void TakeFocus();
    void FillEvent(const QVariantList& args);

    CWindowIds m_ids;
    QPointer<QWidget> m_control;
    IComponentObject* m_object = nullptr;
    ScheduleCtrlEvent m_event;
    QByteArray m_dropPayload;
    bool m_hasDropPayload = false;
    int m_wheelSum = 0;
};

// Hosts a month calendar (Qt's) standing in for the platform's month-view
// control: a clicked day posts UM_SET_VIEW_DATE(day number, 0) to the
// parent, a page change the first day shown.
class CQDMonthView : public QWidget
{
    Q_OBJECT
public:
    explicit CQDMonthView(QWidget* parent);
    BOOL Create(const QRect& rect, UINT id);
    QCalendarWidget* Calendar() const { return m_calendar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCalendarWidget* m_calendar;
    UINT m_id = 0;
};
