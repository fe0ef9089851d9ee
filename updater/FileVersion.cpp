/*
 * Maps the whole file read-only and searches its bytes for the marker, then takes the value that
 * follows; the modification time is read separately from the file's information.
 */
#include "updater/FileVersion.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace uplevant {

namespace {

constexpr qsizetype kMaxValueBytes = 64;

// Put together at run time, so that this program's own file does not hold
// the pattern as one constant ahead of its real marker.
QByteArray MarkerPattern()
{
    QByteArray pattern("QDVERSION");
    pattern += "INFO";
    // Added as a single char, since a string literal would end at the NUL.
    pattern += '\0';
    pattern += "FileVersion=";
    return pattern;
}

} // namespace

QString ReadVersionDigits(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return NoVersionInfo();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NoVersionInfo();
    const qint64 size = file.size();
    if (size <= 0)
        return NoVersionInfo();
    // The mapping lasts as long as the file object, which outlives every use of bytes below.
    const uchar* map = file.map(0, size);
    if (!map)
        return NoVersionInfo();
    const QByteArrayView bytes(reinterpret_cast<const char*>(map), size);
    const QByteArray pattern = MarkerPattern();
    const qsizetype at = bytes.indexOf(QByteArrayView(pattern));
    if (at < 0)
        return NoVersionInfo();
    QByteArrayView value = bytes.sliced(at + pattern.size());
    // The value stops at the first NUL, at 64 bytes, or at the end of the file, whichever comes
    // first.
    value = value.first(std::min(value.size(), kMaxValueBytes));
    const qsizetype end = value.indexOf('\0');
    if (end >= 0)
        value = value.first(end);
    QString digits = QString::fromLatin1(value.data(), value.size());
    // Separators are dropped: "1.2.3" gives "123".
    digits.remove(u',');
    digits.remove(u'.');
    digits.remove(u' ');
    return digits;
}

QString ReadFileTimeText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    const QDateTime t = info.lastModified().toLocalTime();
    // Twelve digits, year down to minute, in local time.
    return QString::asprintf("%04d%02d%02d%02d%02d", t.date().year(), t.date().month(), t.date().day(),
                             t.time().hour(), t.time().minute());
}

} // namespace uplevant
