#pragma once
// The control library as a module: its registration in the registry store
// and its factory. The exported C entry points call these.
#include <QRect>
#include <QString>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"

class CQDScheduleCtrlApp
{
public:
    // Two batches: the type-library entries (failure: SELFREG_E_TYPELIB),
    // then the control's and the property page's class entries (failure:
    // SELFREG_E_CLASS). S_OK on success.
    static HRESULT Register(const QString& libraryPath, const CComponentRegistry& registry);
    // Removes the type-library keys, then the class and ProgID keys; keys
    // already gone count as removed.
    static HRESULT Unregister(const CComponentRegistry& registry);

    static HRESULT Create(int abiVersion, const char* classId, QWidget* parent, const QRect& rect, int controlId,
                          IComponentSite* site, IComponentEventSink* sink, IComponentObject** object);
};
