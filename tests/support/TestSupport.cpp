#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

void SaveShot(QWidget* widget, const QString& name)
{
    if (widget)
        SaveShot(widget->grab().toImage(), name);
}

void SaveShot(const QImage& image, const QString& name)
{
    const QByteArray dir = qgetenv("TRELLANE_SHOTS");
    if (dir.isEmpty() || image.isNull())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}

} // namespace testsupport
