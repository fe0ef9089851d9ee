/*
 * Holds helpers for tests. Screenshots are saved only when TRELLANE_SHOTS names a folder. A
 * process counts as having its own mount namespace only when its namespace link differs from
 * TRELLANE_OUTER_MOUNT_NS. A folder's immutable flag is switched through the FS_IOC flag ioctls.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

void SaveShot(QWidget* widget, const QString& name)
{
    if (widget)
        SaveShot(widget->grab().toImage(), name);
}

void SaveShot(const QImage& image, const QString& name)
{
    // A null image, for example from a widget that grabbed nothing, is skipped as well.
    const QByteArray dir = qgetenv("TRELLANE_SHOTS");
    if (dir.isEmpty() || image.isNull())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}

bool InOwnMountNamespace()
{
    const QByteArray outer = qgetenv("TRELLANE_OUTER_MOUNT_NS");
    char own[64] = {};
    // readlink does not add a NUL and returns the length, which is why one byte is kept spare. The
    // result is false if the variable is unset or the link cannot be read.
    const ssize_t n = ::readlink("/proc/self/ns/mnt", own, sizeof own - 1);
    return !outer.isEmpty() && n > 0 && outer != QByteArray(own, int(n));
}

bool SetImmutable(const QString& folder, bool on)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // This fails where the file system has no such flags or the process lacks the right to read
    // them.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit is changed, and every other flag is written back unchanged.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace testsupport
