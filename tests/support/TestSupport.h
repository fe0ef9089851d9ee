#pragma once
// Shared by every test binary: the private folder the test main made, and
// screenshots for a person to look at.
#include <QString>

class QImage;
class QWidget;

namespace testsupport {

// The private folder (0700) that HOME, XDG_* and TMPDIR point into.
QString PrivateRoot();

// Sets or clears the immutable flag of a folder (nothing can be made in it,
// not even by root); false where the file system or the process cannot.
bool SetImmutable(const QString& folder, bool on);

// Whether this process runs in a mount namespace of its own, which its
// ctest entry made for it and told it the one it came from
// (TRELLANE_OUTER_MOUNT_NS): only there may a test mount anything.
bool InOwnMountNamespace();

// Saves the widget as <TRELLANE_SHOTS>/<name>.png when TRELLANE_SHOTS is set.
void SaveShot(QWidget* widget, const QString& name);
// The same for a picture put together by the test (a window with its
// pop-ups drawn over it).
void SaveShot(const QImage& image, const QString& name);

} // namespace testsupport
