/*
 * Decodes JPEG and BMP attachments under a byte limit and shows them. Free functions check a
 * picture's header and completeness, work out where it is drawn and decode it, scaled already when
 * an area is given. CImageViewer uses them to show a CPlogFile as a picture or, when that fails in
 * a thumbnail, as a file icon with its name, and routes its file menu to its parent. CImgViewer is
 * a separate resizable window holding one viewer. Its keys, clicks and wheel send UM_IMAGE_STEP to
 * the owner, and UM_IMAGE_SHOW puts a file into it.
 */
#include "views/planning/ImageViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QUrl>
#include <QWheelEvent>

#include "data/FileStore.h"
#include "data/PlogFile.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "common/LogWriter.h"
#include "platform/StringTable.h"
#include "platform/gui/ScreenList.h"
#include "ui/MenuTable.h"

namespace {

// Popup index in menu table 156, from which the viewer's context menu is built.
constexpr int kFileMenuPopup = 12;
// The megabyte limit converted to bytes; it bounds both the raw file and its decoded size.
constexpr qint64 kPictureLimitBytes = qint64(kPictureLimitMb) * 1024 * 1024;

} // namespace

// The bit count of a BMP (byte 28) and its pixel offset (byte 10) against
// its size: a picture of fewer than 24 bits, or whose pixels would lie past
// its end, is refused before any decoding.
bool BmpHeaderAccepted(const QByteArray& bytes)
{
    // Fewer than 30 bytes cannot hold the offset and bit count read below.
    if (bytes.size() < 30)
        return false;
    const auto u8 = [&](int i) { return quint32(quint8(bytes.at(i))); };
    // The header fields are little-endian and are assembled byte by byte.
    const quint32 offset = u8(10) | (u8(11) << 8) | (u8(12) << 16) | (u8(13) << 24);
    const quint32 bitCount = u8(28) | (u8(29) << 8);
    // The 54-byte check ensures that the compression and size fields read below lie inside the
    // data.
    if (bitCount < 24 || offset >= quint32(bytes.size()) || bytes.size() < 54)
        return false;
    // An uncompressed picture must hold all its rows: a cut file is refused
    // instead of being shown with a grey remainder.
    const quint32 compression = u8(30) | (u8(31) << 8) | (u8(32) << 16) | (u8(33) << 24);
    // A compressed picture passes on its bit count and offset alone.
    if (compression != 0)
        return true;
    const qint64 width = qint32(u8(18) | (u8(19) << 8) | (u8(20) << 16) | (u8(21) << 24));
    // A negative height counts by its size alone.
    const qint64 height = qAbs(qint64(qint32(u8(22) | (u8(23) << 8) | (u8(24) << 16) | (u8(25) << 24))));
    if (width <= 0 || height <= 0)
        return false;
    // More pixels than a decoded picture may hold are refused before any
    // product is formed; within that bound (2^26 pixels, under 2^16 bits
    // each) the byte count below stays far from overflowing.
    if (width > kPictureLimitBytes / 4 || height > kPictureLimitBytes / 4 / width)
        return false;
    // Rows are padded to whole 4-byte words, so 3 pixels of 24 bits take (72 + 31) / 32 * 4 = 12
    // bytes.
    const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
    // The pixel rows, starting at the offset, must all fit within the file.
    return qint64(offset) + rowBytes * height <= bytes.size();
}

namespace {

// A JPEG ends with its end-of-image marker (trailing padding aside): one cut
// short is refused.
bool JpegComplete(const QByteArray& bytes)
{
    // The last end marker must lie in the final 4096 bytes, so in a 10000-byte file at index 5904
    // or later; shorter files need only contain it. The data must also begin with the other marker
    // checked.
    const int tail = qMax(0, int(bytes.size()) - 4096);
    return bytes.lastIndexOf(QByteArrayLiteral("\xFF\xD9")) >= tail && bytes.startsWith(QByteArrayLiteral("\xFF\xD8"));
}

} // namespace

QRect DrawRectFor(const QSize& picture, const QSize& area)
{
    // An empty picture or an empty area gives an empty rectangle.
    if (picture.isEmpty() || area.isEmpty())
        return QRect();
    // A 5-pixel margin is kept on each side. A picture that fits is centred at its own size, so
    // 100x50 in a 210x160 area goes at 55,55.
    const int availW = area.width() - 10;
    const int availH = area.height() - 10;
    if (availW >= picture.width() && availH >= picture.height())
        return QRect((area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2, picture.width(),
                     picture.height());
    if (availW < 1 || availH < 1)
        return QRect();
    // A larger picture shrinks to fit while keeping its aspect: 400x300 in 210x160 becomes 200x150
    // at 5,5. It never goes below 1x1.
    QSize fitted = picture.scaled(availW, availH, Qt::KeepAspectRatio);
    fitted = fitted.expandedTo(QSize(1, 1));
    return QRect((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2, fitted.width(),
                 fitted.height());
}

bool DecodeAttachmentPicture(const QByteArray& bytes, int type, QImage& out, const QSize& fit)
{
    out = QImage();
    // Type 0 is JPEG and type 1 BMP. Any other type, empty data or data over the limit is refused.
    if ((type != 0 && type != 1) || bytes.isEmpty() || bytes.size() > kPictureLimitBytes)
        return false;
    if (type == 1 && !BmpHeaderAccepted(bytes))
        return false;
    if (type == 0 && !JpegComplete(bytes))
        return false;
    QByteArray data = bytes; // shared, not copied
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == 0 ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("bmp"));
    // The reader keeps to the type's format instead of guessing from the content, and refuses
    // allocations over the limit.
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kPictureLimitMb);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return false;
    // The decoded picture, at 4 bytes a pixel, must also fit within the limit.
    if (qint64(natural.width()) * natural.height() * 4 > kPictureLimitBytes)
        return false;
    // With an area given, the decoder scales straight to the drawn size, so a large picture is not
    // decoded whole for a thumbnail.
    if (fit.isValid() && !fit.isEmpty()) {
        const QRect drawn = DrawRectFor(natural, fit);
        if (!drawn.isEmpty() && drawn.size() != natural)
            reader.setScaledSize(drawn.size());
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    // Each picture is handed on as 32-bit RGB; on any failure, out stays null.
    out = image.convertToFormat(QImage::Format_RGB32);
    return !out.isNull();
}

// ---------------------------------------------------------------------------

CImageViewer::CImageViewer(QWidget* parent, UINT id) : QWidget(parent), CMessageTarget(this), m_id(id)
{
    setFocusPolicy(Qt::ClickFocus);
    raise();
}

CImageViewer::~CImageViewer() = default;

void CImageViewer::Clear()
{
    m_file = nullptr;
    m_image = QImage();
    m_icon = QIcon();
    m_name.clear();
    m_iconMode = false;
    update();
}

QRect CImageViewer::PictureRect() const
{
    // An icon is placed as if it were an icon-sized picture.
    if (m_iconMode)
        return DrawRectFor(QSize(kIconWidth, kIconHeight), size());
    // The natural size places the picture even when it was decoded smaller, so the rectangle comes
    // out the same at any decode size.
    return m_image.isNull() ? QRect() : DrawRectFor(m_naturalSize.isValid() ? m_naturalSize : m_image.size(), size());
}

int CImageViewer::SetFile(CPlogFile* file, BOOL fullView)
{
    Clear();
    m_fullView = fullView;
    m_file = file;
    if (!file)
        return 0;
    // Bit 1 of the storage state selects the full path as the tooltip; otherwise the file name is
    // used.
    setToolTip(file->GetStorageState() & 1 ? file->FilePath : file->FileName);
    bool ok = LoadPicture();
    // A thumbnail whose picture fails shows the file's icon and name instead and still counts as
    // shown; in the image window, a failure returns 0.
    if (!ok && !fullView) {
        LoadIcon(file->FileName);
        ok = true;
    }
    update();
    return ok ? 1 : 0;
}

bool CImageViewer::LoadPicture()
{
    m_naturalSize = QSize();
    // A negative image type means the file is not a picture.
    const int type = m_file->GetImageType();
    if (type < 0)
        return false;
    QByteArray bytes;
    if (!m_file->ReadBytes(bytes))
        return false;
    // Thumbnails decode at their drawn size; the image window at full size
    // (it is drawn smoothly scaled into whatever size it has).
    if (!DecodeAttachmentPicture(bytes, type, m_image, m_fullView ? QSize() : size()))
        return false;
    // The natural size decides where the picture goes.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type == 0 ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("bmp"));
    reader.setDecideFormatFromContent(false);
    // The size is read from a fresh reader over the same bytes, without decoding.
    m_naturalSize = reader.size();
    return true;
}

void CImageViewer::LoadIcon(const QString& name)
{
    m_iconMode = true;
    // The name shown is the last path part, cut to 50 characters; the raw name is used when that
    // part is empty.
    m_name = QFileInfo(name).fileName().left(50);
    if (m_name.isEmpty())
        m_name = name.left(50);
    // The icon comes from the name's extension: first the theme's icon for its type, then the
    // generic one, then the platform's file icon, then the style's.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(m_name, QMimeDatabase::MatchExtension);
    m_icon = QIcon::fromTheme(mime.iconName());
    if (m_icon.isNull())
        m_icon = QIcon::fromTheme(mime.genericIconName());
    if (m_icon.isNull())
        m_icon = QFileIconProvider().icon(QFileIconProvider::File);
    if (m_icon.isNull())
        m_icon = style()->standardIcon(QStyle::SP_FileIcon);
}

int CImageViewer::OpenFolder()
{
    if (!m_file || m_file->FilePath.isEmpty())
        return 0;
    // Only an existing folder of the file's path is handed to the opener; any failure returns 0.
    const QString folder = QFileInfo(m_file->FilePath).absolutePath();
    if (!QFileInfo(folder).isDir())
        return 0;
    IPlogFileOpener* opener = CPlogFile::Opener();
    if (opener && opener->OpenLocalPath(folder))
        return 1;
    // The caller says that the folder did not open (10212); the log says why.
    theLog.LogW("CImageViewer::OpenFolder", __LINE__, 3, QStringLiteral("No program opened [") + folder + u']');
    return 0;
}

void CImageViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

void CImageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath area;
    // The half-pixel inset keeps the rounded outline's 1-pixel stroke inside the widget.
    area.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(area, QColor::fromRgb(kBackColor));
    if (m_iconMode) {
        const QRect r = PictureRect();
        const QPixmap pixmap = m_icon.pixmap(QSize(32, 32));
        // The icon is drawn 32 by 32 at the top-left of the icon place, with the name starting 10
        // pixels above that place's bottom.
        p.drawPixmap(QRect(r.x(), r.y(), 32, 32), pixmap);
        p.setFont(font());
        p.setPen(QColor::fromRgb(0xFF000000));
        const QFontMetrics fm(font());
        const int textTop = r.y() + r.height() - 10;
        // A name that fits with 10 pixels to spare gets the full width; otherwise it gets a
        // 5-pixel inset and is cut with an ellipsis.
        const QRect textRect = width() >= fm.horizontalAdvance(m_name) + 10
                                   ? QRect(0, textTop, width(), fm.height() + 4)
                                   : QRect(5, textTop, width() - 10, fm.height() + 4);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(m_name, Qt::ElideRight, textRect.width()));
    } else if (!m_image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(PictureRect(), m_image);
    }
    // The border darkens only while the viewer has focus and its focus border is on; CImgViewer
    // turns the border off.
    const bool focused = m_focusBorder && hasFocus();
    p.setPen(focused ? QColor(100, 100, 100) : QColor(175, 175, 175));
    p.setBrush(Qt::NoBrush);
    p.drawPath(area);
}

void CImageViewer::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    update();
    QWidget::mousePressEvent(event);
}

void CImageViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    // A left double click reaches the parent as WM_COMMAND carrying this viewer's id and
    // notification code 1.
    if (event->button() == Qt::LeftButton && parentWidget())
        SendMessage(parentWidget(), WM_COMMAND, MAKEWPARAM(m_id, 1), 0);
}

void CImageViewer::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CImageViewer::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CImageViewer::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_file)
        return;
    setFocus(Qt::MouseFocusReason);
    QMenu* menu = CreateTableMenu(156, kFileMenuPopup, this);
    if (!menu)
        return;
    const auto remove = [menu](std::initializer_list<UINT> commands) {
        for (UINT command : commands)
            delete FindMenuCommand(menu, command);
    };
    // Commands are deleted from the menu according to the file: change commands when not editable,
    // folder and local delete when there is no path, and preview for a non-picture.
    if (!m_editable)
        remove({ID_PLOG_FILE_REPLACE, ID_PLOG_FILE_DELETE, ID_PLOG_FILE_DELETE_LOCAL});
    if (m_file->FilePath.isEmpty())
        remove({ID_PLOG_FILE_OPEN_FOLDER, ID_PLOG_FILE_DELETE_LOCAL});
    if (m_file->GetImageType() < 0)
        remove({ID_PLOG_FILE_PREVIEW});
    // Chosen commands go to the parent, not to the viewer.
    RouteMenuCommands(menu, parentWidget());
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------------------

CImgViewer::CImgViewer(QWidget* owner) : CQDDialog(owner), m_owner(owner)
{
    setWindowFlag(Qt::Window, true);
    // The window is deleted on close, and its destructor hands activation back to the owner.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    SetTitleId(IDS_10043);
    SetResizable(TRUE);
    resize(kWidth, kHeight);
    m_viewer = new CImageViewer(this, IDC_THUMBNAIL_FIRST);
    m_viewer->SetFocusBorder(FALSE);
    m_viewer->installEventFilter(this);
    LayoutViewer();
}

CImgViewer::~CImgViewer()
{
    if (m_owner)
        m_owner->activateWindow();
}

void CImgViewer::CentreOnOwner()
{
    const QWidget* anchor = m_owner ? m_owner->window() : nullptr;
    const QPoint centre = anchor ? anchor->frameGeometry().center() : QPoint(0, 0);
    // The window is centred in the work area of the screen nearest the owner window's centre;
    // without an owner, the screen nearest 0,0 is used.
    const QRect work = WorkAreaNearest(centre);
    move(work.x() + (work.width() - kWidth) / 2, work.y() + (work.height() - kHeight) / 2);
}

BOOL CImgViewer::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // The size is set again before centring, since centring uses the fixed size rather than the
    // current one.
    resize(kWidth, kHeight);
    CentreOnOwner();
    LayoutViewer();
    return TRUE;
}

void CImgViewer::LayoutViewer()
{
    // The viewer fills the window less 10 pixels at the sides and bottom and 35 at the top, so a
    // 600x500 window gives 580x455 at 10,35.
    m_viewer->setGeometry(10, 35, width() - 20, height() - 45);
}

void CImgViewer::resizeEvent(QResizeEvent* event)
{
    CQDDialog::resizeEvent(event);
    LayoutViewer();
}

LRESULT CImgViewer::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_IMAGE_SHOW) {
        auto* file = reinterpret_cast<CPlogFile*>(wParam);
        // The file is loaded at full size, so a failure returns 0 rather than showing an icon.
        const int shown = m_viewer->SetFile(file, TRUE);
        if (shown) {
            m_shown = file;
            // The window is named after the picture it shows.
            const QString name = SafeBaseName(file->FileName);
            SetTitle(name.isEmpty() ? StringTableText(IDS_10043) : name);
        }
        else if (m_shown)
            m_viewer->SetFile(m_shown, TRUE);
        update();
        return shown;
    }
    return CQDDialog::OnMessage(msg, wParam, lParam);
}

void CImgViewer::Step(bool forward)
{
    // Nothing steps before a first picture is shown. The owner is sent the shown file, with 1 for
    // forward and 0 for back.
    if (m_owner && m_shown)
        SendMessage(m_owner, UM_IMAGE_STEP, reinterpret_cast<WPARAM>(m_shown), forward ? 1 : 0);
}

void CImgViewer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Step(true); return;
    case Qt::Key_Backspace: Step(false); return;
    default: event->accept(); return; // every other key is swallowed
    }
}

void CImgViewer::mousePressEvent(QMouseEvent* event)
{
    // Left and right clicks below the caption step forward and back; clicks on the caption go to
    // the dialog.
    if (event->position().y() >= kCaptionHeight && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        Step(event->button() == Qt::LeftButton);
        return;
    }
    CQDDialog::mousePressEvent(event);
}

void CImgViewer::wheelEvent(QWheelEvent* event)
{
    // Towards the user (a negative turn) is forward.
    if (event->angleDelta().y() != 0)
        Step(event->angleDelta().y() < 0);
    event->accept();
}

bool CImgViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The viewer's left and right presses, wheel and keys step just as the window's own do, so the
    // viewer's handlers never see them; its context menu is swallowed.
    if (watched == m_viewer) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton || me->button() == Qt::RightButton) {
                Step(me->button() == Qt::LeftButton);
                return true;
            }
        } else if (event->type() == QEvent::Wheel) {
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        } else if (event->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        } else if (event->type() == QEvent::ContextMenu) {
            return true;
        }
    }
    return CQDDialog::eventFilter(watched, event);
}
