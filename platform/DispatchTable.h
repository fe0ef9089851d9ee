#pragma once
// The members and events of a component, one static row each, and the one
// dispatcher that checks a call against them before a handler runs.
//
// Invoke checks, in this order: the caller is on the GUI thread
// (RPC_E_WRONG_THREAD), the member exists with that kind
// (DISP_E_MEMBERNOTFOUND), the argument count (DISP_E_BADPARAMCOUNT) and each
// argument's type (DISP_E_TYPEMISMATCH). An argument must have its declared
// type, except that an integer converts to another integer type when it fits
// (else DISP_E_OVERFLOW) and to BOOL (non-zero is TRUE). A handler that
// throws gives DISP_E_EXCEPTION; no exception leaves Invoke.
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <vector>

#include "platform/Component.h"

class QObject;

enum class VarType { Empty, I2, I4, R8, Bstr, Bool, Color, Handle };

class CDispatchTable
{
public:
    enum class RowKind { Method, PropertyGet, PropertyPut, Event };
    // The handler gets the object and the converted arguments; its answer
    // becomes the result (converted to the row's result type).
    using Handler = QVariant (*)(void* self, const QVariantList& args);

    struct Row
    {
        int dispid;
        const char* name;
        RowKind kind;
        VarType result;
        std::vector<VarType> args;
        Handler handler;
    };

    CDispatchTable(std::initializer_list<Row> rows);

    // threadOwner: the object whose thread is the GUI thread of the call.
    HRESULT Invoke(void* self, const QObject* threadOwner, int dispid, DispatchKind kind,
                   const QVariantList& args, QVariant* result) const;

    const Row* Find(int dispid, RowKind kind) const;
    const std::vector<Row>& Rows() const { return m_rows; }

    // The event's arguments in their declared types (as Invoke converts
    // them); false when the event is unknown or an argument does not convert.
    bool EventArgs(int dispid, QVariantList& args) const;

    // One value in a declared type: S_OK, DISP_E_TYPEMISMATCH or
    // DISP_E_OVERFLOW.
    static HRESULT Convert(const QVariant& in, VarType type, QVariant& out);

private:
    std::vector<Row> m_rows;
};
