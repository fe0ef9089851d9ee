#include "platform/gui/PasteGuard.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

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

// The single-line field a paste reaches through object: a line edit, or
// the one of an editable combo box (whose keys arrive at the box).
QLineEdit* SingleLineField(QObject* object)
{
    auto* field = qobject_cast<QLineEdit*>(object);
    if (auto* combo = qobject_cast<QComboBox*>(object))
        field = combo->lineEdit();
    return field && field->isEnabled() && !field->isReadOnly() ? field : nullptr;
}

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool HasLineBreak(const QString& text)
{
    return std::any_of(text.begin(), text.end(), IsLineBreak);
}

// A single-line field shows each line break as a blank; pasted, the break
// becomes that blank, so the field stores what it shows. A text without
// breaks is left to the field's own paste (false).
bool PasteAsOneLine(QLineEdit* field, const QString& text)
{
    if (!field || !HasLineBreak(text))
        return false;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::replace_if(line.begin(), line.end(), IsLineBreak, QChar(u' '));
    field->insert(line);
    return true;
}

QString ClipboardText(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(mode) : QString();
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
            if (!key->matches(QKeySequence::Paste))
                return false;
            if (IsPasteTextBox(watched))
                return !ClipboardUsable(QClipboard::Clipboard);
            return PasteAsOneLine(SingleLineField(watched), ClipboardText(QClipboard::Clipboard));
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (auto* menu = qobject_cast<QMenu*>(watched))
                return DropMenuPaste(menu, mouse->button() == Qt::LeftButton);
            // The middle button pastes the X selection.
            if (mouse->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
                return false;
            if (IsPasteTextBoxViewport(watched))
                return !ClipboardUsable(QClipboard::Selection);
            QLineEdit* field = SingleLineField(watched);
            if (!field || !field->rect().contains(mouse->position().toPoint())
                || !HasLineBreak(ClipboardText(QClipboard::Selection)))
                return false;
            field->deselect();
            field->setCursorPosition(field->cursorPositionAt(mouse->position().toPoint()));
            return PasteAsOneLine(field, ClipboardText(QClipboard::Selection));
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (IsPasteTextBoxViewport(watched) && !IsUsablePaste(drop->mimeData())) {
                event->ignore();
                return true;
            }
            // Text dragged in from elsewhere (a move within the field keeps
            // the field's own handling).
            QLineEdit* field = SingleLineField(watched);
            if (!field || drop->source() == field || !IsUsablePaste(drop->mimeData())
                || !HasLineBreak(drop->mimeData()->text()))
                return false;
            field->deselect();
            field->setCursorPosition(field->cursorPositionAt(drop->position().toPoint()));
            PasteAsOneLine(field, drop->mimeData()->text());
            drop->acceptProposedAction();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // The multi-line fields' own context menus name their paste entry
    // "edit-paste"; the clipboard may have been emptied while the menu was
    // open. A line edit's menu (the field is its parent) names none: its
    // entry is known by its text. The menu closes as after any choice.
    bool DropMenuPaste(QMenu* menu, bool chosen)
    {
        const QAction* action = menu->activeAction();
        if (!chosen || !action)
            return false;
        if (action->objectName() == QLatin1String("edit-paste")) {
            if (ClipboardUsable(QClipboard::Clipboard))
                return false;
            menu->close();
            return true;
        }
        QLineEdit* field = SingleLineField(menu->parent());
        if (!field || action->text().section(u'\t', 0, 0) != QCoreApplication::translate("QLineEdit", "&Paste")
            || !PasteAsOneLine(field, ClipboardText(QClipboard::Clipboard)))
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
