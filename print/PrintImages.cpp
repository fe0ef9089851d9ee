/*
 * Loads the library's picture resources lazily. Resource registration runs once through a static
 * initializer, the image is read once and cached, and the atlas is created on the first PrintAtlas
 * call and lives until ReleasePrintImages. A test override pointer, while set, is returned in
 * place of the cached image, which it never touches.
 */
#include "print/PrintImages.h"

#include <QFile>

#include "common/LogWriter.h"
#include "platform/gui/SkinAtlas.h"

// Q_INIT_RESOURCE has to be called outside any namespace, so this helper sits at file scope.
static void InitQdprintResource()
{
    Q_INIT_RESOURCE(qdprint_images);
}

namespace qdprint {

namespace {

const QString kImagePath = QStringLiteral(":/qdprint/image2005.png");
const QImage* g_override = nullptr;
// Made on first use and freed by ReleasePrintImages: its pixmaps must go
// while the application object still exists.
CSkinAtlas* g_atlas = nullptr;

} // namespace

void InitPrintResources()
{
    static const bool done = [] {
        InitQdprintResource();
        return true;
    }();
    Q_UNUSED(done);
}

const QImage& PrintImage()
{
    // The override is not owned; passing nullptr goes back to the cached image.
    if (g_override)
        return *g_override;
    static const QImage image = [] {
        InitPrintResources();
        QImage read(kImagePath);
        if (read.isNull())
            theLog.Log("qdprint::PrintImage", __LINE__, 2, "Cannot read image 2005 [%s]", qPrintable(kImagePath));
        return read;
    }();
    return image;
}

const CSkinAtlas* PrintAtlas()
{
    if (!g_atlas) {
        InitPrintResources();
        g_atlas = new CSkinAtlas;
        g_atlas->LoadFile(kImagePath);
    }
    // An atlas that failed to load stays allocated, so later calls do not retry and keep returning
    // null.
    return g_atlas->IsEmpty() ? nullptr : g_atlas;
}

void ReleasePrintImages()
{
    delete g_atlas;
    g_atlas = nullptr;
}

QIcon PrintIcon()
{
    InitPrintResources();
    return QIcon(QStringLiteral(":/qdprint/icon2006.png"));
}

void SetPrintImageForTest(const QImage* image)
{
    g_override = image;
}

} // namespace qdprint
