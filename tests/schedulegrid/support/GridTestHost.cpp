/*
 * A widget that registers the real schedule library, loads the control into itself through the
 * component loader and serves as its site, supplying the clock and window ids and recording the
 * events the control fires. Tests reach the control only through dispatch ids: Call forwards to
 * the object's Invoke, and the typed wrappers build 16- and 32-bit integer variants and pump the
 * event loop after methods and puts, so layout and painting finish before a check. Create must
 * succeed first; until then Call returns E_FAIL, and Method and Get return a default variant.
 * Input helpers take points in grid coordinates, add the grid's (2, 2) offset in the control, and
 * deliver Qt test events to the child widget under that point.
 */
#include "GridTestHost.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

#include "platform/Clock.h"
#include "platform/ComponentLoader.h"
#include "platform/gui/FontUtil.h"

namespace {
constexpr const char* kControlClsid = "{69D89253-E6E0-4690-9521-360E26E92476}";
constexpr int kControlId = 25000;

// Which size each argument takes follows the control's parameters, e.g. AddAppointment sends its
// times as 16-bit and its date as 32-bit values.
QVariant I2(int v) { return QVariant::fromValue(qint16(v)); }
QVariant I4(int v) { return QVariant::fromValue(qint32(v)); }
} // namespace

CGridTestHost::CGridTestHost(QWidget* parent)
    : QWidget(parent)
{
    // As the planner's start-up does: the Korean face names resolve.
    InstallKoreanFontSubstitutions();
}

CGridTestHost::~CGridTestHost()
{
    // The body runs before the QWidget base destructor, so the control widget is deleted ahead of
    // the remaining children.
    delete m_control.data();
}

QString CGridTestHost::LibraryPath()
{
    // The path is fixed at build time by QDSCHEDULECTRL2_PATH.
    return QStringLiteral(QDSCHEDULECTRL2_PATH);
}

QString CGridTestHost::LibraryFolder()
{
    // This folder is also the loader's root; LoadTest shows that libraries resolving outside it
    // are refused.
    return QFileInfo(LibraryPath()).absolutePath();
}

// reg 1 registers and 0 unregisters; the result is 1 on success, and code, if given, receives the
// HRESULT.
int CGridTestHost::RegisterLibrary(int reg, HRESULT* code)
{
    return RegisterServer(LibraryPath(), reg, LibraryFolder(), code);
}

HRESULT CGridTestHost::Create(const QSize& size, int columns)
{
    RegisterLibrary();
    // The host is 40 pixels wider and taller than the control, which sits at its top-left corner.
    resize(size.width() + 40, size.height() + 40);
    CComponentLoader loader(LibraryFolder());
    IComponentObject* object = nullptr;
    const HRESULT hr = loader.Create(QString::fromLatin1(kControlClsid), this, QRect(QPoint(0, 0), size), kControlId,
                                     this, this, &object);
    // On failure nothing is stored, so later calls fail with E_FAIL.
    if (Failed(hr))
        return hr;
    m_object = object;
    m_control = object->Widget();
    // Showing and activating the window lets QApplication::focusWidget find a target for Type and
    // Key.
    show();
    activateWindow();
    QApplication::setActiveWindow(this);
    // Only a column count other than 1 is sent, through DisplayColumns.
    if (columns != 1)
        Put(griddisp::DisplayColumns, I2(columns));
    Pump();
    return hr;
}

// The grid is recognised by its position (2, 2) inside the control; the first child found there is
// returned, and null before Create or if none matches.
QWidget* CGridTestHost::Grid() const
{
    if (!m_control)
        return nullptr;
    for (QObject* child : m_control->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->pos() == QPoint(2, 2))
            return widget;
    }
    return nullptr;
}

HRESULT CGridTestHost::Call(int dispid, DispatchKind kind, const QVariantList& args, QVariant* result)
{
    if (!m_control || !m_object)
        return E_FAIL;
    const HRESULT hr = m_object->Invoke(dispid, kind, args, result);
    return hr;
}

// The HRESULT is dropped, so tests that need it use Call; pumping afterwards lets the repaints and
// posted work caused by the method run before pixels or events are checked.
QVariant CGridTestHost::Method(int dispid, const QVariantList& args)
{
    QVariant result;
    Call(dispid, DispatchKind::Method, args, &result);
    Pump();
    return result;
}

// Reads do not pump the event loop.
QVariant CGridTestHost::Get(int dispid, const QVariantList& index)
{
    QVariant result;
    Call(dispid, DispatchKind::PropertyGet, index, &result);
    return result;
}

HRESULT CGridTestHost::Put(int dispid, const QVariant& value)
{
    const HRESULT hr = Call(dispid, DispatchKind::PropertyPut, {value});
    Pump();
    return hr;
}

HRESULT CGridTestHost::PutIndexed(int dispid, int index, const QVariant& value)
{
    // The index goes first, as a 16-bit value, followed by the value.
    const HRESULT hr = Call(dispid, DispatchKind::PropertyPut, {I2(index), value});
    Pump();
    return hr;
}

// The result is the new appointment's index, 1 for the first one added.
int CGridTestHost::AddAppointment(int start, int end, int date, const QString& subject, const QString& content,
                                  int alarm)
{
    return Int(Method(griddisp::AddAppointment, {I2(start), I2(end), I4(date), subject, content, I2(alarm)}));
}

bool CGridTestHost::DeleteAppointment(int index)
{
    return Method(griddisp::DeleteAppointment, {I2(index)}).toBool();
}

void CGridTestHost::ClearAppointments() { Method(griddisp::ClearAppointments); }
int CGridTestHost::Appointments() { return Int(Method(griddisp::Appointments)); }
int CGridTestHost::GetAppointSelect() { return Int(Method(griddisp::GetAppointSelect)); }
int CGridTestHost::GetSelectedLine() { return Int(Method(griddisp::GetSelectedLine)); }
int CGridTestHost::GetMaxIndex() { return Int(Method(griddisp::GetMaxIndex)); }
double CGridTestHost::SelectStartTime() { return Method(griddisp::SelectStartTime).toDouble(); }
double CGridTestHost::SelectEndTime() { return Method(griddisp::SelectEndTime).toDouble(); }
int CGridTestHost::AppointData(int index) { return Int(Get(griddisp::AppointData, {I2(index)})); }
void CGridTestHost::SetAppointData(int index, int data) { PutIndexed(griddisp::AppointData, index, I4(data)); }
bool CGridTestHost::AppointAllDay(int index) { return Get(griddisp::AppointAllDay, {I2(index)}).toBool(); }
void CGridTestHost::SetAppointAllDay(int index, bool allDay) { PutIndexed(griddisp::AppointAllDay, index, QVariant(allDay)); }
bool CGridTestHost::IsVisibleEdit() { return Method(griddisp::IsVisibleEdit).toBool(); }

// The control takes the delta together with two zero 32-bit values; wheelEvent only ever sends
// whole steps of 120.
void CGridTestHost::SetMouseWheelVal(int delta)
{
    Method(griddisp::SetMouseWheelVal, {I2(delta), I4(0), I4(0)});
}

void CGridTestHost::DragDrop(int x, int y) { Method(griddisp::DragDrop, {I2(x), I2(y)}); }

// The widget is turned into an id through the host's own id table; IsInternalHandleId passes a raw
// id that may have no widget behind it.
int CGridTestHost::IsInternalHandle(QWidget* widget)
{
    return Int(Method(griddisp::IsInternalHandle, {QVariant::fromValue(WindowIdOf(widget))}));
}

int CGridTestHost::IsInternalHandleId(quint32 id)
{
    return Int(Method(griddisp::IsInternalHandle, {QVariant::fromValue(WindowId{id})}));
}

void CGridTestHost::SetScrollPosition(int row) { Method(griddisp::SetScrollPosition, {I2(row)}); }

// Year, month and day go in as three separate puts, each followed by a pump.
void CGridTestHost::SetDate(int year, int month, int day)
{
    Put(griddisp::Year, I2(year));
    Put(griddisp::Month, I2(month));
    Put(griddisp::Day, I2(day));
}

// --- events ---------------------------------------------------------------

QString CGridTestHost::EventName(int dispid)
{
    // Indexed by dispid with slot 0 unused, so 1 to 20 get names and anything else comes back as
    // its number: 18 is Event_MouseOver, and 21 becomes "21".
    static const char* const kNames[] = {"",
                                         "AppSelect",
                                         "AppUnSelect",
                                         "AppDblClick",
                                         "AppChanged",
                                         "AddAppointmentEvent",
                                         "TimeSelectCtmdayctrl",
                                         "TimeDblClickCtmdayctrl",
                                         "KeyDownCtmdayctrl",
                                         "DropList",
                                         "StartDragOut",
                                         "Event_Add",
                                         "Event_Modify",
                                         "Event_Delete",
                                         "Event_PopupAdd",
                                         "Event_PopupModify",
                                         "Event_EditingMode",
                                         "Event_PopupGoDay",
                                         "Event_MouseOver",
                                         "Event_PopupCopy",
                                         "Event_PopupPaste"};
    return dispid > 0 && dispid <= 20 ? QString::fromLatin1(kNames[dispid]) : QString::number(dispid);
}

void CGridTestHost::OnEvent(int dispid, const QVariantList& args)
{
    // Mouse-over events (18) are left out unless logMouseOver is set, so hovering does not flood
    // the list.
    if (dispid == 18 && !logMouseOver)
        return;
    // The event is stored before its reaction runs, so the reaction receives the stored copy as
    // events.back().
    events.push_back({dispid, EventName(dispid), args});
    const auto reaction = reactions.find(dispid);
    if (reaction != reactions.end())
        reaction->second(events.back());
}

QStringList CGridTestHost::EventNames(bool withArgs) const
{
    QStringList names;
    for (const Event& e : events) {
        QString text = e.name;
        if (withArgs) {
            QStringList parts;
            for (const QVariant& a : e.args) {
                // Doubles are read as date-times and printed to the minute, bools print as TRUE or
                // FALSE, and everything else uses toString; an event without args prints as
                // "Name()".
                if (a.metaType().id() == QMetaType::Double)
                    parts << COleDateTime(a.toDouble()).Format("%Y-%m-%d %H:%M");
                else if (a.metaType().id() == QMetaType::Bool)
                    parts << (a.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                else
                    parts << a.toString();
            }
            text += u'(' + parts.join(QStringLiteral(", ")) + u')';
        }
        names << text;
    }
    return names;
}

// --- site -----------------------------------------------------------------

double CGridTestHost::Now() const
{
    // Today comes from CClock::Current, so a test that moves its clock changes which column the
    // control treats as today.
    return CClock::Current().Now();
}

qint64 CGridTestHost::TickMs() const
{
    return CClock::Current().MonotonicMs();
}

WindowId CGridTestHost::WindowIdOf(QWidget* widget)
{
    // m_ids maps widgets to ids and back.
    return m_ids.IdOf(widget);
}

QWidget* CGridTestHost::WidgetOf(WindowId id)
{
    return m_ids.WidgetOf(id);
}

// --- input ----------------------------------------------------------------

void CGridTestHost::Pump()
{
    // Three rounds are run because handling one batch of events can post more; anything posted
    // after the third round stays queued.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QWidget* CGridTestHost::TargetAt(const QPoint& gridPoint) const
{
    if (!m_control)
        return nullptr;
    // Grid points are relative to the grid at (2, 2) in the control; when no child lies under the
    // point, the control itself is the target.
    const QPoint at = gridPoint + QPoint(2, 2);
    QWidget* target = m_control->childAt(at);
    return target ? target : m_control.data();
}

void CGridTestHost::Press(const QPoint& gridPoint, Qt::MouseButton button)
{
    QWidget* target = TargetAt(gridPoint);
    // The pressed widget and its origin are kept so that moves and the release reach it even after
    // the pointer leaves it, as a mouse grab would.
    m_pressTarget = target;
    m_pressOrigin = target->mapTo(m_control.data(), QPoint(0, 0));
    QTest::mousePress(target, button, Qt::NoModifier, gridPoint + QPoint(2, 2) - m_pressOrigin);
    Pump();
}

void CGridTestHost::MoveTo(const QPoint& gridPoint)
{
    QWidget* target = m_pressTarget ? m_pressTarget.data() : TargetAt(gridPoint);
    const QPoint origin = m_pressTarget ? m_pressOrigin : target->mapTo(m_control.data(), QPoint(0, 0));
    QTest::mouseMove(target, gridPoint + QPoint(2, 2) - origin);
    Pump();
}

void CGridTestHost::Release(const QPoint& gridPoint, Qt::MouseButton button)
{
    QWidget* target = m_pressTarget ? m_pressTarget.data() : TargetAt(gridPoint);
    const QPoint origin = m_pressTarget ? m_pressOrigin : target->mapTo(m_control.data(), QPoint(0, 0));
    QTest::mouseRelease(target, button, Qt::NoModifier, gridPoint + QPoint(2, 2) - origin);
    // Cleared so that later moves go to whatever lies under the point.
    m_pressTarget = nullptr;
    Pump();
}

void CGridTestHost::Click(const QPoint& gridPoint, Qt::MouseButton button)
{
    Press(gridPoint, button);
    Release(gridPoint, button);
}

void CGridTestHost::DoubleClick(const QPoint& gridPoint)
{
    // A first click, then press, double-click and release: the order in which a window system
    // delivers a double click.
    Click(gridPoint);
    QWidget* target = TargetAt(gridPoint);
    const QPoint local = gridPoint + QPoint(2, 2) - target->mapTo(m_control.data(), QPoint(0, 0));
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local);
    Pump();
}

void CGridTestHost::Hover(const QPoint& gridPoint)
{
    QWidget* target = TargetAt(gridPoint);
    const QPoint local = gridPoint + QPoint(2, 2) - target->mapTo(m_control.data(), QPoint(0, 0));
    // A move with no buttons pressed, sent directly to the target and then pumped.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    Pump();
}

void CGridTestHost::Wheel(const QPoint& gridPoint, int delta)
{
    // As the window system delivers it (QTest's way for mouse events): to
    // the widget under the point, spontaneous, so an ignored wheel goes on
    // to the parents.
    QWidget* target = TargetAt(gridPoint);
    const QPoint local = gridPoint + QPoint(2, 2) - target->mapTo(m_control.data(), QPoint(0, 0));
    // pixelDelta stays empty; only the vertical angle delta carries the turn.
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
    Pump();
}

void CGridTestHost::Type(const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    // Without a focused widget, nothing is typed and nothing is pumped.
    if (!focus)
        return;
    // Latin letters come as keys; Korean comes committed by the input
    // method, as it does from a real one.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            // Each character is sent as its own event, whether a key click or an input-method
            // commit.
            QTest::keyClick(focus, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(focus, &commit);
        }
    }
    Pump();
}

void CGridTestHost::Key(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* focus = QApplication::focusWidget();
    // Without focus the key is dropped, but the loop is still pumped.
    if (focus)
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    Pump();
}

void CGridTestHost::wheelEvent(QWheelEvent* event)
{
    // Small steps (touchpads) are summed into the turns the control takes.
    m_wheelSum += event->angleDelta().y();
    // Touchpad deltas of 50, 50 and 50 send nothing, nothing, then one step of 120 and keep 30; a
    // single 250 sends two steps and keeps 10.
    while (m_wheelSum >= 120 || m_wheelSum <= -120) {
        const int step = m_wheelSum > 0 ? 120 : -120;
        m_wheelSum -= step;
        SetMouseWheelVal(step);
    }
    // The event is accepted even when no full step was reached, so it goes no further up.
    event->accept();
}
