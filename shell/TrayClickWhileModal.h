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

#include <functional>

class QSystemTrayIcon;
class QWidget;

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
    std::function<void(Qt::MouseButton)> m_onPress;
};
