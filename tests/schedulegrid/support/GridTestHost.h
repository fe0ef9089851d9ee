#pragma once
// A host for the schedule grid control, as the planner hosts it: it registers
// the real library in the test's private store, creates the control by class
// id with control id 25000, and talks to it only through Invoke and its event
// sink (it never includes the library's headers). It logs every event, runs
// scripted reactions, and drives the control with real input events at grid
// points (the control's point minus (2, 2)).
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>

#include "platform/Component.h"
#include "platform/gui/WindowIds.h"

class CGridTestHost : public QWidget, public IComponentSite, public IComponentEventSink
{
    Q_OBJECT
public:
    struct Event
    {
        int dispid;
        QString name;
        QVariantList args;
    };

    explicit CGridTestHost(QWidget* parent = nullptr);
    ~CGridTestHost() override;

    // The library this build made, and the folder it lies in.
    static QString LibraryPath();
    static QString LibraryFolder();
    // Registers the library through the component layer; 1 on success.
    static int RegisterLibrary(int reg = 1, HRESULT* code = nullptr);

    // Creates the control at (0, 0) with that size (registering first);
    // the code of the loader.
    HRESULT Create(const QSize& size, int columns = 1);
    QWidget* Control() const { return m_control.data(); }
    // The grid: the control's child at (2, 2).
    QWidget* Grid() const;

    // --- dispatch ---
    HRESULT Call(int dispid, DispatchKind kind, const QVariantList& args = {}, QVariant* result = nullptr);
    QVariant Method(int dispid, const QVariantList& args = {});
    QVariant Get(int dispid, const QVariantList& index = {});
    HRESULT Put(int dispid, const QVariant& value);
    HRESULT PutIndexed(int dispid, int index, const QVariant& value);
    int Int(const QVariant& v) const { return int(ComponentValueAsInteger(v)); }

    int AddAppointment(int start, int end, int date, const QString& subject, const QString& content = QString(),
                       int alarm = 0);
    bool DeleteAppointment(int index);
    void ClearAppointments();
    int Appointments();
    int GetAppointSelect();
    int GetSelectedLine();
    int GetMaxIndex();
    double SelectStartTime();
    double SelectEndTime();
    int AppointData(int index);
    void SetAppointData(int index, int data);
    bool AppointAllDay(int index);
    void SetAppointAllDay(int index, bool allDay = true);
    bool IsVisibleEdit();
    void SetMouseWheelVal(int delta);
    void DragDrop(int x, int y);
    int IsInternalHandle(QWidget* widget);
    int IsInternalHandleId(quint32 id);
    void SetScrollPosition(int row);
    void SetDate(int year, int month, int day);

    // --- events ---
    std::vector<Event> events;
    bool logMouseOver = false;
    // Run after an event is logged; may call the control back.
    std::map<int, std::function<void(const Event&)>> reactions;
    QStringList EventNames(bool withArgs = false) const;
    static QString EventName(int dispid);

    // --- input at grid points ---
    QWidget* TargetAt(const QPoint& gridPoint) const;
    void Press(const QPoint& gridPoint, Qt::MouseButton button = Qt::LeftButton);
    void MoveTo(const QPoint& gridPoint);
    void Release(const QPoint& gridPoint, Qt::MouseButton button = Qt::LeftButton);
    void Click(const QPoint& gridPoint, Qt::MouseButton button = Qt::LeftButton);
    void DoubleClick(const QPoint& gridPoint);
    void Hover(const QPoint& gridPoint);
    void Wheel(const QPoint& gridPoint, int delta);
    void Type(const QString& text);
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Delivers posted messages and events.
    static void Pump();

    // IComponentSite
    double Now() const override;
    qint64 TickMs() const override;
    WindowId WindowIdOf(QWidget* widget) override;
    QWidget* WidgetOf(WindowId id) override;

    // IComponentEventSink
    void OnEvent(int dispid, const QVariantList& args) override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    CWindowIds m_ids;
    QPointer<QWidget> m_control;
    IComponentObject* m_object = nullptr;
    QPointer<QWidget> m_pressTarget;
    QPoint m_pressOrigin; // the press target's origin in control coordinates
    int m_wheelSum = 0;
};

// Dispatch ids the tests use.
namespace griddisp {
enum : int {
    TimeType = 201, DisplayColumns, TimeShowAll, DayNames, MonthNames, HeaderLineBreak, AlldayBackColor,
    ClientColor, TimeBackColor, TitleBackColor, EnterKey, DateFormat, TimeTextWidth, Column, ColumnWidth, Year,
    Month, Day, AppointData, AppointAllDay, AppointReadOnly, AppointRemindIcon,
    AddAppointment = 1, DeleteAppointment, ClearAppointments, CancelSelect, SelectStartTime, SelectEndTime,
    Appointments, GetAppointSelect, SetAppointSelect, GetSelectedLine, SetMouseWheelVal, SendKeyMessage,
    IsInternalHandle, DragDrop, IsVisibleEdit, InputEditingSchedule, ModifyAppointment, GetMaxIndex,
    SetScrollPosition, SetTitleFontColor, SetCopyDataReady, SetCalenderUsedType,
};
}
