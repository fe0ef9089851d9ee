/*
 * A frameless white dialog that draws its own caption strip, border, icon and title, and can be
 * dragged by that strip; its fonts are built from a face named in the string table.
 */
#include "updater/QDDialog.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/gui/FontUtil.h"
#include "updater/KitBitmaps.h"
#include "updater/UplevantStrings.h"

namespace uplevant {

QFont CreateFontFromString(int faceStringId, int heightPx, int weight)
{
    InstallKoreanFontSubstitutions();
    QFont font(LangString(faceStringId));
    font.setPixelSize(heightPx);
    // Any weight below 700 becomes Normal, and 700 or more becomes Bold.
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

CQDDialog::CQDDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_captionFont(CreateFontFromString(137, 12, 700))
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // paintEvent fills the whole area itself.
    setAutoFillBackground(false);
}

void CQDDialog::SetTitleId(int stringId)
{
    SetTitle(LangString(stringId));
}

void CQDDialog::SetTitle(const QString& title)
{
    m_title = title;
    setWindowTitle(title);
    update();
}

void CQDDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintBackground(p);
    PaintCaption(p);
}

void CQDDialog::PaintBackground(QPainter& p)
{
    p.fillRect(rect(), Qt::white);
}

void CQDDialog::PaintCaption(QPainter& p)
{
    QLinearGradient strip(0, 0, 0, kCaptionHeight);
    strip.setColorAt(0, Qt::white);
    strip.setColorAt(1, QColor(100, 100, 100));
    p.fillRect(QRect(0, 0, width(), kCaptionHeight), strip);
    p.setPen(QColor(175, 175, 175));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    // The icon, with pure red as its transparent colour.
    static const QImage icon = [] {
        // Cut once per process from bitmap 142 at (0, 42), 18 by 18. The test compares colour
        // only, so a red pixel of any alpha becomes fully transparent.
        QImage cut = LoadKitBitmap(142).copy(0, 42, 18, 18).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < cut.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(cut.scanLine(y));
            for (int x = 0; x < cut.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == 0xFF0000)
                    line[x] = 0;
            }
        }
        return cut;
    }();
    p.drawImage(QPoint(10, (kCaptionHeight - 18) / 2), icon);
    p.setFont(m_captionFont);
    p.setPen(Qt::black);
    // The title starts to the right of the icon and leaves 10 px free on the right.
    p.drawText(QRect(34, 0, width() - 44, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

void CQDDialog::mousePressEvent(QMouseEvent* event)
{
    // With no system frame, a left press inside the caption strip hands the move to the window
    // system; windowHandle is checked because it can be null before the window exists.
    if (event->button() == Qt::LeftButton && event->position().y() < kCaptionHeight && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QDialog::mousePressEvent(event);
}

} // namespace uplevant
