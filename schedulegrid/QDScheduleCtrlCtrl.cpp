/*
 * Exposes the schedule grid as a dispatch-style component. A static table maps each dispatch id
 * and kind to a handler, and Invoke routes every call through it. Several properties only store a
 * member, while the colour, column and date properties also pass the value to the grid created in
 * the constructor. Going the other way, the grid and its strips send UM_SCHEDULE_* messages to
 * this widget, and OnMessage turns each into an event row of the same table. Fire hands an event
 * to the sink only after the table accepts its arguments. The drag source recorded from one
 * message is compared again in DragDrop.
 */
#include "schedulegrid/QDScheduleCtrlCtrl.h"

#include "platform/Ids.h"
#include "platform/OleDateTime.h"
#include "schedulegrid/QDScheduleWnd.h"
#include "schedulegrid/ScheduleMath.h"
#include "schedulegrid/ScheduleTexts.h"
#include "schedulegrid/SubCell.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <bit>
#include <cmath>

using namespace schedulegrid;

namespace {

// Dispatch ids of the members.
enum : int {
    // -552 is the standard OLE about-box dispatch id. The members after it count up from 1 in
    // declaration order, so reordering them changes their ids.
    DISPID_ABOUTBOX = -552,
    DISPID_ADDAPPOINTMENT = 1,
    DISPID_DELETEAPPOINTMENT,
    DISPID_CLEARAPPOINTMENTS,
    DISPID_CANCELSELECT,
    DISPID_SELECTSTARTTIME,
    DISPID_SELECTENDTIME,
    DISPID_APPOINTMENTS,
    DISPID_GETAPPOINTSELECT,
    DISPID_SETAPPOINTSELECT,
    DISPID_GETSELECTEDLINE,
    DISPID_SETMOUSEWHEELVAL,
    DISPID_SENDKEYMESSAGE,
    DISPID_ISINTERNALHANDLE,
    DISPID_DRAGDROP,
    DISPID_ISVISIBLEEDIT,
    DISPID_INPUTEDITINGSCHEDULE,
    DISPID_MODIFYAPPOINTMENT,
    DISPID_GETMAXINDEX,
    DISPID_SETSCROLLPOSITION,
    DISPID_SETTITLEFONTCOLOR,
    DISPID_SETCOPYDATAREADY,
    DISPID_SETCALENDERUSEDTYPE,
    // The batch calls were added later; numbered apart from the members above,
    // so ids past SetCalenderUsedType stay unused as callers expect.
    DISPID_BEGINUPDATE = 101,
    DISPID_ENDUPDATE,
};

// Event ids.
enum : int {
    // Only the event ids this file fires have names; ids 4 to 8 appear as literals in the table.
    EVENT_APPSELECT = 1,
    EVENT_APPUNSELECT = 2,
    EVENT_APPDBLCLICK = 3,
    EVENT_DROPLIST = 9,
    EVENT_STARTDRAGOUT = 10,
    EVENT_ADD = 11,
    EVENT_MODIFY = 12,
    EVENT_DELETE = 13,
    EVENT_POPUPADD = 14,
    EVENT_POPUPMODIFY = 15,
    EVENT_EDITINGMODE = 16,
    EVENT_POPUPGODAY = 17,
    EVENT_MOUSEOVER = 18,
    EVENT_POPUPCOPY = 19,
    EVENT_POPUPPASTE = 20,
};

// I2 narrows to 16 bits, so a value outside that range wraps: 40000 becomes -25536.
QVariant I2(int v) { return QVariant::fromValue(qint16(v)); }
QVariant I4(qint32 v) { return QVariant::fromValue(v); }

} // namespace

using R = CDispatchTable::RowKind;
using T = VarType;

struct CQDScheduleCtrlCtrl::Handlers
{
    // C casts the opaque self pointer from the table back to the control. G yields the grid, which
    // the handlers test for null before use.
    static CQDScheduleCtrlCtrl* C(void* self) { return static_cast<CQDScheduleCtrlCtrl*>(self); }
    static CQDScheduleWnd* G(void* self) { return C(self)->m_grid.data(); }
    static qint16 A2(const QVariantList& a, int i) { return a[i].value<qint16>(); }
    static qint32 A4(const QVariantList& a, int i) { return a[i].value<qint32>(); }
    // Colour arguments arrive as OleColor and are reduced to their raw value.
    static quint32 Color(const QVariantList& a, int i) { return a[i].value<OleColor>().value; }

    // Combines a day number and minutes into a date-time. The add and modify methods build both
    // ends of an appointment from one day.
    static double Begin(qint32 date, int minutes) { return DateAtMinutes(date, minutes); }
};

// The table is built once, on the first call, as a function-local static. Get and put rows with
// the same id together form one property.
const CDispatchTable& CQDScheduleCtrlCtrl::Table()
{
    using H = Handlers;
    // A stored-only property: get and put rows over one member.
#define STORED_PROPERTY(id, name, type, member, conv)                                                         \
    CDispatchTable::Row{id, name, R::PropertyGet, type, {},                                                    \
                        [](void* s, const QVariantList&) -> QVariant { return QVariant::fromValue(H::C(s)->member); }}, \
    CDispatchTable::Row{id, name, R::PropertyPut, T::Empty, {type},                                            \
                        [](void* s, const QVariantList& a) -> QVariant { H::C(s)->member = a[0].conv; return {}; }}

    static const CDispatchTable table{
        STORED_PROPERTY(201, "TimeType", T::I2, m_timeType, value<qint16>()),
        {202, "DisplayColumns", R::PropertyGet, T::I2, {},
         [](void* s, const QVariantList&) -> QVariant { return I2(H::C(s)->m_displayColumns); }},
        {202, "DisplayColumns", R::PropertyPut, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* c = H::C(s);
             // Every count below 1 counts as 1: the column width divides by it.
             c->m_displayColumns = std::max<qint16>(H::A2(a, 0), 1);
             if (auto* g = H::G(s)) {
                 // After the rebuild the grid's resulting column width is read back, so the
                 // ColumnWidth getter agrees with the grid.
                 g->SetColumnCountAndRebuild(c->m_displayColumns);
                 c->m_columnWidth = qint16(g->ColumnWidth());
             }
             c->update();
             return {};
         }},
        STORED_PROPERTY(203, "TimeShowAll", T::Bool, m_timeShowAll, toBool()),
        STORED_PROPERTY(204, "DayNames", T::Bstr, m_dayNames, toString()),
        STORED_PROPERTY(205, "MonthNames", T::Bstr, m_monthNames, toString()),
        STORED_PROPERTY(206, "HeaderLineBreak", T::Bool, m_headerLineBreak, toBool()),
        {207, "AlldayBackColor", R::PropertyGet, T::Color, {},
         [](void* s, const QVariantList&) -> QVariant { return QVariant::fromValue(OleColor{H::C(s)->m_alldayBackColor}); }},
        {207, "AlldayBackColor", R::PropertyPut, T::Empty, {T::Color},
         [](void* s, const QVariantList& a) -> QVariant {
             // The colour is stored even without a grid, so a later get returns it; it is passed
             // to the grid only when one exists.
             H::C(s)->m_alldayBackColor = H::Color(a, 0);
             if (auto* g = H::G(s))
                 g->SetAlldayBackColor(H::Color(a, 0));
             return {};
         }},
        {208, "ClientColor", R::PropertyGet, T::Color, {},
         [](void* s, const QVariantList&) -> QVariant { return QVariant::fromValue(OleColor{H::C(s)->m_clientColor}); }},
        {208, "ClientColor", R::PropertyPut, T::Empty, {T::Color},
         [](void* s, const QVariantList& a) -> QVariant {
             H::C(s)->m_clientColor = H::Color(a, 0);
             if (auto* g = H::G(s))
                 g->SetClientColor(H::Color(a, 0));
             return {};
         }},
        {209, "TimeBackColor", R::PropertyGet, T::Color, {},
         [](void* s, const QVariantList&) -> QVariant { return QVariant::fromValue(OleColor{H::C(s)->m_timeBackColor}); }},
        {209, "TimeBackColor", R::PropertyPut, T::Empty, {T::Color},
         [](void* s, const QVariantList& a) -> QVariant {
             H::C(s)->m_timeBackColor = H::Color(a, 0);
             if (auto* g = H::G(s))
                 g->SetTimeBackColor(H::Color(a, 0));
             return {};
         }},
        {210, "TitleBackColor", R::PropertyGet, T::Color, {},
         [](void* s, const QVariantList&) -> QVariant { return QVariant::fromValue(OleColor{H::C(s)->m_titleBackColor}); }},
        {210, "TitleBackColor", R::PropertyPut, T::Empty, {T::Color},
         [](void* s, const QVariantList& a) -> QVariant {
             H::C(s)->m_titleBackColor = H::Color(a, 0);
             if (auto* g = H::G(s))
                 g->SetTitleBackColor(H::Color(a, 0));
             return {};
         }},
        STORED_PROPERTY(211, "EnterKey", T::I4, m_enterKey, value<qint32>()),
        STORED_PROPERTY(212, "DateFormat", T::Bstr, m_dateFormat, toString()),
        STORED_PROPERTY(213, "TimeTextWidth", T::I2, m_timeTextWidth, value<qint16>()),
        STORED_PROPERTY(214, "Column", T::I2, m_column, value<qint16>()),
        {215, "ColumnWidth", R::PropertyGet, T::I2, {},
         [](void* s, const QVariantList&) -> QVariant { return I2(H::C(s)->m_columnWidth); }},
        {215, "ColumnWidth", R::PropertyPut, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* c = H::C(s);
             c->m_columnWidth = H::A2(a, 0);
             // The control is resized to the column width times the column count plus the fixed
             // width, e.g. 100 * 7 + kFixedWidth, with the count taken as at least 1.
             c->resize(c->m_columnWidth * std::max<int>(c->m_displayColumns, 1) + kFixedWidth, c->height());
             if (auto* g = H::G(s))
                 g->RelayForColumnWidth(c->m_columnWidth);
             return {};
         }},
        {216, "Year", R::PropertyGet, T::I2, {}, [](void* s, const QVariantList&) -> QVariant { return I2(H::C(s)->m_year); }},
        {216, "Year", R::PropertyPut, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant { H::C(s)->m_year = H::A2(a, 0); H::C(s)->ApplyDate(); return {}; }},
        {217, "Month", R::PropertyGet, T::I2, {}, [](void* s, const QVariantList&) -> QVariant { return I2(H::C(s)->m_month); }},
        {217, "Month", R::PropertyPut, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant { H::C(s)->m_month = H::A2(a, 0); H::C(s)->ApplyDate(); return {}; }},
        {218, "Day", R::PropertyGet, T::I2, {}, [](void* s, const QVariantList&) -> QVariant { return I2(H::C(s)->m_day); }},
        {218, "Day", R::PropertyPut, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant { H::C(s)->m_day = H::A2(a, 0); H::C(s)->ApplyDate(); return {}; }},
        // Indexed properties: the appointment index first.
        {219, "AppointData", R::PropertyGet, T::I4, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* g = H::G(s);
             // With no grid, the appointment's data reads as 0.
             return I4(g ? g->AppointData(H::A2(a, 0)) : 0);
         }},
        {219, "AppointData", R::PropertyPut, T::Empty, {T::I2, T::I4},
         [](void* s, const QVariantList& a) -> QVariant {
             if (auto* g = H::G(s))
                 g->AppointData(H::A2(a, 0), H::A4(a, 1));
             return {};
         }},
        {220, "AppointAllDay", R::PropertyGet, T::Bool, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* g = H::G(s);
             return QVariant(g && g->IsAllDay(H::A2(a, 0)));
         }},
        {220, "AppointAllDay", R::PropertyPut, T::Empty, {T::I2, T::Bool},
         [](void* s, const QVariantList& a) -> QVariant {
             // The value is not looked at: every put moves the item to its strip.
             if (auto* g = H::G(s))
                 g->MoveToAllDay(H::A2(a, 0));
             return {};
         }},
        {221, "AppointReadOnly", R::PropertyGet, T::Bool, {T::I2},
         [](void*, const QVariantList&) -> QVariant { return QVariant(true); }},
        {221, "AppointReadOnly", R::PropertyPut, T::Empty, {T::I2, T::Bool},
         [](void*, const QVariantList&) -> QVariant { return {}; }},
        {222, "AppointRemindIcon", R::PropertyGet, T::Bool, {T::I2},
         [](void*, const QVariantList&) -> QVariant { return QVariant(true); }},
        {222, "AppointRemindIcon", R::PropertyPut, T::Empty, {T::I2, T::Bool},
         [](void*, const QVariantList&) -> QVariant { return {}; }},
        // Methods.
        {DISPID_ABOUTBOX, "AboutBox", R::Method, T::Empty, {},
         [](void* s, const QVariantList&) -> QVariant { H::C(s)->AboutBox(); return {}; }},
        {DISPID_ADDAPPOINTMENT, "AddAppointment", R::Method, T::I2, {T::I2, T::I2, T::I4, T::Bstr, T::Bstr, T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* g = H::G(s);
             if (!g)
                 return I2(0);
             // Arguments are start minutes, end minutes, day, subject, content and alarm, and both
             // ends use the same day. For example, (540, 600, d) spans 9:00 to 10:00 on day d. The
             // grid's result is returned, or 0 without a grid.
             return I2(g->AddAppointment(H::Begin(H::A4(a, 2), H::A2(a, 0)), H::Begin(H::A4(a, 2), H::A2(a, 1)),
                                         a[3].toString(), a[4].toString(), H::A2(a, 5)));
         }},
        {DISPID_DELETEAPPOINTMENT, "DeleteAppointment", R::Method, T::Bool, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* g = H::G(s);
             // True unless there is no grid or the grid reports -1.
             return QVariant(g && g->DeleteAppointment(H::A2(a, 0)) != -1);
         }},
        {DISPID_CLEARAPPOINTMENTS, "ClearAppointments", R::Method, T::Empty, {},
         [](void* s, const QVariantList&) -> QVariant {
             if (auto* g = H::G(s))
                 g->ClearAppointments();
             return {};
         }},
        {DISPID_CANCELSELECT, "CancelSelect", R::Method, T::Empty, {},
         [](void* s, const QVariantList&) -> QVariant {
             if (auto* g = H::G(s))
                 g->ClearSelection();
             return {};
         }},
        {DISPID_SELECTSTARTTIME, "SelectStartTime", R::Method, T::R8, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             // -1.0 stands for no selection time when there is no grid.
             return QVariant(g ? g->SelectStartTime() : -1.0);
         }},
        {DISPID_SELECTENDTIME, "SelectEndTime", R::Method, T::R8, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             return QVariant(g ? g->SelectEndTime() : -1.0);
         }},
        {DISPID_APPOINTMENTS, "Appointments", R::Method, T::I2, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             return I2(g ? g->Appointments() : 0);
         }},
        {DISPID_GETAPPOINTSELECT, "GetAppointSelect", R::Method, T::I2, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             return I2(g ? g->SelectedAppointment() : -1);
         }},
        {DISPID_SETAPPOINTSELECT, "SetAppointSelect", R::Method, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             if (auto* g = H::G(s))
                 g->SetAppointSelect(H::A2(a, 0));
             return {};
         }},
        {DISPID_GETSELECTEDLINE, "GetSelectedLine", R::Method, T::I2, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             return I2(g ? g->SelectedLine() : -1);
         }},
        {DISPID_SETMOUSEWHEELVAL, "SetMouseWheelVal", R::Method, T::Empty, {T::I2, T::I4, T::I4},
         [](void* s, const QVariantList& a) -> QVariant {
             if (auto* g = H::G(s))
                 g->MouseWheelVal(H::A2(a, 0));
             return {};
         }},
        {DISPID_SENDKEYMESSAGE, "SendKeyMessage", R::Method, T::Empty, {T::I4, T::I4},
         [](void*, const QVariantList&) -> QVariant { return {}; }},
        {DISPID_ISINTERNALHANDLE, "IsInternalHandle", R::Method, T::I2, {T::Handle},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* c = H::C(s);
             auto* g = H::G(s);
             // -1 when either the grid or the site is missing; otherwise the site turns the window
             // id into a widget and the grid judges it.
             if (!g || !c->m_site)
                 return I2(-1);
             return I2(g->IsInternal(c->m_site->WidgetOf(a[0].value<WindowId>())));
         }},
        {DISPID_DRAGDROP, "DragDrop", R::Method, T::I2, {T::I2, T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* c = H::C(s);
             auto* g = H::G(s);
             if (!g)
                 return I2(-1);
             int time = 0;
             int column = 0;
             // DropHitTest fills time and column and returns the slot code of the drop target.
             const int slot = g->DropHitTest(H::A2(a, 0), H::A2(a, 1), time, column);
             // A drop onto the slot recorded when the drag started is reported with column -1. For
             // example, a strip in column 2 drags out with code -12, and a drop hit test returning
             // -12 gives -1.
             if (column != 0 && slot == c->m_draggedOut)
                 column = -1;
             // The time is cut to 16 bits and reinterpreted as signed to fit an I2 argument; the
             // first argument is always -1.
             c->Fire(EVENT_DROPLIST, {I2(-1), I2(qint16(quint16(time))), I2(column)});
             return I2(0);
         }},
        {DISPID_ISVISIBLEEDIT, "IsVisibleEdit", R::Method, T::Bool, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             return QVariant(g && g->IsVisibleEdit());
         }},
        {DISPID_INPUTEDITINGSCHEDULE, "InputEditingSchedule", R::Method, T::Empty, {},
         [](void* s, const QVariantList&) -> QVariant {
             // Clearing the recorded drag source first means a later DragDrop can no longer match
             // it.
             H::C(s)->m_draggedOut = -1;
             if (auto* g = H::G(s))
                 g->CommitEdit();
             return {};
         }},
        {DISPID_MODIFYAPPOINTMENT, "ModifyAppointment", R::Method, T::Bool,
         {T::I2, T::I2, T::I2, T::I4, T::Bstr, T::Bstr, T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             auto* g = H::G(s);
             if (!g)
                 return QVariant(false);
             // Arguments are index, start minutes, end minutes, day, subject, content and alarm;
             // the result is true only when the grid returns a positive value.
             return QVariant(g->ModifyAppointment(H::A2(a, 0), H::Begin(H::A4(a, 3), H::A2(a, 1)),
                                                  H::Begin(H::A4(a, 3), H::A2(a, 2)), a[4].toString(), a[5].toString(),
                                                  H::A2(a, 6))
                             > 0);
         }},
        {DISPID_GETMAXINDEX, "GetMaxIndex", R::Method, T::I2, {},
         [](void* s, const QVariantList&) -> QVariant {
             auto* g = H::G(s);
             return I2(g ? g->MaxIndex() : -1);
         }},
        {DISPID_SETSCROLLPOSITION, "SetScrollPosition", R::Method, T::Empty, {T::I2},
         [](void* s, const QVariantList& a) -> QVariant {
             if (auto* g = H::G(s))
                 g->ScrollToRow(H::A2(a, 0));
             return {};
         }},
        {DISPID_SETTITLEFONTCOLOR, "SetTitleFontColor", R::Method, T::Empty, {T::I2, T::Color},
         [](void* s, const QVariantList& a) -> QVariant {
             if (auto* g = H::G(s))
                 g->SetTitleTextColor(H::A2(a, 0), H::Color(a, 1));
             return {};
         }},
        {DISPID_SETCOPYDATAREADY, "SetCopyDataReady", R::Method, T::Empty, {T::Bool},
         [](void* s, const QVariantList& a) -> QVariant {
             if (auto* g = H::G(s))
                 g->SetCopyDataReady(a[0].toBool());
             return {};
         }},
        {DISPID_SETCALENDERUSEDTYPE, "SetCalenderUsedType", R::Method, T::Empty, {T::I4},
         [](void* s, const QVariantList& a) -> QVariant {
             // The flags are stored even without a grid.
             H::C(s)->m_calendarFlags = H::A4(a, 0);
             if (auto* g = H::G(s))
                 g->SetCalendarUsedType(H::A4(a, 0));
             return {};
         }},
        {DISPID_BEGINUPDATE, "BeginUpdate", R::Method, T::Empty, {},
         [](void* s, const QVariantList&) -> QVariant {
             if (auto* g = H::G(s))
                 g->BeginUpdate();
             return {};
         }},
        {DISPID_ENDUPDATE, "EndUpdate", R::Method, T::Empty, {},
         [](void* s, const QVariantList&) -> QVariant {
             if (auto* g = H::G(s))
                 g->EndUpdate();
             return {};
         }},
        // Events.
        {EVENT_APPSELECT, "AppSelect", R::Event, T::Empty, {T::I2}, nullptr},
        {EVENT_APPUNSELECT, "AppUnSelect", R::Event, T::Empty, {T::I2}, nullptr},
        {EVENT_APPDBLCLICK, "AppDblClick", R::Event, T::Empty, {T::I2}, nullptr},
        {4, "AppChanged", R::Event, T::Empty, {T::I2, T::Bstr, T::I2, T::I2, T::I2}, nullptr},
        {5, "AddAppointmentEvent", R::Event, T::Empty, {T::I2, T::I2, T::I2, T::I4, T::Bool}, nullptr},
        {6, "TimeSelectCtmdayctrl", R::Event, T::Empty, {T::I2, T::I2, T::I2}, nullptr},
        {7, "TimeDblClickCtmdayctrl", R::Event, T::Empty, {T::I2, T::I2, T::I2}, nullptr},
        {8, "KeyDownCtmdayctrl", R::Event, T::Empty, {T::I2, T::I2}, nullptr},
        {EVENT_DROPLIST, "DropList", R::Event, T::Empty, {T::I2, T::I2, T::I2}, nullptr},
        {EVENT_STARTDRAGOUT, "StartDragOut", R::Event, T::Empty, {}, nullptr},
        {EVENT_ADD, "Event_Add", R::Event, T::Empty, {T::I2, T::Bstr, T::Bstr, T::I2, T::R8, T::R8, T::Bool}, nullptr},
        {EVENT_MODIFY, "Event_Modify", R::Event, T::Empty, {T::I2, T::Bstr, T::Bstr, T::I2, T::R8, T::R8, T::Bool},
         nullptr},
        {EVENT_DELETE, "Event_Delete", R::Event, T::Empty, {T::I2, T::Bool}, nullptr},
        {EVENT_POPUPADD, "Event_PopupAdd", R::Event, T::Empty, {T::R8, T::R8, T::I4}, nullptr},
        {EVENT_POPUPMODIFY, "Event_PopupModify", R::Event, T::Empty, {T::I2}, nullptr},
        {EVENT_EDITINGMODE, "Event_EditingMode", R::Event, T::Empty, {T::Bool}, nullptr},
        {EVENT_POPUPGODAY, "Event_PopupGoDay", R::Event, T::Empty, {T::R8}, nullptr},
        {EVENT_MOUSEOVER, "Event_MouseOver", R::Event, T::Empty, {T::I2}, nullptr},
        {EVENT_POPUPCOPY, "Event_PopupCopy", R::Event, T::Empty, {T::I2, T::Bool}, nullptr},
        {EVENT_POPUPPASTE, "Event_PopupPaste", R::Event, T::Empty, {T::I2}, nullptr},
    };
#undef STORED_PROPERTY
    return table;
}

CQDScheduleCtrlCtrl::CQDScheduleCtrlCtrl(QWidget* parent, const QRect& rect, IComponentSite* site, int controlId)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_site(site)
    , m_controlId(controlId)
{
    // Strong focus lets the control take focus both by click and by tab.
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(rect);
    // The grid with the control's column count and first date, at (2, 2)
    // with the control's size.
    m_grid = new CQDScheduleWnd(this, site);
    m_grid->SetColumnCount(m_displayColumns);
    m_grid->SetDate(m_year, m_month, m_day);
    m_grid->CreateGrid(rect.width(), rect.height());
}

CQDScheduleCtrlCtrl::~CQDScheduleCtrlCtrl() = default;

HRESULT CQDScheduleCtrlCtrl::Invoke(int dispid, DispatchKind kind, const QVariantList& args, QVariant* result)
{
    return Table().Invoke(this, this, dispid, kind, args, result);
}

void CQDScheduleCtrlCtrl::ApplyDate()
{
    // Before the grid exists, date changes are only stored in the members.
    if (m_grid)
        m_grid->SetDate(m_year, m_month, m_day);
}

void CQDScheduleCtrlCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Empty sizes are skipped so ColumnWidthFor never works on a zero width.
    if (!m_grid || width() <= 0 || height() <= 0)
        return;
    m_grid->resize(width(), height());
    const int columnWidth = ColumnWidthFor(width(), m_displayColumns);
    // The grid is relaid out only for a new, positive width, so repeated resizes that keep the
    // same column width do no more work.
    if (columnWidth != m_columnWidth && columnWidth > 0) {
        m_columnWidth = qint16(columnWidth);
        m_grid->RelayForColumnWidth(columnWidth);
    }
}

void CQDScheduleCtrlCtrl::Fire(int dispid, QVariantList args)
{
    // The event is dropped when no sink is set or when the table rejects the arguments for that
    // id.
    if (!m_sink || !Table().EventArgs(dispid, args))
        return;
    m_sink->OnEvent(dispid, args);
}

// Event_Add and Event_Modify report the item's own times; a span of 48
// half hours is an all-day one.
LRESULT CQDScheduleCtrlCtrl::FireAddOrModify(int dispid, WPARAM index, LPARAM itemParam)
{
    // lParam carries a pointer to the item that was added or changed; a null pointer or a missing
    // grid returns -1.
    const auto* item = reinterpret_cast<const CSubCell*>(itemParam);
    if (!m_grid || !item)
        return -1;
    const int count = CountSlots(item->begin, item->end);
    // An item spanning no whole slot fires nothing and returns -1.
    if (count < 1)
        return -1;
    // The all-day flag is true only when the item fills exactly kRowsPerColumn slots.
    Fire(dispid, {I2(int(qint16(index))), item->Subject(), item->content, I2(item->alarm), QVariant(item->begin),
                  QVariant(item->end), QVariant(count == kRowsPerColumn)});
    return 0;
}

LRESULT CQDScheduleCtrlCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The index is the low 16 bits of wParam read as signed: 0xFFFF gives -1 and 7 gives 7.
    const int index = int(qint16(quint16(wParam)));
    switch (msg) {
    case UM_SCHEDULE_SELECT:
        // An index above 0 fires AppSelect; 0 or a negative index fires AppUnSelect with that
        // value, and focus returns to the control.
        Fire(index > 0 ? EVENT_APPSELECT : EVENT_APPUNSELECT, {I2(index)});
        setFocus();
        return 0;
    case UM_SCHEDULE_DBLCLICK:
        Fire(EVENT_APPDBLCLICK, {I2(index)});
        return 0;
    case UM_SCHEDULE_ADD:
        return FireAddOrModify(EVENT_ADD, wParam, lParam);
    case UM_SCHEDULE_MODIFY:
        return FireAddOrModify(EVENT_MODIFY, wParam, lParam);
    case UM_SCHEDULE_DELETE:
        Fire(EVENT_DELETE, {I2(index), QVariant(lParam != 0)});
        return 0;
    case UM_SCHEDULE_POPUP_ADD:
        // Both popup-add messages fire the same event with dates unpacked from both parameters;
        // only the last argument differs, 1 here and 2 for the other message.
        Fire(EVENT_POPUPADD, {QVariant(DateFromBits(wParam)), QVariant(DateFromBits(quintptr(lParam))), I4(1)});
        return 0;
    case UM_SCHEDULE_POPUP_ADD_GOOGLE:
        Fire(EVENT_POPUPADD, {QVariant(DateFromBits(wParam)), QVariant(DateFromBits(quintptr(lParam))), I4(2)});
        return 0;
    case UM_SCHEDULE_POPUP_MODIFY:
        Fire(EVENT_POPUPMODIFY, {I2(index)});
        return 0;
    case UM_SCHEDULE_DRAG_OUT:
        // The column code from wParam is kept for comparison when DragDrop runs.
        m_draggedOut = int(qintptr(wParam));
        Fire(EVENT_STARTDRAGOUT, {});
        return 0;
    case UM_SCHEDULE_EDITING_MODE:
        Fire(EVENT_EDITINGMODE, {QVariant(wParam != 0)});
        return 0;
    case UM_SCHEDULE_POPUP_GODAY:
        Fire(EVENT_POPUPGODAY, {QVariant(DateFromBits(wParam))});
        return 0;
    case UM_SCHEDULE_MOUSE_OVER:
        Fire(EVENT_MOUSEOVER, {I2(index)});
        return 0;
    case UM_SCHEDULE_POPUP_COPY:
        Fire(EVENT_POPUPCOPY, {I2(index), QVariant(lParam != 0)});
        return 0;
    case UM_SCHEDULE_POPUP_PASTE:
        Fire(EVENT_POPUPPASTE, {I2(index)});
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CQDScheduleCtrlCtrl::AboutBox()
{
    // The dialog runs modally on the stack; its label and button are its children, so they are
    // destroyed with it, and OK accepts it.
    QDialog dialog(this);
    dialog.setWindowTitle(texts::kAboutCaption);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(texts::kAboutLine, &dialog));
    auto* ok = new QPushButton(texts::kAboutOk, &dialog);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(ok);
    dialog.exec();
}
