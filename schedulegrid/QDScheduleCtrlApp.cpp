#include "schedulegrid/QDScheduleCtrlApp.h"

#include "schedulegrid/QDScheduleCtrlCtrl.h"
#include "schedulegrid/ScheduleTexts.h"

using namespace schedulegrid;

namespace {

using Reg = CComponentRegistry;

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
    const QString lib = Key("TypeLib", ids::kLibId, "1.0");
    return {
        Reg::SetDefault(lib, texts::kTypeLibHelp),
        Reg::SetDefault(lib + QStringLiteral("\\409\\linux64"), path),
        Reg::SetDefault(Key("Interface", ids::kDispatchIid), QStringLiteral("_DQDScheduleCtrl")),
        Reg::SetDefault(Key("Interface", ids::kDispatchIid, "TypeLib"), QLatin1String(ids::kLibId)),
        Reg::SetDefault(Key("Interface", ids::kEventsIid), QStringLiteral("_DQDScheduleCtrlEvents")),
        Reg::SetDefault(Key("Interface", ids::kEventsIid, "TypeLib"), QLatin1String(ids::kLibId)),
    };
}

QList<CIniChange> ClassEntries(const QString& path)
{
    const QString control = Key("CLSID", ids::kControlClsid);
    const QString page = Key("CLSID", ids::kPropPageClsid);
    const QString inproc = QStringLiteral("\\InprocServer32");
    return {
        Reg::SetDefault(control, texts::kControlTypeName),
        Reg::SetDefault(control + inproc, path),
        Reg::SetValue(control + inproc, QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")),
        Reg::SetDefault(control + QStringLiteral("\\ProgID"), QLatin1String(ids::kControlProgId)),
        Reg::SetDefault(control + QStringLiteral("\\MiscStatus"), QStringLiteral("131473")),
        Reg::SetDefault(control + QStringLiteral("\\TypeLib"), QLatin1String(ids::kLibId)),
        Reg::SetDefault(control + QStringLiteral("\\Version"), QStringLiteral("1.0")),
        Reg::SetDefault(Key(ids::kControlProgId), texts::kControlTypeName),
        Reg::SetDefault(Key(ids::kControlProgId, "CLSID"), QLatin1String(ids::kControlClsid)),
        Reg::SetDefault(page, texts::kPropPageTypeName),
        Reg::SetDefault(page + inproc, path),
        Reg::SetValue(page + inproc, QStringLiteral("ThreadingModel"), QStringLiteral("Apartment")),
        Reg::SetDefault(page + QStringLiteral("\\ProgID"), QLatin1String(ids::kPropPageProgId)),
        Reg::SetDefault(Key(ids::kPropPageProgId), texts::kPropPageTypeName),
        Reg::SetDefault(Key(ids::kPropPageProgId, "CLSID"), QLatin1String(ids::kPropPageClsid)),
    };
}

} // namespace

HRESULT CQDScheduleCtrlApp::Register(const QString& libraryPath, const CComponentRegistry& registry)
{
    if (libraryPath.isEmpty() || !registry.Write(TypeLibEntries(libraryPath)))
        return SELFREG_E_TYPELIB;
    if (!registry.Write(ClassEntries(libraryPath)))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT CQDScheduleCtrlApp::Unregister(const CComponentRegistry& registry)
{
    if (!registry.Write({Reg::RemoveTree(Key("TypeLib", ids::kLibId)), Reg::RemoveTree(Key("Interface", ids::kDispatchIid)),
                         Reg::RemoveTree(Key("Interface", ids::kEventsIid))}))
        return SELFREG_E_TYPELIB;
    if (!registry.Write({Reg::RemoveTree(Key("CLSID", ids::kControlClsid)), Reg::RemoveTree(Key(ids::kControlProgId)),
                         Reg::RemoveTree(Key("CLSID", ids::kPropPageClsid)),
                         Reg::RemoveTree(Key(ids::kPropPageProgId))}))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT CQDScheduleCtrlApp::Create(int abiVersion, const char* classId, QWidget* parent, const QRect& rect,
                                   int controlId, IComponentSite* site, IComponentEventSink* sink,
                                   IComponentObject** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (abiVersion != kComponentAbiVersion)
        return E_NOINTERFACE;
    if (!classId || QString::fromLatin1(classId).compare(QLatin1String(ids::kControlClsid), Qt::CaseInsensitive) != 0)
        return CLASS_E_CLASSNOTAVAILABLE;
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
