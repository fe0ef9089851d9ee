// The library's only exports, with C linkage. Built into the shared library
// alone; everything else stays hidden inside it.
#include "schedulegrid/QDScheduleCtrlApp.h"

#include <QFile>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

#define QDSCHEDULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The canonical path of this library, found through one of its own symbols.
QString OwnPath()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<const void*>(&OwnPath), &info) || !info.dli_fname)
        return QString();
    char buffer[PATH_MAX];
    if (!::realpath(info.dli_fname, buffer))
        return QString();
    return QFile::decodeName(QByteArray(buffer));
}

} // namespace

QDSCHEDULE_EXPORT HRESULT DllRegisterServer()
{
    try {
        return CQDScheduleCtrlApp::Register(OwnPath(), CComponentRegistry());
    } catch (...) {
        return SELFREG_E_TYPELIB;
    }
}

QDSCHEDULE_EXPORT HRESULT DllUnregisterServer()
{
    try {
        return CQDScheduleCtrlApp::Unregister(CComponentRegistry());
    } catch (...) {
        return SELFREG_E_TYPELIB;
    }
}

QDSCHEDULE_EXPORT HRESULT DllCreateComponent(int abiVersion, const char* classId, QWidget* parent, const QRect& rect,
                                             int controlId, IComponentSite* site, IComponentEventSink* sink,
                                             IComponentObject** object)
{
    return CQDScheduleCtrlApp::Create(abiVersion, classId, parent, rect, controlId, site, sink, object);
}
