#pragma once
// The local state of a deliverable: the version digits read from its version
// marker (platform/VersionMarker.h) and its modification time as text.
#include <QString>

namespace uplevant {

// Digits of the first marker in the file ("2, 3, 0, 0" gives "2300"):
// "FoundNotVersionInfo" when the path is not a regular file or holds no
// marker; "" when the marker's value is empty. The file is read, never run.
QString ReadVersionDigits(const QString& path);

// "%04d%02d%02d%02d%02d" of the local modification time; "" when missing.
QString ReadFileTimeText(const QString& path);

inline QString NoVersionInfo() { return QStringLiteral("FoundNotVersionInfo"); }

} // namespace uplevant
