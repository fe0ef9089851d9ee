#include "platform/gui/InputMethodFocus.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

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
                m_committed = event->commitString();
                m_committedIn = target;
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

    QPointer<QObject> m_composing;
    QString m_preedit;
    // A composition committed by the last input-method event, and where.
    QString m_committed;
    QPointer<QObject> m_committedIn;
    // The commit that the input method may send again after the focus moved.
    QString m_repeat;
    QTimer m_repeatTimer;
    bool m_sending = false;
};

} // namespace

void InstallInputMethodFocusCommit()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new CInputMethodFocusCommit(app));
}
