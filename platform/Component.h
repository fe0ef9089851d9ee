#pragma once
// The component layer between a host and a control library it loads by class
// id (platform/ComponentLoader.h). Host and library meet only through these
// interfaces: the host calls members by dispatch id with QVariant arguments,
// the control reports user actions through the host's event sink, and asks
// the host's site for the time and for window ids. Both sides are built from
// this one header, and kComponentAbiVersion tells a library built from
// another version of it.
//
// Values: I2 qint16, I4 qint32, R8 double (an OLE date where a time is meant),
// BSTR QString, BOOL bool (TRUE read as a number is -1), OLE_COLOR OleColor
// (0x00BBGGRR), OLE_HANDLE WindowId (a process-local id, never a pointer).
#include <QMetaType>
#include <QRect>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

class QWidget;

using HRESULT = std::int32_t;

// Result codes, with the numbers the component model gave them.
constexpr HRESULT HResult(std::uint32_t code) { return HRESULT(code); }
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = HResult(0x80004002);
inline constexpr HRESULT E_FAIL = HResult(0x80004005);
inline constexpr HRESULT E_ACCESSDENIED = HResult(0x80070005);
inline constexpr HRESULT E_INVALIDARG = HResult(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = HResult(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = HResult(0x80020005);
inline constexpr HRESULT DISP_E_EXCEPTION = HResult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = HResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HResult(0x8002000E);
inline constexpr HRESULT RPC_E_WRONG_THREAD = HResult(0x8001010E);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HResult(0x80040154);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HResult(0x80040111);
inline constexpr HRESULT CO_E_DLLNOTFOUND = HResult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = HResult(0x800401F9);
inline constexpr HRESULT SELFREG_E_TYPELIB = HResult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = HResult(0x80040201);

constexpr bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr int kComponentAbiVersion = 1;

// A colour value as the interface carries it: 0x00BBGGRR.
struct OleColor
{
    quint32 value = 0;
    friend bool operator==(OleColor a, OleColor b) { return a.value == b.value; }
};

// A window as the interface carries it: an id from the host's table
// (CWindowIds), 0 meaning none.
struct WindowId
{
    quint32 value = 0;
    friend bool operator==(WindowId a, WindowId b) { return a.value == b.value; }
};

Q_DECLARE_METATYPE(OleColor)
Q_DECLARE_METATYPE(WindowId)

enum class DispatchKind : int { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// The host's receiver of a control's events. Called synchronously, on the
// GUI thread, while the control is in the middle of handling the user's
// action: a handler may call the control back.
class IComponentEventSink
{
public:
    virtual void OnEvent(int dispid, const QVariantList& args) = 0;

protected:
    ~IComponentEventSink() = default;
};

// What the host lends a control it creates.
class IComponentSite
{
public:
    // The host clock's "now" (an OLE date) and its monotonic milliseconds.
    virtual double Now() const = 0;
    virtual qint64 TickMs() const = 0;
    // The host's ids of its windows; 0 / nullptr for none.
    virtual WindowId WindowIdOf(QWidget* widget) = 0;
    virtual QWidget* WidgetOf(WindowId id) = 0;

protected:
    ~IComponentSite() = default;
};

// A created control. It is a widget owned by its parent; the host keeps a
// guarded pointer to Widget() and stops calling once it is gone.
class IComponentObject
{
public:
    // kind says whether a method is called or a property read or written; an
    // indexed property takes its index first, a put its value last. Returns
    // S_OK or a failure code; on failure nothing changed.
    virtual HRESULT Invoke(int dispid, DispatchKind kind, const QVariantList& args, QVariant* result) = 0;
    virtual QWidget* Widget() = 0;
    virtual void SetEventSink(IComponentEventSink* sink) = 0;

protected:
    ~IComponentObject() = default;
};

// The entry points a control library exports with C linkage.
using PFN_DllCreateComponent = HRESULT (*)(int abiVersion, const char* classId, QWidget* parent,
                                           const QRect& rect, int controlId, IComponentSite* site,
                                           IComponentEventSink* sink, IComponentObject** object);
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();

// A value read as a number the way automation reads it: TRUE is -1, other
// integers as they are. 0 for anything else.
inline qint64 ComponentValueAsInteger(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    return ok ? v : 0;
}
