#include "ui/LongTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include "platform/gui/StoredText.h"
#include "platform/gui/WindowUtil.h"

namespace {

// A line longer than this is held in pieces of about kPiece.
constexpr int kLongLine = 8192;
constexpr int kPiece = 2048;
// The block format property of a piece that continues the line before it.
// A block format, unlike a block's user state, is kept by the undo stack: a
// break deleted and brought back by an undo stays a piece break.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The document's first paragraph continues nothing, whatever its format
// says (a deletion from the start into a later piece leaves that piece's
// format on it).
bool ContinuesLine(const QTextBlock& block)
{
    return block.isValid() && block.previous().isValid() && block.blockFormat().boolProperty(kContinuesLine);
}

QTextBlockFormat UnmarkedFormat(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    format.clearProperty(kContinuesLine);
    return format;
}

void InsertLines(QTextCursor& cursor, const QString& text)
{
    cursor.removeSelectedText();
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLineBreak(text.at(i)))
            continue;
        cursor.insertText(text.mid(from, i - from));
        if (i < text.size()) {
            if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            cursor.insertBlock(UnmarkedFormat(cursor.block()));
        }
        from = i + 1;
    }
}

} // namespace

CLongTextEdit::CLongTextEdit(QWidget* parent, const QString& defaultBreak)
    : QPlainTextEdit(parent)
    , m_stored(new CStoredText(this, defaultBreak))
{
    // The breaks before marked paragraphs are the box's own.
    m_stored->SetSoftBreakTest([this](int at) { return ContinuesLine(document()->findBlock(at + 1)); });
    connect(document(), &QTextDocument::contentsChange, this, &CLongTextEdit::NoteChange);
    m_settle = connect(document(), &QTextDocument::contentsChanged, this, &CLongTextEdit::Settle);
}

void CLongTextEdit::SetMaxLength(int length)
{
    LimitEditText(this, length, [this](int from, int to) { return m_stored->StoredLength(from, to); });
    // The limit first keeps out what does not fit; the pieces settle after.
    disconnect(m_settle);
    m_settle = connect(document(), &QTextDocument::contentsChanged, this, &CLongTextEdit::Settle);
}

void CLongTextEdit::NoteChange(int position, int, int added)
{
    if (m_settling)
        return;
    if (m_changedFrom < 0) {
        m_changedFrom = position;
        m_changedTo = position + added;
    } else {
        m_changedFrom = std::min(m_changedFrom, position);
        m_changedTo = std::max(m_changedTo, position + added);
    }
}

// After an edit of a text in pieces: each paragraph the edit touched is
// marked as the stored text has the break before it (a deletion that joins
// paragraphs may leave the format of another on it), and a piece break
// beside an empty paragraph goes (an Enter or a pasted break at a piece
// break thus takes its place). Part of the edit for its undo. An undo or a
// redo brings back a text settled already.
void CLongTextEdit::Settle()
{
    const int from = std::exchange(m_changedFrom, -1);
    const int to = m_changedTo;
    QTextDocument* doc = document();
    if (!m_pieces || m_settling || from < 0 || m_stored->Loading() || !doc->isUndoRedoEnabled()
        || doc->isRedoAvailable())
        return;
    m_settling = true;
    QTextBlock block = doc->findBlock(from);
    if (block.previous().isValid())
        block = block.previous();
    const QTextBlock end = doc->findBlock(std::min(to, doc->characterCount() - 1)).next();
    const int endPosition = end.isValid() ? end.position() : doc->characterCount();
    // Blocks after the last one looked at move with each change: look
    // them up by their distance from the document's end.
    const int fromEnd = doc->characterCount() - endPosition;
    while (block.isValid() && block.position() <= doc->characterCount() - fromEnd)
        block = SettleBlock(block).next();
    m_settling = false;
}

// Returns the block that holds block's text after.
QTextBlock CLongTextEdit::SettleBlock(QTextBlock block)
{
    QTextDocument* doc = document();
    for (;;) {
        const bool marked = block.blockFormat().boolProperty(kContinuesLine);
        const bool soft = block.previous().isValid() && m_stored->IsBoxBreak(block.position() - 1);
        QTextCursor cursor(doc);
        if (marked != soft) {
            QTextBlockFormat format = UnmarkedFormat(block);
            if (soft)
                format.setProperty(kContinuesLine, true);
            cursor.setPosition(block.position());
            cursor.joinPreviousEditBlock();
            cursor.setBlockFormat(format);
            cursor.endEditBlock();
        }
        if (!soft || (block.length() > 1 && block.previous().length() > 1))
            return block;
        // Joined to the paragraph before, the block takes its format.
        const int at = block.position() - 1;
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.joinPreviousEditBlock();
        cursor.removeSelectedText();
        cursor.endEditBlock();
        block = doc->findBlock(at);
    }
}

void CLongTextEdit::SetText(const QString& text)
{
    m_stored->Load(text, [this, &text] { return Show(m_stored->ShownText(text)); });
}

QString CLongTextEdit::Text() const
{
    return m_stored->Text();
}

// Other programs read the plain text, the planner's boxes the stored one.
QMimeData* CLongTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(Joined(cursor.selection().toPlainText(), cursor.selectionStart()));
    m_stored->AddStoredText(data, cursor.selectionStart(), cursor.selectionEnd());
    return data;
}

// Pasted and dropped lines start unmarked paragraphs: inserted text
// takes the format of the paragraph it goes into.
void CLongTextEdit::insertFromMimeData(const QMimeData* source)
{
    QTextCursor cursor = textCursor();
    const auto insert = [this](QTextCursor& at, const QString& text) {
        at.beginEditBlock();
        if (m_pieces) {
            InsertLines(at, text);
        } else {
            at.removeSelectedText();
            at.insertText(text);
        }
        at.endEditBlock();
    };
    if (!m_stored->InsertStoredText(cursor, source, insert)) {
        if (!m_pieces || !source || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        insert(cursor, source->text());
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CLongTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_pieces && !isReadOnly() && (StepsOverAPieceBreak(event) || DeletesAWordOverPieces(event)))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

// Shows text, a line longer than kLongLine in pieces; returns the
// document positions of the breaks put in between them.
std::vector<int> CLongTextEdit::Show(const QString& text)
{
    // Where a break goes in, in the text and in the document (which
    // takes CR LF as one break).
    std::vector<qsizetype> cuts;
    std::vector<int> places;
    qsizetype lineStart = 0;
    qsizetype joinedPairs = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLineBreak(text.at(i)))
            continue;
        for (qsizetype start = lineStart; i - start > kLongLine;) {
            qsizetype cut = start + kPiece;
            for (qsizetype k = cut; k > start + kPiece * 3 / 4; --k) {
                if (text.at(k - 1) == u' ') {
                    cut = k;
                    break;
                }
            }
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            places.push_back(int(cut + qsizetype(cuts.size()) - joinedPairs));
            cuts.push_back(cut);
            start = cut;
        }
        if (i + 1 < text.size() && text.at(i) == u'\r' && text.at(i + 1) == u'\n') {
            ++joinedPairs;
            ++i;
        }
        lineStart = i + 1;
    }
    m_pieces = !cuts.empty();
    if (!m_pieces) {
        setPlainText(text);
        return places;
    }
    QString pieces;
    pieces.reserve(text.size() + qsizetype(cuts.size()));
    qsizetype copied = 0;
    for (const qsizetype cut : cuts) {
        pieces.append(QStringView(text).mid(copied, cut - copied));
        pieces.append(u'\n');
        copied = cut;
    }
    pieces.append(QStringView(text).mid(copied));
    setPlainText(pieces);
    // The paragraph after each break put in continues its line. The
    // marks are part of the text as opened, not an edit to undo.
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false);
    QTextBlockFormat continues;
    continues.setProperty(kContinuesLine, true);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (const int place : places) {
        cursor.setPosition(place + 1);
        cursor.mergeBlockFormat(continues);
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    return places;
}

// Enter, and Backspace or Delete at a piece break; false for every
// other key, left to the text edit.
bool CLongTextEdit::StepsOverAPieceBreak(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            return false;
        cursor.beginEditBlock();
        InsertLines(cursor, QStringLiteral("\n"));
        cursor.endEditBlock();
        break;
    case Qt::Key_Backspace: {
        if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
            return false;
        // Back over the piece breaks (and empty pieces) before the cursor.
        int at = cursor.position();
        if (!IsPieceBreakBefore(at))
            return false;
        while (at > 0 && IsPieceBreakBefore(at))
            --at;
        if (at == 0)
            return true;
        cursor.setPosition(at);
        cursor.deletePreviousChar();
        break;
    }
    case Qt::Key_Delete: {
        if (modifiers != Qt::NoModifier)
            return false;
        int at = cursor.position();
        if (!IsPieceBreakAfter(at))
            return false;
        while (IsPieceBreakAfter(at))
            ++at;
        cursor.setPosition(at);
        if (!cursor.atEnd())
            cursor.deleteChar();
        break;
    }
    default:
        return false;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return true;
}

// Ctrl+Backspace and Ctrl+Delete in a line held in pieces delete to the
// word boundary of the unbroken line: the boundary is looked for in the
// pieces around the cursor joined, more of them while it falls on the
// edge of those joined.
bool CLongTextEdit::DeletesAWordOverPieces(QKeyEvent* event)
{
    const bool back = event->matches(QKeySequence::DeleteStartOfWord);
    if (!back && !event->matches(QKeySequence::DeleteEndOfWord))
        return false;
    QTextCursor cursor = textCursor();
    const int at = cursor.position();
    const QTextBlock here = document()->findBlock(at);
    if (cursor.hasSelection() || (!ContinuesLine(here) && !ContinuesLine(here.next())))
        return false;
    for (int spread = 2;; spread *= 2) {
        QTextBlock first = here;
        for (int i = 0; i < spread && ContinuesLine(first); ++i)
            first = first.previous();
        QTextBlock last = here;
        for (int i = 0; i < spread && ContinuesLine(last.next()); ++i)
            last = last.next();
        QString joined;
        int offset = 0;
        for (QTextBlock block = first;; block = block.next()) {
            if (block == here)
                offset = int(joined.size()) + at - block.position();
            joined += block.text();
            if (block == last)
                break;
        }
        // At the line's own start or end the key takes the break before
        // or after it, as in any line.
        if ((back && offset == 0 && !ContinuesLine(first)) || (!back && offset == joined.size() && !ContinuesLine(last.next())))
            return false;
        QTextLayout layout(joined);
        const int target = back ? layout.previousCursorPosition(offset, QTextLayout::SkipWords)
                                : layout.nextCursorPosition(offset, QTextLayout::SkipWords);
        if ((back && target == 0 && ContinuesLine(first)) || (!back && target == joined.size() && ContinuesLine(last.next())))
            continue;
        // The boundary in the document; one on a piece break is taken
        // on the near side, so the break stays.
        int position = first.position();
        int before = 0;
        for (QTextBlock block = first;; block = block.next()) {
            const int length = block.length() - 1;
            if (target < before + length || (target == before + length && (!back || block == last))) {
                position = block.position() + target - before;
                break;
            }
            before += length;
        }
        cursor.beginEditBlock();
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return true;
    }
}

// True when the break just before document position at is a piece break.
bool CLongTextEdit::IsPieceBreakBefore(int at) const
{
    const QTextBlock block = document()->findBlock(at);
    return at > 0 && block.position() == at && ContinuesLine(block);
}

// True when the break just after document position at is a piece break.
bool CLongTextEdit::IsPieceBreakAfter(int at) const
{
    const QTextBlock block = document()->findBlock(at);
    return block.position() + block.length() - 1 == at && ContinuesLine(block.next());
}

// plain, the text from document position from on, without the breaks
// before marked paragraphs.
QString CLongTextEdit::Joined(const QString& plain, int from) const
{
    if (!HasPieces(from, from + int(plain.size())))
        return plain;
    QString out;
    out.reserve(plain.size());
    qsizetype copied = 0;
    for (QTextBlock block = document()->findBlock(from).next();
         block.isValid() && block.position() - 1 - from < plain.size(); block = block.next()) {
        if (!ContinuesLine(block))
            continue;
        const qsizetype at = block.position() - 1 - from; // the break before it
        out.append(QStringView(plain).mid(copied, at - copied));
        copied = at + 1;
    }
    out.append(QStringView(plain).mid(copied));
    return out;
}

bool CLongTextEdit::HasPieces(int from, int to) const
{
    if (!m_pieces)
        return false;
    for (QTextBlock block = document()->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next())
        if (ContinuesLine(block))
            return true;
    return false;
}
