/*
 * In-place editor for one list cell, built on a plain-text edit whose text lives in a CStoredText
 * that converts between the stored text and what is shown. Copy and paste go through that object,
 * so the clipboard carries both forms. StartEdit places, shows and focuses the editor and sets
 * Editing. Enter and Escape hand the focus to the owner, and a later focus loss that is not caused
 * by a popup hides the editor and calls EndEdit. While the editor is visible, Grow widens it to
 * its widest line, never past CellRight, and CentreLine keeps one line vertically centred after
 * every resize.
 */
#include "ui/EditListCtrl.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/gui/StoredText.h"
#include "platform/gui/WindowUtil.h"
#include "ui/CommonListCtrl.h"

namespace {

constexpr int kSideMargin = 2; // formatting rectangle inset, left and right
constexpr int kGrowSlack = 5;  // pixels added to the text width when growing

} // namespace

// Parents the editor to the list's viewport, so StartEdit's rectangle is in viewport coordinates;
// a null list gives neither parent nor owner.
CEditListCtrl::CEditListCtrl(int row, int column, const QString& initialText, CCommonListCtrl* list)
    : CEditListCtrl(row, column, initialText, list, list ? list->viewport() : nullptr)
{
}

CEditListCtrl::CEditListCtrl(int row, int column, const QString& initialText, IEditListOwner* owner,
                             QWidget* parent)
    : QPlainTextEdit(parent)
    , List(owner)
    , Row(row)
    , Column(column)
    , InitialText(initialText)
    , Stored(new CStoredText(this, QStringLiteral("\r\n")))
{
    // The editor stays hidden until StartEdit, and Grow returns while it is hidden.
    hide();
    setObjectName(QStringLiteral("listEditor"));
    if (parent)
        setFont(parent->font());
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // No wrapping and no scroll bars: the editor shows a single line and widens instead of
    // scrolling.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    // With a zero document margin, the viewport margins set by CentreLine alone place the text.
    document()->setDocumentMargin(0);
    // A tab shows as four blanks; the text keeps it while the user leaves
    // its blanks alone.
    Stored->SetTabsShownAs(QString(4, u' '));
    SetWindowText(InitialText);
    // Connected after the initial text is loaded, so loading it does not call Grow.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { Grow(); });
}

CEditListCtrl::~CEditListCtrl() = default;

void CEditListCtrl::SetCell(int row, int column)
{
    Row = row;
    Column = column;
}

QString CEditListCtrl::GetWindowText() const
{
    return Stored->Text();
}

void CEditListCtrl::SetWindowText(const QString& text)
{
    Stored->Load(text);
}

void CEditListCtrl::SetTextLimit(int count)
{
    // The limit is counted through StoredLength of each shown range, so it applies to the stored
    // form of the text rather than to the blanks shown.
    LimitEditText(this, count, [this](int from, int to) { return Stored->StoredLength(from, to); });
}

QMimeData* CEditListCtrl::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    // The plain text is the shown selection, for other programs; AddStoredText adds the stored
    // characters of the same range.
    data->setText(cursor.selection().toPlainText());
    Stored->AddStoredText(data, cursor.selectionStart(), cursor.selectionEnd());
    return data;
}

void CEditListCtrl::insertFromMimeData(const QMimeData* source)
{
    QTextCursor cursor = textCursor();
    // InsertStoredText returns false when the source carries nothing it can use, and the default
    // paste runs instead. The lambda replaces the selection as a single undo step.
    const bool stored = Stored->InsertStoredText(cursor, source, [](QTextCursor& at, const QString& shown) {
        at.beginEditBlock();
        at.removeSelectedText();
        at.insertText(shown);
        at.endEditBlock();
    });
    if (!stored) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // cursor is a copy that the insert moved past the pasted text, so it is set back to place the
    // caret there.
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CEditListCtrl::StartEdit(const QRect& rect, int cellRight)
{
    CellRight = cellRight;
    setGeometry(rect);
    // The margins are set before the editor shows, so its first paint is already centred.
    CentreLine();
    show();
    raise();
    selectAll();
    // Editing is set just before the focus arrives, so an earlier focus loss cannot end an edit
    // that has not begun.
    Editing = true;
    setFocus(Qt::OtherFocusReason);
}

void CEditListCtrl::CancelEdit()
{
    // Editing is cleared before hide, so a focus loss caused by hiding does not call EndEdit.
    Editing = false;
    hide();
}

void CEditListCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Escape commits as Enter does: the focus goes back to the list,
        // which ends the edit.
        if (!List)
            clearFocus();
        else if (event->key() == Qt::Key_Escape)
            List->TakeEditFocus();
        else
            List->EditReturned();
        // Accepted and not passed on, so Enter adds no line break and Escape reaches no parent.
        event->accept();
        return;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CEditListCtrl::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A menu of the editor's own takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason || !Editing)
        return;
    // Cleared before EndEdit, so a focus change that EndEdit causes cannot end the edit a second
    // time.
    Editing = false;
    hide();
    if (List)
        List->EndEdit(this);
}

void CEditListCtrl::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    CentreLine();
}

// One line sits in the middle of the client height, 2 pixels in from the
// sides.
void CEditListCtrl::CentreLine()
{
    const int client = height() - 2 * frameWidth();
    // Example: height 24 and frame 1 give a client of 22; with a font height of 16, top is 3. qMax
    // keeps the margin at 0 when the font is taller than the client.
    const int top = qMax(0, (client - QFontMetrics(font()).height()) / 2);
    setViewportMargins(kSideMargin, top, kSideMargin, 0);
}

void CEditListCtrl::Grow()
{
    if (!isVisible())
        return;
    const QFontMetrics metrics(font());
    int textWidth = 0;
    // Each block is one line, because wrapping is off; the widest one sets the width wanted.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        textWidth = qMax(textWidth, metrics.horizontalAdvance(block.text()));
    // Grow only widens, so deleting text never narrows the editor.
    if (textWidth <= width())
        return;
    // Example: x 100, CellRight 250 and a text 180 wide want min(185, 150) = 150. Once the editor
    // reaches the cell's edge, wanted no longer exceeds width and no resize happens.
    const int wanted = qMin(textWidth + kGrowSlack, CellRight - x());
    if (wanted > width())
        resize(wanted, height());
}
