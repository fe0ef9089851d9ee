#include "support/TestSupport.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

void SaveShot(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("TRELLANE_SHOTS");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}

} // namespace testsupport
