#include "platform/gui/InputMethodFocus.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// How long a commit of the same text is taken for the input method's
// repeat after a focus change: a round trip to the input-method daemon,
// which a busy machine may stretch. The wait ends sooner at anything typed.
constexpr int kRepeatWaitMs = 3000;

const QString kName = QStringLiteral("trellane_input_method_focus_commit");

class CInputMethodFocusCommit : public QObject
{
public:
    explicit CInputMethodFocusCommit(QObject* parent)
        : QObject(parent)
    {
        setObjectName(kName);
        m_repeatTimer.setSingleShot(true);
        connect(&m_repeatTimer, &QTimer::timeout, this, [this] { m_repeat.clear(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::InputMethod:
            return OnInputMethod(watched, static_cast<QInputMethodEvent*>(event));
        case QEvent::FocusAboutToChange:
            OnFocusLeaving(watched, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            OnMouseButton(watched);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // Typing goes on: what came before is no longer just committed.
            m_committed.clear();
            m_repeat.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool OnInputMethod(QObject* target, QInputMethodEvent* event)
    {
        const bool commitOnly = event->preeditString().isEmpty() && event->replacementLength() == 0;
        // IBus clears the (already empty) preedit of the field that now has
        // the focus before and after it commits again: such an event carries
        // nothing typed, so the repeat may still follow it.
        const bool carriesNothing = commitOnly && event->commitString().isEmpty();
        if (!m_repeat.isEmpty() && !m_sending && !carriesNothing) {
            if (commitOnly && event->commitString() == m_repeat) {
                // The composition was committed once already, where it was typed.
                m_repeat.clear();
                m_repeatTimer.stop();
                return true;
            }
            // Something new was typed: the input method's repeat comes before
            // anything typed after it, so it is not coming any more.
            m_repeat.clear();
        }
        if (!carriesNothing)
            m_committed.clear();
        if (!event->preeditString().isEmpty()) {
            m_composing = target;
            m_preedit = event->preeditString();
        } else if (target == m_composing.data()) {
            // A commit or a cancel ends the composition.
            if (!event->commitString().isEmpty() && event->commitString() == m_preedit) {
                if (m_inMouseButton) {
                    // Committed where it was typed as the click moves the
                    // caret; the input method's answer to the reset that
                    // follows would put it in again at the new caret.
                    m_repeat = event->commitString();
                    m_repeatTimer.start(kRepeatWaitMs);
                } else {
                    m_committed = event->commitString();
                    m_committedIn = target;
                }
            }
            m_composing = nullptr;
            m_preedit.clear();
        }
        return false;
    }

    void OnFocusLeaving(QObject* field, Qt::FocusReason reason)
    {
        // A pop-up or the menu bar takes the focus only for a while: the
        // composition goes on when it comes back, as Qt keeps it.
        if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return;
        if (field == m_composing.data() && !m_preedit.isEmpty()) {
            // The field still has the focus: the platform's commit lands in it.
            QGuiApplication::inputMethod()->commit();
            if (field == m_composing.data() && !m_preedit.isEmpty()) {
                // The platform committed nothing: the syllable would be lost.
                QInputMethodEvent commit;
                commit.setCommitString(m_preedit);
                m_sending = true;
                QCoreApplication::sendEvent(field, &commit);
                m_sending = false;
                m_composing = nullptr;
                m_preedit.clear();
                QGuiApplication::inputMethod()->reset();
            }
        }
        if (!m_committed.isEmpty() && field == m_committedIn.data()) {
            m_repeat = m_committed;
            m_repeatTimer.start(kRepeatWaitMs);
        }
        m_committed.clear();
    }

    // A mouse button pressed or let go in the field that is composing (a
    // click or a drag that moves its caret or selects in it): Qt commits the
    // composition there before it moves the caret, and asks the input method
    // to reset, which IBus answers by committing it once more. The moment
    // ends with the event's handling, before the answer can come.
    void OnMouseButton(QObject* watched)
    {
        if (m_preedit.isEmpty() || !watched->isWidgetType())
            return;
        auto* field = qobject_cast<QWidget*>(m_composing.data());
        auto* widget = static_cast<QWidget*>(watched);
        if (!field || (widget != field && !field->isAncestorOf(widget)))
            return;
        m_inMouseButton = true;
        QTimer::singleShot(0, this, [this] { m_inMouseButton = false; });
    }

    QPointer<QObject> m_composing;
    QString m_preedit;
    // A composition committed by the last input-method event, and where.
    QString m_committed;
    QPointer<QObject> m_committedIn;
    // The commit that the input method may send again after the focus moved.
    QString m_repeat;
    QTimer m_repeatTimer;
    bool m_sending = false;
    bool m_inMouseButton = false;
};

} // namespace

void InstallInputMethodFocusCommit()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new CInputMethodFocusCommit(app));
}
