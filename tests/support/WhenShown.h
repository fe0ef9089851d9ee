#pragma once
// Acting on a modal dialog that a call opens: the action runs on the first
// visible top-level widget of type T once it appears (polled from the event
// loop the dialog itself runs). An action whose dialog never appeared is
// dropped when its test ends, so that it cannot act in a later test.
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

inline QList<QPointer<QTimer>>& PendingWhenShown()
{
    static QList<QPointer<QTimer>> pending;
    return pending;
}

// Drops every action still waiting for its dialog (called after each test).
inline void DropPendingWhenShown()
{
    for (const QPointer<QTimer>& timer : PendingWhenShown())
        delete timer.data();
    PendingWhenShown().clear();
}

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
    PendingWhenShown().append(timer);
    timer->start();
}

} // namespace testsupport
