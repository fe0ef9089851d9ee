/*
 * Builds the registry entries for the control library and writes or removes them through the
 * registry store in two batches, which return different failure codes. The first batch covers the
 * type library and its two interfaces; the second covers the control class and its property page
 * class with their ProgIDs. Create is the factory. It checks the output pointer, the ABI version
 * and the class id, then builds and shows a control window.
 */
#include "schedulegrid/QDScheduleCtrlApp.h"

#include "schedulegrid/QDScheduleCtrlCtrl.h"
#include "schedulegrid/ScheduleTexts.h"

using namespace schedulegrid;

namespace {

using Reg = CComponentRegistry;

// Joins up to three parts with backslashes under the classes root; Key("TypeLib", lib, "1.0")
// gives TypeLib\lib\1.0 beneath that root.
QString Key(const char* a, const char* b = nullptr, const char* c = nullptr)
{
    QString path = QLatin1String(a);
    if (b)
        path += u'\\' + QLatin1String(b);
    if (c)
        path += u'\\' + QLatin1String(c);
    return Reg::ClassesKey(path);
}

QList<CIniChange> TypeLibEntries(const QString& path)
{
    // The type library is registered as version 1.0 with language subkey 409, and each interface
    // names the library by its id.
    const QString lib = Key("TypeLib", schedulegrid::ids::kLibId, "1.0");
    return {
        Reg::SetDefault(lib, texts::kTypeLibHelp),
        Reg::SetDefault(lib + QStringLiteral("\\409\\linux64"), path),
        Reg::SetDefault(Key("Interface", schedulegrid::ids::kDispatchIid), QStringLiteral("_DQDScheduleCtrl")),
        Reg::SetDefault(Key("Interface", schedulegrid::ids::kDispatchIid, "TypeLib"), QLatin1String(schedulegrid::ids::kLibId)),
        Reg::SetDefault(Key("Interface", schedulegrid::ids::kEventsIid), QStringLiteral("_DQDScheduleCtrlEvents")),
        Reg::SetDefault(Key("Interface", schedulegrid::ids::kEventsIid, "TypeLib"), QLatin1String(schedulegrid::ids::kLibId)),
    };
}

QList<CIniChange> ClassEntries(const QString& path)
{
    // Both classes get an in-process server entry naming the library path with apartment
    // threading; only the control also gets MiscStatus, TypeLib and Version keys.
    const QString control = Key("CLSID", schedulegrid::ids::kControlClsid);
    const QString page = Key("CLSID", schedulegrid::ids::kPropPageClsid);
    const QString inproc = QStringLiteral("\\InprocServer32");
    return {
        Reg::SetDefault(control, texts::kControlTypeName),
        Reg::SetDefault(control + inproc, path),
        Reg::SetValue(control + inproc, QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")),
        Reg::SetDefault(control + QStringLiteral("\\ProgID"), QLatin1String(schedulegrid::ids::kControlProgId)),
        Reg::SetDefault(control + QStringLiteral("\\MiscStatus"), QStringLiteral("131473")),
        Reg::SetDefault(control + QStringLiteral("\\TypeLib"), QLatin1String(schedulegrid::ids::kLibId)),
        Reg::SetDefault(control + QStringLiteral("\\Version"), QStringLiteral("1.0")),
        Reg::SetDefault(Key(schedulegrid::ids::kControlProgId), texts::kControlTypeName),
        Reg::SetDefault(Key(schedulegrid::ids::kControlProgId, "CLSID"), QLatin1String(schedulegrid::ids::kControlClsid)),
        Reg::SetDefault(page, texts::kPropPageTypeName),
        Reg::SetDefault(page + inproc, path),
        Reg::SetValue(page + inproc, QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")),
        Reg::SetDefault(page + QStringLiteral("\\ProgID"), QLatin1String(schedulegrid::ids::kPropPageProgId)),
        Reg::SetDefault(Key(schedulegrid::ids::kPropPageProgId), texts::kPropPageTypeName),
        Reg::SetDefault(Key(schedulegrid::ids::kPropPageProgId, "CLSID"), QLatin1String(schedulegrid::ids::kPropPageClsid)),
    };
}

} // namespace

HRESULT CQDScheduleCtrlApp::Register(const QString& libraryPath, const CComponentRegistry& registry)
{
    // An empty path fails before anything is written and counts as a type-library failure. The
    // class batch is written only after the type-library batch succeeds.
    if (libraryPath.isEmpty() || !registry.Write(TypeLibEntries(libraryPath)))
        return SELFREG_E_TYPELIB;
    if (!registry.Write(ClassEntries(libraryPath)))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT CQDScheduleCtrlApp::Unregister(const CComponentRegistry& registry)
{
    // Removal runs in the same order as registration and maps its failures to the same two codes.
    if (!registry.Write({Reg::RemoveTree(Key("TypeLib", schedulegrid::ids::kLibId)), Reg::RemoveTree(Key("Interface", schedulegrid::ids::kDispatchIid)),
                         Reg::RemoveTree(Key("Interface", schedulegrid::ids::kEventsIid))}))
        return SELFREG_E_TYPELIB;
    if (!registry.Write({Reg::RemoveTree(Key("CLSID", schedulegrid::ids::kControlClsid)), Reg::RemoveTree(Key(schedulegrid::ids::kControlProgId)),
                         Reg::RemoveTree(Key("CLSID", schedulegrid::ids::kPropPageClsid)),
                         Reg::RemoveTree(Key(schedulegrid::ids::kPropPageProgId))}))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT CQDScheduleCtrlApp::Create(int abiVersion, const char* classId, QWidget* parent, const QRect& rect,
                                   int controlId, IComponentSite* site, IComponentEventSink* sink,
                                   IComponentObject** object)
{
    // A null output pointer is rejected before use; otherwise *object is cleared first, so every
    // failure path leaves it null.
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (abiVersion != kComponentAbiVersion)
        return E_NOINTERFACE;
    // The class id is compared without regard to case; a null or different id yields
    // CLASS_E_CLASSNOTAVAILABLE.
    if (!classId || QString::fromLatin1(classId).compare(QLatin1String(schedulegrid::ids::kControlClsid), Qt::CaseInsensitive) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
    // An exception during construction becomes E_FAIL with *object still null. The new control is
    // a child of parent, which destroys it with itself under Qt ownership.
    try {
        auto* control = new CQDScheduleCtrlCtrl(parent, rect, site, controlId);
        control->SetEventSink(sink);
        control->show();
        *object = control;
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}
