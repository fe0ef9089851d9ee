/*
 * Starts a move or resize of a top-level window from a mouse press. An observer set through
 * SetFramelessDragObserver may take the drag first; otherwise the window system is asked to move
 * or resize. Only when it refuses does a CManualDrag follow the mouse itself. The CManualDrag
 * filters every application event until the left button is released or no longer held, or until
 * the window is gone, then removes its filter and deletes itself. TransparencyAlpha and
 * ApplyWindowTransparency turn a level of 1 to 100 into an alpha and set it as window opacity.
 */
#include "platform/gui/FrameUtil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

FramelessDragObserver g_observer;

// Moves or resizes a window with the mouse where the window system will not:
// watches the application's mouse events until the left button is released.
class CManualDrag : public QObject
{
public:
    // Owns itself: nobody keeps the pointer, and Finish schedules the deletion.
    CManualDrag(QWidget* window, FramelessDrag action, const QPoint& pressPos)
        : m_window(window), m_action(action), m_pressPos(pressPos), m_startGeometry(window->geometry())
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Q_UNUSED(watched);
        if (!m_window) {
            Finish();
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A move with the left button up means the release was not seen, so the drag ends
            // there.
            if (!(me->buttons() & Qt::LeftButton)) {
                Finish();
                return false;
            }
            Follow(me->globalPosition().toPoint());
            // Consumed, so widgets under the pointer see no moves while the window follows it.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                Follow(me->globalPosition().toPoint());
                Finish();
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    void Follow(const QPoint& global)
    {
        // Press at (100,100), pointer at (130,90): a window that started at (10,20) moves to
        // (40,10), and a 400×300 window is resized to 430×290.
        const QPoint delta = global - m_pressPos;
        if (m_action == FramelessDrag::Move) {
            m_window->move(m_startGeometry.topLeft() + delta);
        } else {
            // resize() keeps the minimum size.
            m_window->resize(m_startGeometry.width() + delta.x(), m_startGeometry.height() + delta.y());
        }
    }

    void Finish()
    {
        qApp->removeEventFilter(this);
        // deleteLater, since this runs inside the object's own eventFilter.
        deleteLater();
    }

    QPointer<QWidget> m_window;
    FramelessDrag m_action;
    QPoint m_pressPos;
    QRect m_startGeometry;
};

} // namespace

int TransparencyAlpha(int level)
{
    // A level below 1 counts as 50. Example: 50 gives 50*255/100 = 127, and 150 is capped to 100,
    // giving 255.
    if (level < 1)
        level = 50;
    return qMin(level, 100) * 255 / 100;
}

int ApplyWindowTransparency(int level, QWidget* window, BOOL skip)
{
    if (!window || skip)
        return -1;
    QWidget* top = window->window();
    const int alpha = TransparencyAlpha(level);
    // QWidget keeps the opacity as an 8-bit value cut from opacity * 255:
    // half a step up makes it keep exactly alpha.
    top->setWindowOpacity(qMin(1.0, (alpha + 0.5) / 255.0));
    top->update();
    return alpha;
}

void BeginFramelessDrag(QWidget* window, FramelessDrag action, const QPoint& globalPressPos)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (g_observer && g_observer(top, action))
        return;
    bool started = false;
    // windowHandle is null until the native window exists. A system resize is asked for at the
    // bottom-right corner only.
    if (QWindow* handle = top->windowHandle()) {
        started = action == FramelessDrag::Move ? handle->startSystemMove()
                                                : handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    }
    if (!started)
        new CManualDrag(top, action, globalPressPos);
}

void SetFramelessDragObserver(FramelessDragObserver observer)
{
    g_observer = std::move(observer);
}
