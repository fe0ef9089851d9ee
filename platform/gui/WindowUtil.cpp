#include "platform/gui/WindowUtil.h"

#include <functional>

#include <QGuiApplication>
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

namespace {

QMutex g_mainWindowMutex;
QPointer<QWidget> g_mainWindow;

const QString kTextLimitName = QStringLiteral("trellane_text_limit");

// The text limit of a multi-line edit, a child of the edit. Qt's text edits
// have no limit of their own: every change that makes the text grow past the
// limit loses the part of the inserted text that does not fit, right after
// the change. Text loaded whole by the program arrives with the document's
// undo switched off and is kept as it is.
class CTextLimit : public QObject
{
public:
    using CaretFn = std::function<int()>;

    CTextLimit(QObject* edit, QTextDocument* document, CaretFn caret, int limit)
        : QObject(edit)
        , m_document(document)
        , m_caret(std::move(caret))
        , m_limit(limit)
    {
        setObjectName(kTextLimitName);
        connect(document, &QTextDocument::contentsChange, this,
                [this](int position, int removed, int added) { Note(position, removed, added); });
        connect(document, &QTextDocument::contentsChanged, this, [this] { Apply(); });
    }

    void SetLimit(int limit) { m_limit = limit; }

private:
    void Note(int position, int removed, int added)
    {
        if (m_busy || added <= removed || !m_document->isUndoRedoEnabled())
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
        const int length = m_document->characterCount() - 1; // without the final paragraph end
        // The reported range may cover a whole block (an input-method commit
        // does); the inserted text ends at the caret that typed it.
        int end = qMin(m_end, length);
        const int caret = m_caret();
        if (caret >= m_start && caret <= end)
            end = caret;
        const int cut = qMin(qMin(length - m_limit, m_grown), end - m_start);
        if (cut <= 0)
            return;
        int from = end - cut;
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
    CaretFn m_caret;
    int m_limit;
    bool m_busy = false;
    bool m_pending = false;
    int m_start = 0;
    int m_end = 0;
    int m_grown = 0;
};

template <typename Edit>
void LimitTextDocument(Edit* edit, int count)
{
    auto* limit = edit->template findChild<CTextLimit*>(kTextLimitName, Qt::FindDirectChildrenOnly);
    if (count <= 0) {
        delete limit;
        return;
    }
    if (limit)
        limit->SetLimit(count);
    else
        new CTextLimit(edit, edit->document(), [edit] { return edit->textCursor().position(); }, count);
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
#endif

// Asks an X11 window manager to keep a shown window off the taskbar and the
// pager. Qt rewrites the window's state list when it maps the window, so the
// request is the message a client sends for a mapped window. Elsewhere (other
// platforms, tests) the tool type and the owner already say it.
void AskToSkipTaskbar(QWindow* window)
{
#if TRELLANE_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = InternAtom(connection, "_NET_WM_STATE");
    event.data.data32[0] = 1; // add
    event.data.data32[1] = InternAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    event.data.data32[2] = InternAtom(connection, "_NET_WM_STATE_SKIP_PAGER");
    event.data.data32[3] = 1; // from an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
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
    if (!handle->property("trellaneSkipsTaskbar").toBool()) {
        handle->setProperty("trellaneSkipsTaskbar", true);
        QObject::connect(handle, &QWindow::visibleChanged, handle, [handle](bool visible) {
            if (visible)
                AskToSkipTaskbar(handle);
        });
    }
}
