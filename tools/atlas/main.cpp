// Draws the skin atlas at build time.
//   skin_atlas_gen <out folder>    writes atlas.png and atlas@2x.png after the checks
//                                   pass, and the 1x picture as raw pixels
//                                   (atlas.rgb32 with its header atlas_pixels.h)
//   skin_atlas_gen --probe <file>  writes the probe atlas for tests
//   skin_atlas_gen --print <folder> writes the print library's image2005.png
//                                   and icon2006.png after the checks pass
//   skin_atlas_gen --uplevant <out folder>  writes the updater's pictures
//   skin_atlas_gen --icons <out folder> <size>...  writes the program icon
//                                   as trellane-<size>.png at each size
// Runs on the offscreen platform; exits non-zero (failing the build) when a
// check fails or a file cannot be written.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>
#include <utility>

#include "tools/atlas/AtlasChecks.h"
#include "tools/atlas/AtlasPrintTable.h"
#include "tools/atlas/AtlasRender.h"
#include "tools/atlas/ProgramIcon.h"
#include "tools/atlas/UplevantArt.h"

namespace {

bool Save(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    writer.setQuality(0);  // for PNG: the strongest zlib compression
    if (!writer.write(image)) {
        std::fprintf(stderr, "skin atlas: cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// The 1x picture as the program embeds it: its rows of 32-bit pixels
// (QImage::Format_RGB32, this machine's byte order) with no padding, and a
// header naming its size and its digest. The digest makes a changed picture a
// changed translation unit for the compiler cache, which does not see the
// bytes the assembler pulls in.
bool SaveRaw(const QImage& picture, const QDir& out)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    if (image.bytesPerLine() != image.width() * 4) {
        std::fprintf(stderr, "skin atlas: rows are padded\n");
        return false;
    }
    const QString rawPath = out.absoluteFilePath(QStringLiteral("atlas.rgb32"));
    const QByteArray header = QStringLiteral("// Written by skin_atlas_gen: the embedded 1x skin atlas.\n"
                                             "#pragma once\n"
                                             "#define SKIN_ATLAS_PIXELS_FILE \"%1\"\n"
                                             "#define SKIN_ATLAS_WIDTH %2\n"
                                             "#define SKIN_ATLAS_HEIGHT %3\n"
                                             "#define SKIN_ATLAS_SHA256 \"%4\"\n")
                                  .arg(rawPath)
                                  .arg(image.width())
                                  .arg(image.height())
                                  .arg(QString::fromLatin1(
                                      QCryptographicHash::hash(pixels, QCryptographicHash::Sha256).toHex()))
                                  .toUtf8();
    for (const auto& [path, bytes] : {std::pair{rawPath, pixels},
                                      std::pair{out.absoluteFilePath(QStringLiteral("atlas_pixels.h")), header}}) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            std::fprintf(stderr, "skin atlas: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--probe"))
        return Save(atlas::RenderProbe(atlas::SkinCellTable()), args.at(1)) ? 0 : 1;
    if (args.size() == 2 && args.at(0) == QLatin1String("--print")) {
        const auto& table = atlas::PrintCellTable();
        const QStringList faults =
            atlas::CheckGeometry(table, QSize(atlas::kPrintCanvasWidth, atlas::kPrintCanvasHeight));
        for (const QString& fault : faults)
            std::fprintf(stderr, "print image: %s\n", qPrintable(fault));
        if (!faults.isEmpty())
            return 1;
        const QDir out(args.at(1));
        if (!QDir().mkpath(out.path()))
            return 1;
        return Save(atlas::RenderPrintImage(table), out.filePath(QStringLiteral("image2005.png"))) &&
                       Save(atlas::RenderPrintIcon(), out.filePath(QStringLiteral("icon2006.png")))
                   ? 0
                   : 1;
    }
    if (args.size() == 2 && args.at(0) == QLatin1String("--uplevant")) {
        if (!QDir().mkpath(args.at(1)))
            return 1;
        for (const atlas::UplevantPicture& picture : atlas::RenderUplevantArt()) {
            if (!Save(picture.image, QDir(args.at(1)).filePath(picture.file)))
                return 1;
        }
        return 0;
    }
    if (args.size() >= 3 && args.at(0) == QLatin1String("--icons")) {
        if (!QDir().mkpath(args.at(1)))
            return 1;
        for (const QString& text : args.mid(2)) {
            bool ok = false;
            const int size = text.toInt(&ok);
            if (!ok || size < 1 || size > 1024) {
                std::fprintf(stderr, "skin atlas: not an icon size: %s\n", qPrintable(text));
                return 2;
            }
            if (!Save(atlas::RenderProgramIcon(size),
                      QDir(args.at(1)).filePath(QStringLiteral("trellane-%1.png").arg(size))))
                return 1;
        }
        return 0;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: skin_atlas_gen <out folder> | --probe <file> | --print <folder> | --uplevant <folder>"
                             " | --icons <folder> <size>...\n");
        return 2;
    }
    if (!QFontDatabase::families().contains(QStringLiteral("NanumGothic"))) {
        std::fprintf(stderr, "skin atlas: the Korean labels need the NanumGothic font (Debian package fonts-nanum)\n");
        return 1;
    }
    const auto& table = atlas::SkinCellTable();
    const QImage image = atlas::RenderAtlas(table, 1);
    const QImage image2x = atlas::RenderAtlas(table, 2);
    const QStringList faults = atlas::CheckAtlas(image, image2x, table);
    for (const QString& fault : faults)
        std::fprintf(stderr, "skin atlas: %s\n", qPrintable(fault));
    if (!faults.isEmpty())
        return 1;
    const QDir out(args.at(0));
    if (!QDir().mkpath(out.path()))
        return 1;
    return Save(image, out.filePath(QStringLiteral("atlas.png"))) && SaveRaw(image, out) && Save(image2x, out.filePath(QStringLiteral("atlas@2x.png")))
               ? 0
               : 1;
}
