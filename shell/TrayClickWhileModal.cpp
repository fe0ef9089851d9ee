#include "shell/TrayClickWhileModal.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <xcb/xcb.h>

CTrayClickWhileModal::CTrayClickWhileModal(QSystemTrayIcon* tray, std::function<void(Qt::MouseButton)> onPress)
    : m_tray(tray)
    , m_onPress(std::move(onPress))
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QCoreApplication::instance()->installNativeEventFilter(this);
}

QWidget* CTrayClickWhileModal::IconWindow() const
{
    // Qt keeps the icon in a top-level widget of its own class.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    return nullptr;
}

bool CTrayClickWhileModal::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_tray || !QApplication::activeModalWidget())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_BUTTON_PRESS)
        return false;
    const auto* press = static_cast<const xcb_button_press_event_t*>(message);
    const QWidget* icon = IconWindow();
    if (!icon || !icon->internalWinId() || press->event != xcb_window_t(icon->internalWinId()))
        return false;
    if (press->detail == XCB_BUTTON_INDEX_1)
        m_onPress(Qt::LeftButton);
    else if (press->detail == XCB_BUTTON_INDEX_3)
        m_onPress(Qt::RightButton);
    else
        return false;
    return true;
}
