#include "platform/gui/WindowUtil.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#if TRELLANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/WindowActivation.h"

namespace {

QMutex g_mainWindowMutex;
QPointer<QWidget> g_mainWindow;

const QString kTextLimitName = QStringLiteral("trellane_text_limit");

// The text limit of a multi-line edit, a child of the edit. Qt's text edits
// have no limit of their own: every change that makes the text grow past the
// limit loses the part of the inserted text that does not fit, right after
// the change, and never a character that was there before. Text loaded
// whole by the program arrives with the document's undo switched off and is
// kept as it is, however long; an undo or a redo brings back a text the box
// held and is kept too. The length is the text's as the box stores it
// (a box may store a break as CR LF).
//
// A text loaded longer than the limit may be edited but never grows past
// the length it was loaded with: the user can still replace a word of it
// with as much as was taken away.
class CTextLimit : public QObject
{
public:
    using CaretFn = std::function<QTextCursor()>;

    CTextLimit(QPlainTextEdit* edit, CaretFn caret, int limit, TextLengthFn length)
        : CTextLimit(edit, edit->viewport(), edit->document(), std::move(caret), limit, std::move(length))
    {
    }
    CTextLimit(QTextEdit* edit, CaretFn caret, int limit, TextLengthFn length)
        : CTextLimit(edit, edit->viewport(), edit->document(), std::move(caret), limit, std::move(length))
    {
    }

    void SetLimit(int limit) { m_limit = limit; }
    void SetLength(TextLengthFn length)
    {
        m_length = std::move(length);
        m_loaded = -1;
    }

protected:
    // The user's input first takes the length of a text loaded since. A
    // syllable an input method commits to a full box is refused before it
    // goes in, and so is the replacement the input method may then send
    // for it: that would take the character before the caret, which is the
    // user's own text. A composition the box has no room for is not shown:
    // it would look kept.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            TakeLoadedLength();
            return false;
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        if (m_busy)
            return false;
        TakeLoadedLength();
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QTextCursor cursor = m_cursor();
        const int caret = cursor.position();
        const bool reachesBack = input->replacementStart() < 0 && input->replacementLength() > 0;
        const QString& commit = input->commitString();
        const int grows = int(commit.size()) - std::max(0, input->replacementLength())
            - (cursor.selectionEnd() - cursor.selectionStart());
        const bool refuse = (!commit.isEmpty() && grows > 0 && Room() <= 0) || (reachesBack && m_refusedAt == caret);
        // The room left once the event is in (the text edit takes out a
        // selection as soon as input comes).
        int room = Room() + Length(cursor.selectionStart(), cursor.selectionEnd());
        if (!refuse)
            room -= int(commit.size()) - std::max(0, input->replacementLength());
        const bool hide = !input->preeditString().isEmpty() && room <= 0;
        if (!refuse) {
            if (!commit.isEmpty() || reachesBack)
                m_refusedAt = -1;
            if (!hide)
                return false;
        } else {
            m_refusedAt = caret;
        }
        QInputMethodEvent kept = hide ? QInputMethodEvent() : QInputMethodEvent(input->preeditString(), input->attributes());
        if (!refuse)
            kept.setCommitString(commit, input->replacementStart(), input->replacementLength());
        m_busy = true;
        QCoreApplication::sendEvent(watched, &kept);
        m_busy = false;
        return true;
    }

private:
    CTextLimit(QWidget* edit, QWidget* viewport, QTextDocument* document, CaretFn caret, int limit,
               TextLengthFn length)
        : QObject(edit)
        , m_document(document)
        , m_cursor(std::move(caret))
        , m_limit(limit)
        , m_length(std::move(length))
    {
        setObjectName(kTextLimitName);
        connect(document, &QTextDocument::contentsChange, this,
                [this](int position, int removed, int added) { Note(position, removed, added); });
        connect(document, &QTextDocument::contentsChanged, this, [this] { Apply(); });
        edit->installEventFilter(this);
        // Mouse input (a drop, the context menu's paste) comes to the
        // viewport.
        viewport->installEventFilter(this);
    }

    int Length(int from, int to) const { return m_length ? m_length(from, to) : to - from; }
    int DocumentLength() const { return m_document->characterCount() - 1; } // without the final paragraph end
    int Room() const { return std::max(m_limit, m_loaded) - Length(0, DocumentLength()); }

    // A box that stores its text apart from its document reads its length
    // only once the load is through: taken when the user's input comes.
    void TakeLoadedLength()
    {
        if (m_loaded < 0 && m_document)
            m_loaded = Length(0, DocumentLength());
    }

    void Note(int position, int removed, int added)
    {
        if (!m_document->isUndoRedoEnabled()) {
            m_loaded = -1;
            return;
        }
        if (m_busy || added <= removed)
            return;
        m_pending = true;
        m_start = position;
        m_end = position + added;
        m_grown = added - removed;
    }

    void Apply()
    {
        if (!m_pending || m_busy || !m_document)
            return;
        m_pending = false;
        // An undo leaves a redo behind it: it brings back a text the box held.
        if (m_document->isRedoAvailable())
            return;
        const int over = -Room();
        if (over <= 0)
            return;
        const int length = DocumentLength();
        // The reported range may cover a whole block (an input-method commit
        // does); the inserted text ends at the caret that typed it.
        int end = qMin(m_end, length);
        const int caret = m_cursor().position();
        if (caret >= m_start && caret <= end)
            end = caret;
        const int most = qMin(m_grown, end - m_start);
        if (most <= 0)
            return;
        // The fewest characters before end whose stored length makes up
        // for the excess, at most all of the new ones.
        int low = 1;
        int high = most;
        while (low < high) {
            const int mid = (low + high) / 2;
            if (Length(end - mid, end) >= over)
                high = mid;
            else
                low = mid + 1;
        }
        int from = end - low;
        // Never keep half of a surrogate pair.
        if (from > 0 && m_document->characterAt(from - 1).isHighSurrogate()
            && m_document->characterAt(from).isLowSurrogate())
            --from;
        QTextCursor cursor(m_document);
        cursor.setPosition(from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        m_busy = true;
        // Part of the user's own edit, so one undo takes back both.
        cursor.joinPreviousEditBlock();
        cursor.removeSelectedText();
        cursor.endEditBlock();
        m_busy = false;
    }

    QPointer<QTextDocument> m_document;
    CaretFn m_cursor;
    int m_limit;
    TextLengthFn m_length;
    bool m_busy = false;
    bool m_pending = false;
    int m_start = 0;
    int m_end = 0;
    int m_grown = 0;
    int m_refusedAt = -1; // the caret where a commit was refused
    int m_loaded = -1;    // the length of the text as loaded; -1: not taken yet
};

template <typename Edit>
void LimitTextDocument(Edit* edit, int count, TextLengthFn length = {})
{
    auto* limit = edit->template findChild<CTextLimit*>(kTextLimitName, Qt::FindDirectChildrenOnly);
    if (count <= 0) {
        delete limit;
        return;
    }
    if (limit) {
        limit->SetLimit(count);
        if (length)
            limit->SetLength(std::move(length));
    } else {
        new CTextLimit(edit, [edit] { return edit->textCursor(); }, count, std::move(length));
    }
}

} // namespace

QWidget* GetMainWindow()
{
    QMutexLocker lock(&g_mainWindowMutex);
    return g_mainWindow.data();
}

void SetMainWindow(QWidget* window)
{
    QMutexLocker lock(&g_mainWindowMutex);
    g_mainWindow = window;
}

LRESULT SendCommand(QObject* window, UINT id, UINT code)
{
    if (!window)
        return 0;
    return SendMessage(window, WM_COMMAND, MAKEWPARAM(WORD(id), WORD(code)), 0);
}

BOOL HasSafeHwnd(const QWidget* window)
{
    return window != nullptr ? TRUE : FALSE;
}

void LimitEditText(QLineEdit* edit, int count)
{
    if (!edit)
        return;
    // 32767 is the line edit's own default (and largest) length.
    edit->setMaxLength(count > 0 ? count : 32767);
}

void LimitEditText(QTextEdit* edit, int count)
{
    if (edit)
        LimitTextDocument(edit, count);
}

void LimitEditText(QPlainTextEdit* edit, int count)
{
    if (edit)
        LimitTextDocument(edit, count);
}

void LimitEditText(QPlainTextEdit* edit, int count, TextLengthFn length)
{
    if (edit)
        LimitTextDocument(edit, count, std::move(length));
}

void SetPathFieldText(QLineEdit* edit, const QString& path)
{
    if (!edit)
        return;
    edit->setText(path);
    edit->setCursorPosition(0);
    edit->setToolTip(path);
}

namespace {

#if TRELLANE_HAVE_XCB
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether the X server shows the window now (the window manager manages it).
bool IsMapped(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return mapped;
}

// Adds the two states to the window's own state list. Only a window that is
// not mapped may do this itself: the window manager reads the list when it
// takes the window on, and Qt keeps entries it finds there when it maps it.
void AddStatesToProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                         const QList<xcb_atom_t>& states)
{
    QList<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms = QList<xcb_atom_t>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    const qsizetype before = atoms.size();
    for (xcb_atom_t state : states)
        if (state != XCB_ATOM_NONE && !atoms.contains(state))
            atoms.append(state);
    if (atoms.size() != before)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.constData());
}

// Asks the window manager to add the two states to a mapped window, as
// EWMH wants it asked: a message to the root window.
void SendAddStates(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t first,
                   xcb_atom_t second)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = property;
    event.data.data32[0] = 1; // add
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = 1; // from an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}
#endif

// Asks an X11 window manager to keep the window off the taskbar and the
// pager. The request takes the form the window's state allows: a window not
// yet shown carries the states in its own list, which the window manager
// reads when it maps it (a message about a window it does not manage yet
// is dropped); a shown one asks by message. Elsewhere (other platforms,
// tests) the tool type and the owner already say it.
void AskToSkipTaskbar(QWindow* window)
{
#if TRELLANE_HAVE_XCB
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t property = InternAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = InternAtom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (property == XCB_ATOM_NONE)
        return;
    if (IsMapped(connection, id))
        SendAddStates(connection, id, property, skipTaskbar, skipPager);
    else
        AddStatesToProperty(connection, id, property, {skipTaskbar, skipPager});
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

// Asks once more when the window is first exposed after a showing: by then
// the window manager has mapped it and takes the request by message. A
// request made while it was still taking the window on (a busy machine
// stretches that) falls between the list it read and the messages it
// takes, and is lost.
class CAskOnExposure : public QObject
{
public:
    explicit CAskOnExposure(QWindow* window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("trellane_ask_on_exposure"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                AskToSkipTaskbar(window);
                window->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }
};

// Asks as the window is about to be shown, once more after the events
// queued by then, and again at its first exposure, should the window
// manager have taken it on before the list was written.
void AskToSkipTaskbarAsItShows(QWindow* window)
{
    AskToSkipTaskbar(window);
    QMetaObject::invokeMethod(window, [window] { AskToSkipTaskbar(window); }, Qt::QueuedConnection);
    if (!window->findChild<CAskOnExposure*>(QString(), Qt::FindDirectChildrenOnly))
        new CAskOnExposure(window);
}

} // namespace

void MakeToolWindowOf(QWidget* window, QWidget* owner)
{
    if (!window)
        return;
    QWidget* top = owner ? owner->window() : GetMainWindow();
    if (top == window)
        top = nullptr;
    const Qt::WindowFlags flags = (window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool;
    if (window->windowFlags() != flags)
        window->setWindowFlags(flags);
    window->winId();
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    handle->setTransientParent(top ? top->windowHandle() : nullptr);
    // Each showing needs the request again: a window manager forgets the
    // states of a window that is hidden (withdrawn).
    AskToSkipTaskbar(handle);
    if (!handle->property("trellaneSkipsTaskbar").toBool()) {
        handle->setProperty("trellaneSkipsTaskbar", true);
        QObject::connect(handle, &QWindow::visibleChanged, handle, [handle](bool visible) {
            if (visible)
                AskToSkipTaskbarAsItShows(handle);
        });
    }
}

namespace {

const QString kDialogOwnersName = QStringLiteral("trellane_dialog_owners");

// Whether the dialog is among the window's owners, the window's owner's
// owners included: owners that own each other make Qt walk the chain for
// ever when a modal window opens.
bool OwnedBy(const QWidget* window, const QWidget* dialog)
{
    const QWindow* dialogHandle = dialog->windowHandle();
    if (!dialogHandle)
        return false;
    // A chain longer than any the program makes is taken for a loop too.
    int steps = 0;
    for (const QWindow* owner = window->windowHandle(); owner; owner = owner->transientParent()) {
        if (owner == dialogHandle || ++steps > 64)
            return true;
    }
    return false;
}

// A window that can own a dialog: shown, a window or a dialog (a pop-up or a
// tool window closes as soon as the user leaves it), and not owned by the
// dialog itself.
bool CanOwn(const QWidget* window, const QWidget* dialog)
{
    if (!window || window == dialog || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) && !OwnedBy(window, dialog);
}

class CDialogOwners : public QObject
{
public:
    explicit CDialogOwners(QObject* parent)
        : QObject(parent)
    {
        setObjectName(kDialogOwnersName);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window is mapped, when the window
        // manager is told whose window it is. A dialog restored from
        // minimised is shown again by the window system (a spontaneous show
        // event): it keeps the owner it was opened with, where the window
        // the user works in may be a dialog it opened itself.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Dialog || type == Qt::Sheet))
                GiveOwner(widget);
        }
        // A window that a modal dialog blocks took the focus (the user
        // clicked it, a taskbar or the program activated it): a compositor
        // that raises the clicked window puts it over its dialog, where the
        // dialog can no longer be reached and the window answers nothing.
        // The dialog comes forward again.
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (QWidget* modal = BlockingModal(widget)) {
                QMetaObject::invokeMethod(
                    modal,
                    [modal] {
                        if (QApplication::activeModalWidget() == modal && modal->isVisible()
                            && !modal->isActiveWindow())
                            ActivateWindowWith(modal, QString());
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static void GiveOwner(QWidget* dialog)
    {
        QWindow* handle = dialog->windowHandle();
        if (!handle)
            return;
        QWidget* owner = DialogOwnerOf(dialog);
        QWindow* ownerHandle = owner ? owner->windowHandle() : nullptr;
        if (!ownerHandle)
            return; // no window of the program is shown: the taskbar shows this one
        if (handle->transientParent() != ownerHandle)
            handle->setTransientParent(ownerHandle);
        // A taskbar may list a dialog that the window manager keeps with its
        // owner (tint2 does, unless the dialog is modal); it never lists one
        // that asks to be left off.
        AskToSkipTaskbarAsItShows(handle);
    }
};

} // namespace

QWidget* BlockingModal(const QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!window || !window->isWindow() || !modal || modal == window || !modal->isVisible())
        return nullptr;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || OwnedBy(window, modal))
        return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal)
        return modal;
    // A window-modal dialog blocks the windows it belongs to only.
    for (QWidget* parent = modal->parentWidget(); parent; parent = parent->window()->parentWidget())
        if (parent->window() == window)
            return modal;
    return nullptr;
}

QWidget* DialogOwnerOf(const QWidget* dialog)
{
    if (!dialog)
        return nullptr;
    // The parent's window, or, once that has closed, the window it belonged to.
    for (QWidget* parent = dialog->parentWidget(); parent; parent = parent->window()->parentWidget()) {
        if (CanOwn(parent->window(), dialog))
            return parent->window();
    }
    if (QWidget* modal = QApplication::activeModalWidget(); CanOwn(modal, dialog))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); CanOwn(active, dialog))
        return active;
    QWidget* main = GetMainWindow();
    return CanOwn(main, dialog) ? main : nullptr;
}

void InstallDialogOwners()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(kDialogOwnersName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new CDialogOwners(app));
}
