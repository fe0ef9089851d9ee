// The five exports of libQDPrint.so. The manager is made at the first call
// and deleted when the library unloads, while the host's application object
// still exists.
#include <QCoreApplication>

#include <type_traits>

#include "platform/PrintExports.h"
#include "platform/gui/SkinAtlas.h"
#include "print/PrintEnvironment.h"
#include "print/PrintImages.h"
#include "print/QDPrintManager.h"

#define QDPRINT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CQDPrintManager* g_manager = nullptr;

CQDPrintManager* Manager()
{
    if (!g_manager) {
        IPrintEnvironment::ReadTestSwitch();
        qdprint::InitPrintResources();
        g_manager = new CQDPrintManager;
    }
    return g_manager;
}

struct CManagerUnload {
    ~CManagerUnload()
    {
        // Widgets may only go while the application object lives; a process
        // that ends without unloading leaves them to the system.
        if (g_manager && QCoreApplication::instance()) {
            delete g_manager;
            qdprint::ReleasePrintImages();
            ReleaseImageBitmap();
        }
        g_manager = nullptr;
    }
} g_unload;

} // namespace

QDPRINT_EXPORT int Print(QWidget* parent)
{
    if (CQDPrintManager* manager = Manager())
        manager->RunPrint(parent);
    return 0;
}

QDPRINT_EXPORT int Preview(QWidget* parent)
{
    if (CQDPrintManager* manager = Manager())
        manager->RunPreview(parent);
    return 1;
}

QDPRINT_EXPORT int InsertData()
{
    Manager();
    return 1;
}

QDPRINT_EXPORT int RegisterCallback(PrintDataCallbackFunc callback)
{
    if (CQDPrintManager* manager = Manager())
        manager->m_pfnPrintData = callback;
    return 1;
}

QDPRINT_EXPORT int RegisterCallbackByType(PrintDataByTypeCallbackFunc callback)
{
    if (CQDPrintManager* manager = Manager())
        manager->m_pfnPrintDataByType = callback;
    return 1;
}

static_assert(std::is_convertible_v<decltype(&Print), QDPrintPrintFunc>);
static_assert(std::is_convertible_v<decltype(&Preview), QDPrintPreviewFunc>);
static_assert(std::is_convertible_v<decltype(&InsertData), QDPrintInsertDataFunc>);
static_assert(std::is_convertible_v<decltype(&RegisterCallback), QDPrintRegisterCallbackFunc>);
static_assert(std::is_convertible_v<decltype(&RegisterCallbackByType), QDPrintRegisterCallbackByTypeFunc>);
