/*
 * Checks each call to a component against a fixed list of rows before any handler runs. Invoke
 * finds the row with Find, converts every argument with Convert, calls the row's handler and then
 * converts its answer. EventArgs runs the same conversion over an event's arguments in place.
 * IsInteger reads every integral QVariant type as one 64-bit value, so each width check is written
 * only once.
 */
#include "platform/DispatchTable.h"

#include <QObject>
#include <QThread>

#include <exception>
#include <limits>

namespace {

// Non-integral types such as double and QString answer false. An unsigned value above the qint64
// range is clamped to its maximum, so it fails every range check below instead of wrapping to a
// negative number.
bool IsInteger(const QVariant& v, qint64& value)
{
    switch (v.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        value = v.toLongLong();
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 u = v.toULongLong();
        value = u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
        return true;
    }
    default:
        return false;
    }
}

// Event is never produced here, so Invoke can never reach an event row.
CDispatchTable::RowKind KindOf(DispatchKind kind)
{
    switch (kind) {
    case DispatchKind::PropertyGet:
        return CDispatchTable::RowKind::PropertyGet;
    case DispatchKind::PropertyPut:
        return CDispatchTable::RowKind::PropertyPut;
    case DispatchKind::Method:
        break;
    }
    return CDispatchTable::RowKind::Method;
}

} // namespace

CDispatchTable::CDispatchTable(std::initializer_list<Row> rows)
    : m_rows(rows)
{
}

// A linear search: when two rows share a dispid and kind, the first one listed wins.
const CDispatchTable::Row* CDispatchTable::Find(int dispid, RowKind kind) const
{
    for (const Row& row : m_rows) {
        if (row.dispid == dispid && row.kind == kind)
            return &row;
    }
    return nullptr;
}

// Only integers change width: a double is never accepted for I2, I4 or BOOL, and an integer is
// never accepted for R8 or BSTR. For example, an int of 40000 asked for as I2 is above 32767 and
// gives DISP_E_OVERFLOW, while asked for as I4 it passes.
HRESULT CDispatchTable::Convert(const QVariant& in, VarType type, QVariant& out)
{
    qint64 n = 0;
    const bool integer = IsInteger(in, n);
    switch (type) {
    case VarType::Empty:
        out = QVariant();
        return S_OK;
    case VarType::I2:
        if (!integer)
            return DISP_E_TYPEMISMATCH;
        if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
            return DISP_E_OVERFLOW;
        out = QVariant::fromValue(qint16(n));
        return S_OK;
    case VarType::I4:
        if (!integer)
            return DISP_E_TYPEMISMATCH;
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return DISP_E_OVERFLOW;
        out = QVariant::fromValue(qint32(n));
        return S_OK;
    case VarType::R8:
        if (in.metaType().id() != QMetaType::Double)
            return DISP_E_TYPEMISMATCH;
        out = in;
        return S_OK;
    case VarType::Bstr:
        if (in.metaType().id() != QMetaType::QString)
            return DISP_E_TYPEMISMATCH;
        out = in;
        return S_OK;
    case VarType::Bool:
        if (in.metaType().id() == QMetaType::Bool) {
            out = in;
            return S_OK;
        }
        if (!integer)
            return DISP_E_TYPEMISMATCH;
        out = QVariant(n != 0);
        return S_OK;
    case VarType::Color:
        if (in.metaType() != QMetaType::fromType<OleColor>())
            return DISP_E_TYPEMISMATCH;
        out = in;
        return S_OK;
    case VarType::Handle:
        if (in.metaType() != QMetaType::fromType<WindowId>())
            return DISP_E_TYPEMISMATCH;
        out = in;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT CDispatchTable::Invoke(void* self, const QObject* threadOwner, int dispid, DispatchKind kind,
                               const QVariantList& args, QVariant* result) const
{
    // A null owner counts as the wrong thread.
    if (!threadOwner || QThread::currentThread() != threadOwner->thread())
        return RPC_E_WRONG_THREAD;
    const Row* row = Find(dispid, KindOf(kind));
    if (!row || !row->handler)
        return DISP_E_MEMBERNOTFOUND;
    if (args.size() != qsizetype(row->args.size()))
        return DISP_E_BADPARAMCOUNT;
    // Every argument is converted before the handler runs, so the first bad argument returns its
    // error before anything has been done.
    QVariantList converted;
    converted.reserve(args.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        QVariant out;
        const HRESULT hr = Convert(args[i], row->args[size_t(i)], out);
        if (hr != S_OK)
            return hr;
        converted.append(out);
    }
    try {
        const QVariant answer = row->handler(self, converted);
        if (result) {
            QVariant out;
            // An Empty result type gives an empty QVariant. When the answer does not convert to
            // the declared type, the handler's answer is passed back as it came.
            if (row->result == VarType::Empty || Convert(answer, row->result, out) != S_OK)
                out = row->result == VarType::Empty ? QVariant() : answer;
            *result = out;
        }
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

bool CDispatchTable::EventArgs(int dispid, QVariantList& args) const
{
    // The arguments are converted in place: if a later argument fails, the earlier ones have
    // already been replaced.
    const Row* row = Find(dispid, RowKind::Event);
    if (!row || args.size() != qsizetype(row->args.size()))
        return false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QVariant out;
        if (Convert(args[i], row->args[size_t(i)], out) != S_OK)
            return false;
        args[i] = out;
    }
    return true;
}
