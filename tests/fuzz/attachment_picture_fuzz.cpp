// An attached picture, arbitrary bytes: the first byte picks the type (even
// JPEG, odd BMP), the rest is decoded at full size and as a 90 x 90
// thumbnail, as the daily-record screens do.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>

#include "views/planning/ImageViewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 22))
        return 0;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    const int type = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QImage image;
    DecodeAttachmentPicture(bytes, type, image);
    DecodeAttachmentPicture(bytes, type, image, QSize(90, 90));
    return 0;
}
