#pragma once
// Acting on a modal dialog that a call opens: the action runs on the first
// visible top-level widget of type T once it appears (polled from the event
// loop the dialog itself runs).
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

template <typename T>
void WhenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start();
}

} // namespace testsupport
