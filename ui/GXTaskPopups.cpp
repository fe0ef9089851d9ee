/*
 * Keeps one process-wide slot for each pop-up factory and defines the interfaces' destructors.
 * Install only stores the pointer and Current returns it, so it is null until a factory is
 * installed or after Install(nullptr).
 */
#include "ui/GXTaskPopups.h"

namespace {

IGXStatusPopupFactory* g_statusFactory = nullptr;
IGXPriorityPopupFactory* g_priorityFactory = nullptr;

} // namespace

IGXStatusPopup::~IGXStatusPopup() = default;
IGXPriorityPopup::~IGXPriorityPopup() = default;
IGXStatusPopupFactory::~IGXStatusPopupFactory() = default;
IGXPriorityPopupFactory::~IGXPriorityPopupFactory() = default;

IGXStatusPopupFactory* IGXStatusPopupFactory::Current()
{
    return g_statusFactory;
}

void IGXStatusPopupFactory::Install(IGXStatusPopupFactory* factory)
{
    // Replaces any earlier factory without deleting it, so the caller keeps the factory alive
    // while it is installed.
    g_statusFactory = factory;
}

IGXPriorityPopupFactory* IGXPriorityPopupFactory::Current()
{
    return g_priorityFactory;
}

void IGXPriorityPopupFactory::Install(IGXPriorityPopupFactory* factory)
{
    g_priorityFactory = factory;
}
