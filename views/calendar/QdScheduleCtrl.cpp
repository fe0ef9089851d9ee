/*
 * Hosts the schedule grid component in a Qt widget and translates between the two. Create builds
 * the component object either through a factory set with SetFactory or, after a one-time
 * registration check, through the component loader, then lays the object's widget over this one.
 * Every method and property setter packs its arguments into typed QVariants and goes through Call,
 * which gives back an invalid QVariant when no control exists or Invoke fails; each wrapper maps
 * that to its own fallback. Events from the component arrive in OnEvent and leave as messages to
 * the parent widget, while wheel turns and drops on this widget are passed on into the grid.
 * CQDMonthView wraps a QCalendarWidget and posts date changes to its parent in the same way.
 */
#include "views/calendar/QdScheduleCtrl.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QResizeEvent>
#include <QWheelEvent>

#include "common/LogWriter.h"
#include "platform/Clock.h"
#include "platform/ComponentLoader.h"
#include "platform/ComponentRegistry.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"

namespace {
// Dispatch ids of the control's members.
enum : int {
    // Unset ids follow on from the previous one, so DISP_DRAGDROP is 14, DISP_TIMETEXTWIDTH is 213
    // and DISP_MONTH is 217.
    DISP_ADDAPPOINTMENT = 1, DISP_DELETEAPPOINTMENT, DISP_CLEARAPPOINTMENTS, DISP_CANCELSELECT,
    DISP_SELECTSTARTTIME, DISP_SELECTENDTIME, DISP_APPOINTMENTS, DISP_GETAPPOINTSELECT, DISP_SETAPPOINTSELECT,
    DISP_GETSELECTEDLINE, DISP_SETMOUSEWHEELVAL, DISP_ISINTERNALHANDLE = 13, DISP_DRAGDROP,
    DISP_INPUTEDITINGSCHEDULE = 16, DISP_GETMAXINDEX = 18, DISP_SETSCROLLPOSITION, DISP_SETTITLEFONTCOLOR,
    DISP_SETCOPYDATAREADY, DISP_SETCALENDERUSEDTYPE, DISP_BEGINUPDATE = 101, DISP_ENDUPDATE,
    DISP_TIMETYPE = 201, DISP_DISPLAYCOLUMNS, DISP_TIMESHOWALL, DISP_DAYNAMES, DISP_MONTHNAMES,
    DISP_HEADERLINEBREAK, DISP_ALLDAYBACKCOLOR, DISP_CLIENTCOLOR, DISP_TIMEBACKCOLOR, DISP_TITLEBACKCOLOR,
    DISP_ENTERKEY, DISP_DATEFORMAT, DISP_TIMETEXTWIDTH, DISP_YEAR = 216, DISP_MONTH, DISP_DAY, DISP_APPOINTDATA,
    DISP_APPOINTALLDAY, DISP_APPOINTREADONLY, DISP_APPOINTREMINDICON,
};

// Event ids of the control.
enum : int {
    // Likewise EV_STARTDRAGOUT is 10 and EV_POPUPPASTE is 20.
    EV_APPSELECT = 1, EV_APPUNSELECT, EV_APPDBLCLICK, EV_DROPLIST = 9, EV_STARTDRAGOUT, EV_ADD, EV_MODIFY, EV_DELETE,
    EV_POPUPADD, EV_POPUPMODIFY, EV_EDITINGMODE, EV_POPUPGODAY, EV_MOUSEOVER, EV_POPUPCOPY, EV_POPUPPASTE,
};

// I2 and I4 fix the variant to a 16- or 32-bit integer, so the component receives that width.
QVariant I2(int v) { return QVariant::fromValue(qint16(v)); }
QVariant I4(int v) { return QVariant::fromValue(qint32(v)); }
// A COLORREF goes over wrapped as OleColor.
QVariant Colour(COLORREF c) { return QVariant::fromValue(OleColor{c}); }
// Any nonzero BOOL becomes true.
QVariant Bool(BOOL v) { return QVariant(v != 0); }

// A missing argument reads as 0, so an event with fewer arguments than expected still decodes.
int Arg(const QVariantList& args, int i)
{
    return i < args.size() ? int(ComponentValueAsInteger(args[i])) : 0;
}

double ArgDouble(const QVariantList& args, int i)
{
    return i < args.size() ? args[i].toDouble() : 0.0;
}

// Function-local static, made on first use; while it is empty, Create goes through registration
// and the component loader.
CQdScheduleCtrl::Factory& FactorySlot()
{
    static CQdScheduleCtrl::Factory factory;
    return factory;
}
} // namespace

void CQdScheduleCtrl::SetFactory(Factory factory)
{
    FactorySlot() = std::move(factory);
}

CQdScheduleCtrl::CQdScheduleCtrl(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
{
    // Drops land on this widget, and dropEvent passes them on into the grid.
    setAcceptDrops(true);
}

CQdScheduleCtrl::~CQdScheduleCtrl()
{
    // The host stops being the event sink before the control widget is deleted.
    if (m_object)
        m_object->SetEventSink(nullptr);
    // m_control is a QPointer, so data() is null once the widget is already gone, and the delete
    // then does nothing.
    delete m_control.data();
}

void CQdScheduleCtrl::EnsureRegistered()
{
    // done is set before registering, so a failed registration is not tried again in this process.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterIfNeeded(GetProgramFolder());
}

HRESULT CQdScheduleCtrl::RegisterIfNeeded(const QString& folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kLibraryName));
    const auto entry = CComponentRegistry::Read(CComponentRegistry::InprocServerKey(QLatin1String(kClassId)));
    // The registry entry counts as current when it holds the path as built or its canonical form,
    // with links resolved.
    if (entry && (*entry == path || *entry == QFileInfo(path).canonicalFilePath()))
        return S_FALSE;
    HRESULT code = S_OK;
    QString text;
    const int ok = RegisterServer(path, 1, folder, &code, &text);
    // Success is logged at level 1 and failure at level 3, each time with the code in hex.
    theLog.LogW("CQdScheduleCtrl::RegisterIfNeeded", __LINE__, ok ? 1 : 3,
                QStringLiteral("RegisterServer [%1] code [0x%2] %3")
                    .arg(path, QString::number(quint32(code), 16), text));
    // When RegisterServer fails, the result is its code if that is a failure code and E_FAIL
    // otherwise.
    return ok ? S_OK : (Failed(code) ? code : E_FAIL);
}

BOOL CQdScheduleCtrl::Create(int controlId)
{
    // A drop payload left from an earlier drop is discarded, even when the control already exists.
    m_hasDropPayload = false;
    m_dropPayload.clear();
    if (HasControl())
        return TRUE;
    IComponentObject* object = nullptr;
    HRESULT hr = E_FAIL;
    QString reason;
    const QRect area(QPoint(0, 0), size());
    // A set factory replaces registration and loading entirely; loader error text exists only on
    // the loader path.
    if (FactorySlot()) {
        hr = FactorySlot()(this, area, controlId, this, this, &object);
    } else {
        EnsureRegistered();
        CComponentLoader loader;
        hr = loader.Create(QLatin1String(kClassId), this, area, controlId, this, this, &object);
        reason = loader.ErrorText();
    }
    // An object that has no widget counts as a failure, and it is not kept.
    if (Failed(hr) || !object || !object->Widget()) {
        theLog.LogW("CQdScheduleCtrl::Create", __LINE__, 3,
                    QStringLiteral("control not created: code [0x%1] %2").arg(QString::number(quint32(hr), 16), reason));
        return FALSE;
    }
    m_object = object;
    m_control = object->Widget();
    m_control->setGeometry(area);
    m_control->show();
    return TRUE;
}

void CQdScheduleCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the control covering the whole of this widget after every resize.
    if (m_control)
        m_control->setGeometry(rect());
}

QVariant CQdScheduleCtrl::Call(int dispid, DispatchKind kind, const QVariantList& args)
{
    QVariant result;
    // Without a control, Invoke is never reached.
    if (!HasControl())
        return result;
    // A failed Invoke also yields an invalid QVariant, so callers cannot tell it apart from having
    // no control.
    if (Failed(m_object->Invoke(dispid, kind, args, &result)))
        return QVariant();
    return result;
}

void CQdScheduleCtrl::Put(int dispid, const QVariant& value)
{
    Call(dispid, DispatchKind::PropertyPut, {value});
}

void CQdScheduleCtrl::PutIndexed(int dispid, short index, const QVariant& value)
{
    // Indexed properties take the index first, as a 16-bit integer, then the value.
    Call(dispid, DispatchKind::PropertyPut, {I2(index), value});
}

// --- methods: each answers the grid's "no grid" value without a control ---

short CQdScheduleCtrl::AddAppointment(short start, short end, int day, const QString& subject, const QString& content,
                                      short alarm)
{
    const QVariant r = Call(DISP_ADDAPPOINTMENT, DispatchKind::Method,
                            {I2(start), I2(end), I4(day), subject, content, I2(alarm)});
    // An invalid result, such as when no control exists, gives 0.
    return r.isValid() ? short(ComponentValueAsInteger(r)) : 0;
}

BOOL CQdScheduleCtrl::DeleteAppointment(short index)
{
    const QVariant r = Call(DISP_DELETEAPPOINTMENT, DispatchKind::Method, {I2(index)});
    // TRUE only for a valid, nonzero answer.
    return r.isValid() && ComponentValueAsInteger(r) != 0;
}

void CQdScheduleCtrl::ClearAppointments() { Call(DISP_CLEARAPPOINTMENTS, DispatchKind::Method); }
void CQdScheduleCtrl::BeginUpdate() { Call(DISP_BEGINUPDATE, DispatchKind::Method); }
void CQdScheduleCtrl::EndUpdate() { Call(DISP_ENDUPDATE, DispatchKind::Method); }
void CQdScheduleCtrl::CancelSelect() { Call(DISP_CANCELSELECT, DispatchKind::Method); }

double CQdScheduleCtrl::SelectStartTime()
{
    const QVariant r = Call(DISP_SELECTSTARTTIME, DispatchKind::Method);
    // -1.0 when there is no control or the call failed.
    return r.isValid() ? r.toDouble() : -1.0;
}

double CQdScheduleCtrl::SelectEndTime()
{
    const QVariant r = Call(DISP_SELECTENDTIME, DispatchKind::Method);
    return r.isValid() ? r.toDouble() : -1.0;
}

short CQdScheduleCtrl::Appointments()
{
    const QVariant r = Call(DISP_APPOINTMENTS, DispatchKind::Method);
    return r.isValid() ? short(ComponentValueAsInteger(r)) : 0;
}

short CQdScheduleCtrl::GetAppointSelect()
{
    const QVariant r = Call(DISP_GETAPPOINTSELECT, DispatchKind::Method);
    // -1 stands for no selection when there is no control or the call failed; the same fallback is
    // used by GetSelectedLine, IsInternalHandle, DragDrop and GetMaxIndex.
    return r.isValid() ? short(ComponentValueAsInteger(r)) : -1;
}

void CQdScheduleCtrl::SetAppointSelect(short index) { Call(DISP_SETAPPOINTSELECT, DispatchKind::Method, {I2(index)}); }

short CQdScheduleCtrl::GetSelectedLine()
{
    const QVariant r = Call(DISP_GETSELECTEDLINE, DispatchKind::Method);
    return r.isValid() ? short(ComponentValueAsInteger(r)) : -1;
}

void CQdScheduleCtrl::SetMouseWheelVal(short delta, int x, int y)
{
    Call(DISP_SETMOUSEWHEELVAL, DispatchKind::Method, {I2(delta), I4(x), I4(y)});
}

short CQdScheduleCtrl::IsInternalHandle(QWidget* widget)
{
    // The widget is passed as its id from m_ids, the same table the control reads through
    // WindowIdOf and WidgetOf.
    const QVariant r =
        Call(DISP_ISINTERNALHANDLE, DispatchKind::Method, {QVariant::fromValue(m_ids.IdOf(widget))});
    return r.isValid() ? short(ComponentValueAsInteger(r)) : -1;
}

short CQdScheduleCtrl::DragDrop(short x, short y)
{
    const QVariant r = Call(DISP_DRAGDROP, DispatchKind::Method, {I2(x), I2(y)});
    return r.isValid() ? short(ComponentValueAsInteger(r)) : -1;
}

void CQdScheduleCtrl::InputEditingSchedule() { Call(DISP_INPUTEDITINGSCHEDULE, DispatchKind::Method); }

short CQdScheduleCtrl::GetMaxIndex()
{
    const QVariant r = Call(DISP_GETMAXINDEX, DispatchKind::Method);
    return r.isValid() ? short(ComponentValueAsInteger(r)) : -1;
}

void CQdScheduleCtrl::SetScrollPosition(short row) { Call(DISP_SETSCROLLPOSITION, DispatchKind::Method, {I2(row)}); }

void CQdScheduleCtrl::SetTitleFontColor(short column, COLORREF colour)
{
    Call(DISP_SETTITLEFONTCOLOR, DispatchKind::Method, {I2(column), Colour(colour)});
}

void CQdScheduleCtrl::SetCopyDataReady(int flag) { Call(DISP_SETCOPYDATAREADY, DispatchKind::Method, {I4(flag)}); }
void CQdScheduleCtrl::SetCalenderUsedType(int flags) { Call(DISP_SETCALENDERUSEDTYPE, DispatchKind::Method, {I4(flags)}); }

int CQdScheduleCtrl::GetAppointData(short index)
{
    // A property get with the index as its argument; 0 is also the value OnEvent treats as an
    // untagged appointment.
    const QVariant r = Call(DISP_APPOINTDATA, DispatchKind::PropertyGet, {I2(index)});
    return r.isValid() ? int(ComponentValueAsInteger(r)) : 0;
}

void CQdScheduleCtrl::SetAppointData(short index, int value) { PutIndexed(DISP_APPOINTDATA, index, I4(value)); }
void CQdScheduleCtrl::SetAppointAllDay(short index, BOOL v) { PutIndexed(DISP_APPOINTALLDAY, index, Bool(v)); }
void CQdScheduleCtrl::SetAppointReadOnly(short index, BOOL v) { PutIndexed(DISP_APPOINTREADONLY, index, Bool(v)); }
void CQdScheduleCtrl::SetAppointRemindIcon(short index, BOOL v) { PutIndexed(DISP_APPOINTREMINDICON, index, Bool(v)); }

void CQdScheduleCtrl::SetTimeType(short v) { Put(DISP_TIMETYPE, I2(v)); }
void CQdScheduleCtrl::SetDisplayColumns(short v) { Put(DISP_DISPLAYCOLUMNS, I2(v)); }
void CQdScheduleCtrl::SetTimeShowAll(BOOL v) { Put(DISP_TIMESHOWALL, Bool(v)); }
void CQdScheduleCtrl::SetDayNames(const QString& v) { Put(DISP_DAYNAMES, v); }
void CQdScheduleCtrl::SetMonthNames(const QString& v) { Put(DISP_MONTHNAMES, v); }
void CQdScheduleCtrl::SetHeaderLineBreak(BOOL v) { Put(DISP_HEADERLINEBREAK, Bool(v)); }
void CQdScheduleCtrl::SetAlldayBackColor(COLORREF v) { Put(DISP_ALLDAYBACKCOLOR, Colour(v)); }
void CQdScheduleCtrl::SetClientColor(COLORREF v) { Put(DISP_CLIENTCOLOR, Colour(v)); }
void CQdScheduleCtrl::SetTimeBackColor(COLORREF v) { Put(DISP_TIMEBACKCOLOR, Colour(v)); }
void CQdScheduleCtrl::SetTitleBackColor(COLORREF v) { Put(DISP_TITLEBACKCOLOR, Colour(v)); }
void CQdScheduleCtrl::SetEnterKey(int v) { Put(DISP_ENTERKEY, I4(v)); }
void CQdScheduleCtrl::SetDateFormat(const QString& v) { Put(DISP_DATEFORMAT, v); }
void CQdScheduleCtrl::SetTimeTextWidth(short v) { Put(DISP_TIMETEXTWIDTH, I2(v)); }
void CQdScheduleCtrl::SetYear(short v) { Put(DISP_YEAR, I2(v)); }
void CQdScheduleCtrl::SetMonth(short v) { Put(DISP_MONTH, I2(v)); }
void CQdScheduleCtrl::SetDay(short v) { Put(DISP_DAY, I2(v)); }

// --- site -------------------------------------------------------------------

double CQdScheduleCtrl::Now() const { return CClock::Current().Now().m_dt; }
// The site answers the control's clock questions from the application's CClock, so a replaced
// clock reaches the grid as well.
qint64 CQdScheduleCtrl::TickMs() const { return CClock::Current().MonotonicMs(); }
WindowId CQdScheduleCtrl::WindowIdOf(QWidget* widget) { return m_ids.IdOf(widget); }
QWidget* CQdScheduleCtrl::WidgetOf(WindowId id) { return m_ids.WidgetOf(id); }

// --- events -----------------------------------------------------------------

void CQdScheduleCtrl::TakeFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus moves only when it is on neither the control nor one of its children, so an editor
    // inside the grid keeps it.
    if (m_control && !(focus && (focus == m_control || m_control->isAncestorOf(focus))))
        m_control->setFocus(Qt::OtherFocusReason);
}

void CQdScheduleCtrl::FillEvent(const QVariantList& args)
{
    // Argument order: index, subject, content, alarm, begin, end, all-day; any missing argument
    // reads as 0, empty or false.
    m_event.index = short(Arg(args, 0));
    m_event.subject = args.value(1).toString();
    m_event.content = args.value(2).toString();
    m_event.alarm = short(Arg(args, 3));
    m_event.begin = ArgDouble(args, 4);
    m_event.end = ArgDouble(args, 5);
    m_event.allDay = args.value(6).toBool() ? TRUE : FALSE;
}

void CQdScheduleCtrl::OnEvent(int dispid, const QVariantList& args)
{
    QWidget* parent = parentWidget();
    // Argument 0 is read as an index for every event; the popup add and go-day events use it as a
    // date instead and ignore this value.
    const int index = Arg(args, 0);
    switch (dispid) {
    case EV_APPSELECT: {
        // An untagged appointment (a store that failed) leaves the grid; the
        // removal waits for the control to finish the click that selected it.
        if (GetAppointData(short(index)) == 0) {
            // The QPointer makes the queued call do nothing if this host is destroyed first; the
            // data is checked again because it may have been set while the call was waiting.
            QPointer<CQdScheduleCtrl> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, index]() {
                    if (self && self->GetAppointData(short(index)) == 0)
                        self->DeleteAppointment(short(index));
                },
                Qt::QueuedConnection);
        }
        // A negative index posts no selection; the editing message is still sent, synchronously.
        if (index >= 0)
            PostMessage(parent, UM_SCHEDCTRL_SELECT, WPARAM(index), 0);
        SendMessage(parent, UM_SCHEDCTRL_EDITING, 0, 0);
        break;
    }
    case EV_APPUNSELECT:
        // Unselect sends the select message at once, with the event's index as it came.
        SendMessage(parent, UM_SCHEDCTRL_SELECT, WPARAM(index), 0);
        SendMessage(parent, UM_SCHEDCTRL_EDITING, 0, 0);
        break;
    case EV_APPDBLCLICK:
        TakeFocus();
        PostMessage(parent, UM_SCHEDCTRL_DBLCLICK, WPARAM(qint64(index)), 0);
        break;
    case EV_DROPLIST: {
        // Only the low 16 bits of the time are kept.
        const int time = Arg(args, 1) & 0xFFFF;
        const int column = Arg(args, 2);
        if (column > 0 && m_hasDropPayload) {
            // The column goes into the high half and the time into the low half: column 3 with
            // time 540 packs to 0x0003021C.
            const LPARAM packed = LPARAM((quint32(column & 0xFFFF) << 16) | quint32(time));
            // wParam points at m_dropPayload, which is valid only while the send runs.
            SendMessage(parent, UM_DROP_ITEM, reinterpret_cast<WPARAM>(&m_dropPayload), packed);
        }
        // The payload is cleared whether or not the drop was reported.
        m_hasDropPayload = false;
        m_dropPayload.clear();
        break;
    }
    case EV_STARTDRAGOUT:
        TakeFocus();
        SendMessage(parent, UM_DRAG_START, 0, 0);
        break;
    case EV_ADD:
    case EV_MODIFY:
        TakeFocus();
        FillEvent(args);
        // lParam points at m_event, which the next FillEvent overwrites.
        SendMessage(parent, dispid == EV_ADD ? UM_SCHEDCTRL_ADD : UM_SCHEDCTRL_MODIFY, 0,
                    reinterpret_cast<LPARAM>(&m_event));
        break;
    case EV_DELETE:
        TakeFocus();
        // Posted, carrying argument 1 as 0 or 1 in lParam.
        PostMessage(parent, UM_SCHEDCTRL_DELETE, WPARAM(qint64(index)), args.value(1).toBool() ? 1 : 0);
        break;
    case EV_POPUPADD: {
        TakeFocus();
        // begin and end are locals passed by address, so they are valid only while the message is
        // being sent.
        double begin = ArgDouble(args, 0);
        double end = ArgDouble(args, 1);
        // Argument 2 equal to 1 selects the ordinary add; any other value selects the Google add.
        SendMessage(parent, Arg(args, 2) == 1 ? UM_SCHEDCTRL_POPUP_ADD : UM_SCHEDCTRL_POPUP_ADD_GOOGLE,
                    reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
        break;
    }
    case EV_POPUPMODIFY:
        TakeFocus();
        SendMessage(parent, UM_SCHEDCTRL_POPUP_MODIFY, WPARAM(qint64(index)), 0);
        break;
    case EV_EDITINGMODE:
        SendMessage(parent, UM_SCHEDCTRL_EDITING, args.value(0).toBool() ? 1 : 0, 0);
        break;
    case EV_POPUPGODAY: {
        TakeFocus();
        double date = ArgDouble(args, 0);
        // date is a local passed by address, valid only for the duration of the send.
        SendMessage(parent, UM_SCHEDCTRL_GO_DAY, reinterpret_cast<WPARAM>(&date), 0);
        break;
    }
    case EV_MOUSEOVER:
        SendMessage(parent, UM_SCHEDCTRL_MOUSE_OVER, WPARAM(qint64(index)), 0);
        break;
    case EV_POPUPCOPY:
        TakeFocus();
        SendMessage(parent, UM_SCHEDCTRL_COPY, WPARAM(qint64(index)), args.value(1).toBool() ? 1 : 0);
        break;
    case EV_POPUPPASTE:
        TakeFocus();
        SendMessage(parent, UM_SCHEDCTRL_PASTE, WPARAM(qint64(index)), 0);
        break;
    default:
        break;
    }
}

// --- wheel and drop ---------------------------------------------------------

void CQdScheduleCtrl::wheelEvent(QWheelEvent* event)
{
    // Small steps (touchpads) are summed into the turns the grid takes.
    m_wheelSum += event->angleDelta().y();
    const QPoint at = event->position().toPoint();
    // Deltas build up until a full 120 is reached: touchpad steps of 40, 40 and 50 sum to 130, one
    // step of 120 is sent and 10 is kept. A turn of 240 sends two steps.
    while (m_wheelSum >= 120 || m_wheelSum <= -120) {
        const short step = m_wheelSum > 0 ? 120 : -120;
        m_wheelSum -= step;
        SetMouseWheelVal(step, at.x(), at.y());
    }
    // The event is accepted even when no full step was reached, so it never reaches the parent.
    event->accept();
}

void CQdScheduleCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    IDropTargetShare::DragEnter(event);
}

void CQdScheduleCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    IDropTargetShare::DragMove(event);
}

void CQdScheduleCtrl::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    // A drop is refused when there is no control or the shared drop target does not accept the
    // data.
    if (!HasControl() || !IDropTargetShare::Accepts(data)) {
        event->ignore();
        return;
    }
    // The payload is held only while DragDrop runs, so OnEvent can pass it on only if EV_DROPLIST
    // arrives during that call.
    m_dropPayload = data->data(QLatin1String(kDragItemMimeType));
    m_hasDropPayload = true;
    // The grid hit-tests in its own coordinates; it sits at (2, 2) in the
    // control, which fills this widget.
    const QPoint at = event->position().toPoint() - QPoint(2, 2);
    DragDrop(short(at.x()), short(at.y()));
    m_hasDropPayload = false;
    m_dropPayload.clear();
    // A move action is reported for every accepted drop, whatever the grid did with it.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// --- month view --------------------------------------------------------------

CQDMonthView::CQDMonthView(QWidget* parent)
    : QWidget(parent)
    , m_calendar(new QCalendarWidget(this))
{
    // Weeks start on Sunday, matching the grid start worked out in currentPageChanged.
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        const COleDateTime day(date.year(), date.month(), date.day(), 0, 0, 0);
        // wParam carries the clicked day's OLE date value cut to a whole number, which is its day
        // number.
        PostMessage(parentWidget(), UM_SET_VIEW_DATE, WPARAM(qint64(day.m_dt)), 0);
    });
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        QDate first(year, month, 1);
        // The grid starts on the Sunday on or before the first of the month.
        first = first.addDays(-(first.dayOfWeek() % 7));
        const COleDateTime day(first.year(), first.month(), first.day(), 0, 0, 0);
        PostMessage(parentWidget(), UM_SET_VIEW_DATE, WPARAM(qint64(day.m_dt)), 0);
    });
}

BOOL CQDMonthView::Create(const QRect& rect, UINT id)
{
    m_id = id;
    setGeometry(rect);
    show();
    return TRUE;
}

void CQDMonthView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The calendar always fills the whole view.
    m_calendar->setGeometry(rect());
}
