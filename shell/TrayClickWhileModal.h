#pragma once
// The tray icon's clicks while a modal dialog is open.
//
// On X11 the tray icon is a window of the program like any other, so an
// application-modal dialog blocks it and Qt drops its clicks: a planner
// minimised behind its dialog could not be brought back from the tray. This
// filter takes the presses on the icon's window off the X connection while a
// modal dialog is open and hands them on; without one it lets Qt deliver
// them as usual.
#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <cstdint>
#include <functional>

class QSystemTrayIcon;
class QWidget;

// A window that the window manager iconified and a taskbar brought back
// still says "start iconic" in its WM_HINTS: Qt sets that hint when it
// minimises the window and clears it only when it restores the window
// itself. Mapped again from hidden with the hint, the window would come back
// iconic, and with no taskbar it could not be reached at all. Clears the
// hint (on X11; elsewhere nothing) before the window is shown.
void ClearStartIconicHint(QWidget* window);

class CTrayClickWhileModal : public QAbstractNativeEventFilter
{
public:
    // onPress gets the button (Qt::LeftButton or Qt::RightButton) of each
    // press on the icon of tray while it is blocked. Installs itself on the
    // application on the X11 platform; it is taken off when destroyed.
    CTrayClickWhileModal(QSystemTrayIcon* tray, std::function<void(Qt::MouseButton)> onPress);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // The window Qt shows the icon in (none until a tray took it).
    QWidget* IconWindow() const;

    QPointer<QSystemTrayIcon> m_tray;
    uint8_t m_xinputOpcode = 0;
    std::function<void(Qt::MouseButton)> m_onPress;
};
