#include "platform/gui/PasteGuard.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

constexpr char kPasteGuardName[] = "trellanePasteGuard";

bool IsUsablePaste(const QMimeData* data)
{
    return data && !data->formats().isEmpty();
}

bool ClipboardUsable(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && IsUsablePaste(clipboard->mimeData(mode));
}

// The multi-line fields (their own events arrive at the field, the mouse's
// and the drops' at its viewport).
bool IsPasteTextBox(const QObject* object)
{
    return qobject_cast<const QPlainTextEdit*>(object) || qobject_cast<const QTextEdit*>(object);
}

bool IsPasteTextBoxViewport(const QObject* object)
{
    const auto* area = object ? qobject_cast<const QAbstractScrollArea*>(object->parent()) : nullptr;
    return area && IsPasteTextBox(area) && area->viewport() == object;
}

class CPasteGuard : public QObject
{
public:
    explicit CPasteGuard(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kPasteGuardName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                const int k = key->key();
                return DropMenuPaste(menu, k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space);
            }
            // Ctrl+V, Shift+Insert and the paste key.
            return IsPasteTextBox(watched) && key->matches(QKeySequence::Paste) && !ClipboardUsable(QClipboard::Clipboard);
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (auto* menu = qobject_cast<QMenu*>(watched))
                return DropMenuPaste(menu, mouse->button() == Qt::LeftButton);
            // The middle button pastes the X selection.
            return mouse->button() == Qt::MiddleButton && IsPasteTextBoxViewport(watched)
                && QGuiApplication::clipboard()->supportsSelection() && !ClipboardUsable(QClipboard::Selection);
        }
        case QEvent::Drop:
            if (IsPasteTextBoxViewport(watched) && !IsUsablePaste(static_cast<QDropEvent*>(event)->mimeData())) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // The text fields' own context menus name their paste entry
    // "edit-paste"; the clipboard may have been emptied while the menu was
    // open. The menu closes as after any choice.
    bool DropMenuPaste(QMenu* menu, bool chosen)
    {
        const QAction* action = menu->activeAction();
        if (!chosen || !action || action->objectName() != QLatin1String("edit-paste")
            || ClipboardUsable(QClipboard::Clipboard))
            return false;
        menu->close();
        return true;
    }
};

} // namespace

void InstallPasteGuard()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(QLatin1String(kPasteGuardName), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new CPasteGuard(app));
}
