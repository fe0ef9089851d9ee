// The four thumbnails of a daily record with four 4000 x 3000 JPEG
// attachments: loading each into its thumbnail and painting it, against
// decoding the same four files at full size with QImageReader in the same
// run (interleaved). The goal is at most half the full decode. Run
// offscreen: build/bench_plog_thumbs
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "data/PlogFile.h"
#include "platform/Ids.h"
#include "views/planning/ImageViewer.h"

namespace {

// A photograph-like picture (gradients and noise), so the JPEG is as costly
// to decode as a real one.
QByteArray Photo(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    quint32 state = 2654435761u * quint32(seed + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 28);
            line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255, ((x + y) / 28 + seed * 40) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 85);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<CPlogFile> files(4);
    for (int i = 0; i < 4; ++i) {
        const QByteArray bytes = Photo(i);
        files[size_t(i)].FileName = QStringLiteral("photo%1.jpg").arg(i + 1);
        files[size_t(i)].FileStream = bytes;
        files[size_t(i)].FileLength = bytes.size();
        files[size_t(i)].State = CPlogFile::StateStored;
    }

    // The record pane's thumbnail strip: four 90 x 90 viewers side by side.
    QWidget strip;
    strip.resize(4 * 96, 96);
    std::vector<CImageViewer*> thumbs;
    for (int i = 0; i < 4; ++i) {
        auto* thumb = new CImageViewer(&strip, UINT(IDC_THUMBNAIL_FIRST + i));
        thumb->setGeometry(i * 96, 3, 90, 90);
        thumbs.push_back(thumb);
    }
    strip.show();

    std::vector<double> shown, decoded;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 4; ++i) {
            thumbs[size_t(i)]->Clear();
            thumbs[size_t(i)]->SetFile(&files[size_t(i)], FALSE);
        }
        for (CImageViewer* thumb : thumbs)
            thumb->repaint();
        shown.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        for (const CPlogFile& file : files) {
            QByteArray bytes = file.FileStream;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "jpeg");
            const QImage image = reader.read();
            if (image.isNull()) {
                std::fprintf(stderr, "the full decode failed\n");
                return 2;
            }
        }
        decoded.push_back(t.nsecsElapsed() / 1e6);
    }
    for (CImageViewer* thumb : thumbs) {
        if (thumb->IsIconMode() || thumb->Picture().isNull()) {
            std::fprintf(stderr, "a thumbnail was not shown as a picture\n");
            return 2;
        }
    }
    const double s = bench::Median(shown);
    const double d = bench::Median(decoded);
    std::printf("four thumbnails shown %.1f ms, full decode %.1f ms, ratio %.2f (target <= 0.50)\n", s, d, s / d);
    std::printf("goal %s\n", s / d <= 0.5 ? "met" : "not met");
    return 0;
}
