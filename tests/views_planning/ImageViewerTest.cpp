// Attachments as pictures: where a picture is drawn, which pictures are
// decoded and which refused, thumbnails decoded at their drawn size, the type
// icon, and the image window's size, place and keys.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include "PlogTestKit.h"
#include "data/PlogFile.h"
#include "platform/gui/ScreenList.h"
#include "views/planning/ImageViewer.h"
#include "views/planning/PlogFileOpener.h"
#include "support/LogTail.h"
#include "ui/ShellHooks.h"

using namespace plogtest;

namespace {

// Builds an attachment held only in memory: the bytes become the stream, the length is their size
// and the state is stored, so the viewer decodes these bytes and never looks at a path.
CPlogFile Held(const QString& name, const QByteArray& bytes)
{
    CPlogFile f;
    f.FileName = name;
    f.FileStream = bytes;
    f.FileLength = bytes.size();
    f.State = CPlogFile::StateStored;
    return f;
}

// Writes value little-endian into the four bytes from at onward, the byte order of BMP header
// fields; for example 0x12345678 at 10 sets bytes 10 to 13 to 78 56 34 12. The bytes at + 3 and
// below must already exist.
void Put32(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

// Each expected rectangle is the picture scaled to fit the area less 5 pixels on every side,
// centred, and never enlarged. For 2000 x 1000 in 810 x 610 the inner 800 x 600 gives the scale
// min(0.4, 0.6) = 0.4, so 800 x 400 at y = 5 + (600 - 400) / 2 = 105. The 50 x 50 picture stays
// its size, centred at ((810 - 50) / 2, (610 - 50) / 2) = (380, 280). An empty picture gives an
// empty rectangle.
TEST(ImageViewerTest, PicturesKeepTheirAspectInsideTheArea)
{
    const struct {
        QSize picture, area;
        QRect drawn;
    } cases[] = {
        {{2000, 1000}, {810, 610}, {5, 105, 800, 400}},  {{50, 50}, {810, 610}, {380, 280, 50, 50}},
        {{1000, 1000}, {810, 610}, {105, 5, 600, 600}},  {{1280, 1024}, {810, 610}, {30, 5, 750, 600}},
        {{4000, 3000}, {90, 90}, {5, 15, 80, 60}},       {{0, 0}, {90, 90}, {}},
    };
    // The picture size is streamed with a failure so the failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(DrawRectFor(c.picture, c.area), c.drawn) << c.picture.width() << "x" << c.picture.height();
}

TEST(ImageViewerTest, OnlyWholeTrueColourPicturesAreDecoded)
{
    QImage out;
    // A grey-scale JPEG comes out grey.
    QImage grey(40, 30, QImage::Format_Grayscale8);
    grey.fill(128);
    // Type 0 is given to JPEG bytes and type 1 to BMP bytes throughout these checks.
    ASSERT_TRUE(DecodeAttachmentPicture(PictureBytes(grey, "jpeg"), 0, out));
    const QRgb px = out.pixel(20, 15);
    EXPECT_EQ(qRed(px), qGreen(px));
    EXPECT_EQ(qGreen(px), qBlue(px));
    // JPEG is lossy, so the grey level is allowed 3 steps either way.
    EXPECT_NEAR(qRed(px), 128, 3);

    const QByteArray bmp = PictureBytes(Filled(40, 30, Qt::red), "bmp");
    ASSERT_TRUE(DecodeAttachmentPicture(bmp, 1, out));
    EXPECT_EQ(out.size(), QSize(40, 30));
    // The type decides the decoder: a BMP read as a JPEG is refused.
    EXPECT_FALSE(DecodeAttachmentPicture(bmp, 0, out));

    // Byte 10 of a BMP file header holds the offset of the pixel data. Pointing it 10 bytes past
    // the end leaves no pixels to read.
    QByteArray offsetPast = bmp;
    Put32(offsetPast, 10, quint32(bmp.size() + 10));
    // Bytes 18 and 22 hold the width and the height. 60000 x 60000 claims 3.6 billion pixels, far
    // more than the file's bytes.
    QByteArray huge = bmp;
    Put32(huge, 18, 60000);
    Put32(huge, 22, 60000);
    // An indexed 8-bit BMP stands for any BMP that is not true colour, which must be refused.
    const QByteArray eightBit = PictureBytes(Filled(40, 30, Qt::red).convertToFormat(QImage::Format_Indexed8), "bmp");
    const QByteArray jpeg = PictureBytes(Filled(400, 300, Qt::blue), "jpeg");
    const struct {
        const char* what;
        QByteArray bytes;
        int type;
    } refused[] = {{"bmp cut to 60 bytes", bmp.left(60), 1}, {"pixel offset past the end", offsetPast, 1},
                   {"60000 x 60000", huge, 1},               {"8-bit bmp", eightBit, 1},
                   {"jpeg cut in half", jpeg.left(jpeg.size() / 2), 0},
                   {"empty", QByteArray(), 0},               {"png type", bmp, 2}};
    // Each refused case must also leave out null. Before the loop out still holds the 40 x 30
    // picture, so a decode that failed without clearing it would fail the isNull check.
    for (const auto& r : refused) {
        EXPECT_FALSE(DecodeAttachmentPicture(r.bytes, r.type, out)) << r.what;
        EXPECT_TRUE(out.isNull()) << r.what;
    }

    // Header fields whose byte count overflows 64 bits are refused by the
    // check itself, not by luck in the arithmetic.
    QByteArray overflowing = bmp;
    // Width and height near 2^31 and a bit count of 65535 (bytes 28 and 29) give about 2^78 bits,
    // which cannot be held in 64 bits.
    Put32(overflowing, 18, 0x7FFFFFFF);
    Put32(overflowing, 22, 0x7FFFFFFF);
    overflowing[28] = char(0xFF);
    overflowing[29] = char(0xFF);
    QByteArray tall = bmp;
    Put32(tall, 18, 1);
    Put32(tall, 22, 0x80000000u); // top-down, 2^31 rows
    const struct {
        const char* what;
        QByteArray bytes;
        bool accepted;
    } headers[] = {{"whole 40 x 30", bmp, true},       {"cut", bmp.left(60), false},
                   {"overflowing product", overflowing, false}, {"2^31 rows of one pixel", tall, false}};
    // BmpHeaderAccepted judges the header on its own, without decoding; the whole 40 x 30 file is
    // the one case it must accept.
    for (const auto& h : headers)
        EXPECT_EQ(BmpHeaderAccepted(h.bytes), h.accepted) << h.what;
}

TEST(ImageViewerTest, ThumbnailsDecodeAtTheirSizeAndOtherFilesShowTheirIcon)
{
    QWidget parent;
    parent.resize(400, 200);
    // The parent owns the thumbnail and deletes it at the end of the test.
    auto* thumb = new CImageViewer(&parent, IDC_THUMBNAIL_FIRST);
    thumb->setGeometry(0, 0, 90, 90);
    CPlogFile big = Held(QStringLiteral("big.jpg"), PictureBytes(Filled(4000, 3000, Qt::green), "jpeg", 50));
    // FALSE asks for the thumbnail view, and 1 means the file was taken.
    ASSERT_EQ(thumb->SetFile(&big, FALSE), 1);
    EXPECT_FALSE(thumb->IsIconMode());
    // The 4000 x 3000 picture is decoded straight at its drawn size: 80 x 60 is DrawRectFor of
    // 4000 x 3000 in 90 x 90, at (5, 15).
    EXPECT_EQ(thumb->Picture().size(), QSize(80, 60));
    EXPECT_EQ(thumb->PictureRect(), QRect(5, 15, 80, 60));
    EXPECT_EQ(thumb->toolTip(), QStringLiteral("big.jpg"));

    // Not a picture, or a picture that cannot be read: the icon and name.
    CPlogFile eightBit = Held(QStringLiteral("b.BMP"),
                              PictureBytes(Filled(20, 20, Qt::red).convertToFormat(QImage::Format_Indexed8), "bmp"));
    CPlogFile png = Held(QStringLiteral("c.png"), PictureBytes(Filled(20, 20, Qt::red), "png"));
    // This file has no bytes in memory and only a device path, so it has to be read from the path.
    // The check below expects the icon and not a picture for it.
    CPlogFile device;
    device.FileName = QStringLiteral("a.jpg");
    device.FilePath = QStringLiteral("/dev/zero");
    for (CPlogFile* f : {&eightBit, &png, &device}) {
        ASSERT_EQ(thumb->SetFile(f, FALSE), 1) << f->FileName.toStdString();
        EXPECT_TRUE(thumb->IsIconMode());
        // In icon mode the drawn rectangle is 35 x 50 whatever the file.
        EXPECT_EQ(thumb->PictureRect().size(), QSize(35, 50));
    }
    // In full view a picture that cannot be read is a failure.
    EXPECT_EQ(thumb->SetFile(&eightBit, TRUE), 0);
    EXPECT_EQ(thumb->SetFile(&device, TRUE), 0);
}

TEST(ImageViewerTest, TheImageWindowStepsThroughPicturesAndCloses)
{
    uitest::CRecordingWidget owner;
    owner.setGeometry(2000, 100, 300, 200);
    CFakeScreenList fake;
    // Two monitors: the primary at the origin, and a second one at x 1920 whose work area starts
    // at y 30. The owner at x 2000 lies on the second.
    fake.SetMonitors({{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
                      {QRect(1920, 0, 1600, 1200), QRect(1920, 30, 1600, 1170), false}});
    CScreenList::Install(&fake);
    QPointer<CImgViewer> window = new CImgViewer(&owner);
    CPlogFile first = Held(QStringLiteral("a.jpg"), PictureBytes(Filled(2000, 1000, Qt::blue), "jpeg"));
    CPlogFile broken = Held(QStringLiteral("b.jpg"), QByteArray("not a jpeg"));
    // The file pointer travels in wParam; 1 means the picture was shown.
    ASSERT_EQ(SendMessage(window, UM_IMAGE_SHOW, reinterpret_cast<WPARAM>(&first), 0), 1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(CImgViewer::kWidth, CImgViewer::kHeight));
    // The window is centred in the work area of the owner's monitor. With 830 x 655 this is x =
    // 1920 + 385 and y = 30 + 257, so the check holds only while kWidth and kHeight are 830 and
    // 655.
    EXPECT_EQ(window->pos(), QPoint(1920 + (1600 - 830) / 2, 30 + (1170 - 655) / 2));
    // The fake is removed once the window is placed, so later screen queries use the real list.
    CScreenList::Install(nullptr);

    // The window is named after the picture it shows.
    EXPECT_EQ(window->GetTitle(), QStringLiteral("a.jpg"));
    // A picture that cannot be shown leaves the previous one.
    EXPECT_EQ(SendMessage(window, UM_IMAGE_SHOW, reinterpret_cast<WPARAM>(&broken), 0), 0);
    EXPECT_EQ(window->GetShownFile(), &first);
    EXPECT_EQ(window->GetTitle(), QStringLiteral("a.jpg"));
    EXPECT_FALSE(window->Viewer()->Picture().isNull());

    // Each key, click and wheel turn below may post a step to the owner; none of them must close
    // the window.
    QWidget* viewer = window->Viewer();
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, Qt::Key_A);
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseClick(viewer, Qt::RightButton, {}, QPoint(50, 50));
    for (int delta : {-120, 120}) {
        QWheelEvent wheel(QPointF(50, 50), viewer->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta), Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer, &wheel);
    }
    // Eight inputs are sent and seven steps are expected, so one input must send none. Every step
    // must name the shown file in wParam, and only its direction goes into steps.
    QList<LPARAM> steps;
    for (const auto& m : owner.Of(UM_IMAGE_STEP)) {
        EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(&first));
        steps << m.lParam;
    }
    EXPECT_EQ(steps, (QList<LPARAM>{1, 1, 0, 1, 0, 1, 0}));
    QTest::keyClick(window, Qt::Key_Escape);
    // Escape closes the window and it is deleted. The guarded pointer turns null then, and
    // QTRY_VERIFY waits for that.
    QTRY_VERIFY(window.isNull());
}

// "저장된 위치 폴더 열기" where no program opens a folder: the caller's
// message (10212) is backed by an Error line naming the folder.
TEST(ImageViewerTest, AFolderNoProgramOpensIsLogged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.path() + QStringLiteral("/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    CPlogFile attached;
    // The file is attached from a real temporary file so the viewer has a folder to open.
    ASSERT_EQ(attached.AttachFile(file.fileName(), 1), 1);
    CPlogFile::InstallOpener(&CPlogFileOpener::Instance());
    // Every URL open fails here, standing for a system where no program opens a folder.
    ShellHooks().openUrl = [](const QUrl&) { return false; };
    CImageViewer viewer(nullptr, IDC_THUMBNAIL_FIRST);
    viewer.SetFile(&attached, FALSE);
    // The log's directory is made first so the log can be written and tailed.
    QDir().mkpath(QFileInfo(theLog.GetPath()).absolutePath());
    testsupport::LogTail tail;
    // OpenFolder returns 0 when the folder cannot be opened.
    EXPECT_EQ(viewer.OpenFolder(), 0);
    // The hooks are reset at once so the failing opener does not reach later tests.
    ShellHooks().openUrl = {};
    CPlogFile::InstallOpener(nullptr);
    const QString log = tail.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Error   : CImageViewer::OpenFolder")) && log.contains(dir.path()))
        << log.toStdString();
}
