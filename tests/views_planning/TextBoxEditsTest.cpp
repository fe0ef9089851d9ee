// Edits in the three kinds of box that store what they show: the card memo
// (a line of 9,000 characters held in pieces), the content box of the
// record dialogs with its limit lowered below its text, and a plain box on
// the stored text. After every edit the stored text is what the box shows
// without its piece breaks, no piece stands empty beside a piece break, and
// undoing every edit gives back the text as loaded, character for
// character. Every key returns (a watchdog ends a run that loops). An input
// method composing in a full box never takes a character that was there.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "dialogs/ContentEdit.h"
#include "platform/gui/StoredText.h"
#include "ui/LongTextEdit.h"

namespace {

// Ends the test program when a step does not return within a minute: a key
// that loops fails the test instead of holding the run for good.
class CWatchdog
{
public:
    CWatchdog()
        : m_thread([this] { Watch(); })
    {
    }
    ~CWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Starts the clock for the step named what.
    void Step(std::string what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_what = std::move(what);
        ++m_step;
        m_wake.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            const long long step = m_step;
            if (!m_wake.wait_for(lock, std::chrono::seconds(60), [&] { return m_done || m_step != step; })) {
                std::fprintf(stderr, "a step did not return within 60 s: %s\n", m_what.c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_what;
    long long m_step = 0;
    bool m_done = false;
    std::thread m_thread;
};

// A box of one kind opened on a text, and its stored text.
struct CBox
{
    std::unique_ptr<QPlainTextEdit> box;
    std::function<QString()> stored;
    QString lineBreak; // the form of a break made in a text without one
};

enum class Kind { Memo, Content, Plain };

const char* Name(Kind kind)
{
    return kind == Kind::Memo ? "card memo" : kind == Kind::Content ? "content box" : "plain box";
}

CBox Open(Kind kind, const QString& text, int limit = 300)
{
    CBox open;
    open.lineBreak = kind == Kind::Memo ? QStringLiteral("\n") : QStringLiteral("\r\n");
    if (kind == Kind::Plain) {
        open.box = std::make_unique<QPlainTextEdit>();
        auto* stored = new CStoredText(open.box.get(), QStringLiteral("\r\n"));
        stored->Load(text);
        open.stored = [stored] { return stored->Text(); };
    } else {
        CLongTextEdit* box = nullptr;
        if (kind == Kind::Memo) {
            box = new CLongTextEdit(nullptr, QStringLiteral("\n"));
        } else {
            auto* content = new CContentEdit;
            content->SetMaxLength(limit);
            box = content;
        }
        open.box.reset(box);
        box->SetText(text);
        open.stored = [box] { return box->Text(); };
    }
    open.box->resize(430, 80);
    open.box->show();
    open.box->setFocus();
    return open;
}

// A stored text as a box shows it, every break one LF.
QString AsShown(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        text.replace(c, u'\n');
    text.replace(QChar(0x00a0), u' ');
    return text;
}

// What the box shows without its piece breaks; fails where a piece stands
// empty beside a piece break (a line the text does not hold).
QString ShownWithoutPieces(QPlainTextEdit* box)
{
    const auto* pieces = qobject_cast<CLongTextEdit*>(box);
    QString shown;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        if (block.previous().isValid()) {
            if (pieces && pieces->IsPieceBreakBefore(block.position()))
                EXPECT_TRUE(block.length() > 1 && block.previous().length() > 1)
                    << "an empty line beside a piece break at " << block.position();
            else
                shown += u'\n';
        }
        shown += block.text();
    }
    return AsShown(shown);
}

void SetCursor(QPlainTextEdit* box, int from, int to)
{
    const int end = box->document()->characterCount() - 1;
    QTextCursor cursor(box->document());
    cursor.setPosition(std::clamp(from, 0, end));
    cursor.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

void Key(QPlainTextEdit* box, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(box, key, modifiers);
}

// Keys typing text (which QTest's keys cannot name).
void Type(QPlainTextEdit* box, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// What an input method sends: a composition, a commit, a commit that
// replaces the characters before the caret.
void Preedit(QWidget* box, const QString& text)
{
    QInputMethodEvent event(text, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(text.size()), 1)});
    QApplication::sendEvent(box, &event);
}

void Commit(QWidget* box, const QString& text, int replaceFrom = 0, int replaceLength = 0)
{
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    QApplication::sendEvent(box, &event);
}

void Syllable(QWidget* box)
{
    Preedit(box, QStringLiteral("ㄱ"));
    Preedit(box, QStringLiteral("가"));
    Commit(box, QStringLiteral("가"));
}

QString Seed()
{
    return QStringLiteral("A\u00a0B\r\nC\rD\u2029E\u2028F");
}

// A line of 9,000 characters, held in pieces of about 2,040.
QString LongLine()
{
    QString line;
    for (int i = 0; line.size() < 9000; ++i)
        line += QStringLiteral("메모%1 ").arg(i);
    return line.left(9000);
}

// The document position where the piece after the nth piece break starts.
int PieceStart(QPlainTextEdit* box, int nth)
{
    const auto* pieces = qobject_cast<CLongTextEdit*>(box);
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
        if (pieces && pieces->IsPieceBreakBefore(block.position()) && --nth == 0)
            return block.position();
    ADD_FAILURE() << "no such piece";
    return 0;
}

void UndoAll(QPlainTextEdit* box)
{
    for (int i = 0; i < 5000 && box->document()->isUndoAvailable(); ++i)
        Key(box, Qt::Key_Z, Qt::ControlModifier);
}

// A plain model of what a box stores: one unit of stored characters for
// each position the box shows (a CR LF is one, a piece break holds none),
// kept in step with the box's document from the changes it reports as the
// box promises: an edit changes only the positions it touched, a break the
// user makes takes the text's own form, a paste of the box's own copy keeps
// its characters, and an undo or a redo gives back the stored characters of
// the text it brings back where the document shows that text, else the
// characters it shows.
class CModel
{
public:
    // defaultBreak: the form of a break the user makes in a text without one.
    CModel(QPlainTextEdit* box, const QString& text, const QString& defaultBreak)
        : m_box(box)
        , m_doc(box->document())
        , m_pieces(qobject_cast<CLongTextEdit*>(box))
    {
        m_break = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
            : text.contains(u'\n')                      ? QStringLiteral("\n")
            : text.contains(u'\r')                      ? QStringLiteral("\r")
                                                        : defaultBreak;
        const std::vector<Unit> stored = UnitsOf(text);
        auto next = stored.begin();
        const QString shown = Shown(0, Length());
        for (int p = 0; p < shown.size(); ++p)
            m_units.push_back(IsSoft(p) || next == stored.end() ? Unit{QString(), kBreak, true} : *next++);
        EXPECT_EQ(next, stored.end()) << "the model does not fit the box as loaded";
        m_loaded = m_units;
        m_state = m_doc->availableUndoSteps();
        m_steps[m_state] = m_units;
        QObject::connect(m_doc, &QTextDocument::undoCommandAdded, &m_context, [this] { m_commandAdded = true; });
        QObject::connect(m_doc, &QTextDocument::contentsChange, &m_context,
                         [this](int position, int removed, int added) { Changed(position, removed, added); });
        QObject::connect(m_doc, &QTextDocument::modificationChanged, &m_context, [this] { Unmodified(); });
    }

    // Before a paste: the box's own copy on the clipboard arrives as its
    // stored characters.
    void Pasting()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        m_pending = m_pieces && data && data->hasFormat(CStoredText::kMimeType);
        if (!m_pending)
            return;
        const QByteArray bytes = data->data(CStoredText::kMimeType);
        m_pasted = UnitsOf(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
        const QTextCursor cursor = m_box->textCursor();
        m_pasteFrom = cursor.selectionStart();
        m_pasteRemoved = cursor.selectionEnd() - cursor.selectionStart();
    }
    void Pasted() { m_pending = false; }

    // The stored text the model holds, and where it does not show as the
    // box does (empty: nowhere).
    QString Stored() const
    {
        QString text;
        for (const Unit& u : m_units)
            text += u.stored;
        return text;
    }
    std::string ShownDiffers() const
    {
        const int p = Differs(m_units);
        return p < 0 ? std::string() : "the box shows otherwise at position " + std::to_string(p);
    }

private:
    static constexpr char16_t kBreak = QChar::ParagraphSeparator;
    struct Unit
    {
        QString stored;
        QChar shown;
        bool soft = false;
    };

    static std::vector<Unit> UnitsOf(const QString& text)
    {
        std::vector<Unit> units;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                units.push_back({QStringLiteral("\r\n"), kBreak});
            else if (c == u'\r' || c == u'\n' || c == kBreak)
                units.push_back({QString(c), kBreak});
            else
                units.push_back({QString(c), c});
            i += units.back().stored.size() - 1;
        }
        return units;
    }
    int Length() const { return m_doc->characterCount() - 1; }
    QString Shown(int from, int to) const
    {
        QTextCursor cursor(m_doc);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }
    bool IsSoft(int p) const { return m_pieces && m_pieces->IsPieceBreakBefore(p + 1); }
    // The first position where units do not show as the box does; -1: none.
    int Differs(const std::vector<Unit>& units) const
    {
        const QString shown = Shown(0, Length());
        for (int p = 0; p < shown.size() && p < int(units.size()); ++p)
            if (shown.at(p) != units[size_t(p)].shown || IsSoft(p) != units[size_t(p)].soft)
                return p;
        return shown.size() == qsizetype(units.size()) ? -1 : int(std::min(shown.size(), qsizetype(units.size())));
    }
    bool ShowsAsBox(const std::vector<Unit>& units) const { return Differs(units) < 0; }

    void Changed(int position, int removed, int)
    {
        const int length = Length();
        const int state = m_doc->availableUndoSteps();
        const bool edit = std::exchange(m_commandAdded, false);
        const bool pending = std::exchange(m_pending, false);
        const int had = int(m_units.size());
        int from = position;
        int oldTo = std::min(position + removed, had);
        int newTo = oldTo + (length - had);
        if (from < 0 || from > oldTo || newTo < from || newTo > length) {
            from = std::clamp(position, 0, std::min(had, length));
            oldTo = had;
            newTo = length;
        }
        const int was = m_state;
        bool fellBack = false;
        if (!edit && state != m_state) {
            // An undo or a redo: the text of that undo step is the one its
            // last change left (a step may have changed nothing).
            auto step = m_steps.upper_bound(state);
            if (step != m_steps.begin() && ShowsAsBox((--step)->second)) {
                m_units = step->second;
                m_state = state;
                return;
            }
            // A history that does not match is dropped; the text is taken
            // as the box shows it, and that change can be taken back.
            m_steps.clear();
            m_steps[was] = m_units;
            fellBack = true;
        }
        // A change of the text drops what was undone; a report of no change
        // (a composition shown and taken back) keeps it.
        const auto forget = [&] { m_steps.erase(m_steps.upper_bound(std::min(state, was)), m_steps.end()); };
        if (edit)
            forget();
        m_state = state;
        if (pending && length - had == qsizetype(m_pasted.size()) - m_pasteRemoved
            && m_pasteFrom + m_pasteRemoved <= had) {
            bool fits = true;
            for (int i = 0; fits && i < int(m_pasted.size()); ++i)
                fits = !IsSoft(m_pasteFrom + i)
                    && Shown(m_pasteFrom + i, m_pasteFrom + i + 1) == QString(m_pasted[size_t(i)].shown);
            if (fits) {
                Replace(m_pasteFrom, m_pasteFrom + m_pasteRemoved, m_pasted);
                m_steps[m_state] = m_units;
                return;
            }
        }
        // Only the positions whose shown character differs are replaced.
        const QString after = Shown(from, newTo);
        const auto same = [&](int i, int j) {
            return m_units[size_t(from + i)].shown == after.at(j) && m_units[size_t(from + i)].soft == IsSoft(from + j);
        };
        int head = 0;
        while (head < oldTo - from && head < after.size() && same(head, head))
            ++head;
        int tail = 0;
        while (tail < oldTo - from - head && tail < after.size() - head
               && same(oldTo - from - 1 - tail, int(after.size()) - 1 - tail))
            ++tail;
        std::vector<Unit> made;
        for (int j = head; j < after.size() - tail; ++j) {
            const QChar c = after.at(j);
            if (c == kBreak && IsSoft(from + j))
                made.push_back({QString(), kBreak, true});
            else if (c == kBreak || c == QChar::LineSeparator)
                made.push_back({m_break, c});
            else
                made.push_back({QString(c), c});
        }
        if (head < oldTo - from || !made.empty()) {
            if (!fellBack)
                forget();
            Replace(from + head, oldTo - tail, made);
        }
        m_steps[m_state] = m_units;
    }

    // Units [from, to) become made; a CR that comes to stand before an LF
    // (which would read back as one break) is made a CR LF on the side of
    // the edit.
    void Replace(int from, int to, const std::vector<Unit>& made)
    {
        m_units.erase(m_units.begin() + from, m_units.begin() + to);
        m_units.insert(m_units.begin() + from, made.begin(), made.end());
        const auto joinAt = [this](int at, bool leftIsNew) {
            int left = at - 1;
            while (left >= 0 && m_units[size_t(left)].stored.isEmpty())
                --left;
            int right = at;
            while (right < int(m_units.size()) && m_units[size_t(right)].stored.isEmpty())
                ++right;
            if (left < 0 || right >= int(m_units.size()) || !m_units[size_t(left)].stored.endsWith(u'\r')
                || !m_units[size_t(right)].stored.startsWith(u'\n'))
                return;
            if (leftIsNew)
                m_units[size_t(left)].stored += u'\n';
            else
                m_units[size_t(right)].stored.prepend(u'\r');
        };
        bool madeStored = false;
        for (const Unit& u : made)
            madeStored = madeStored || !u.stored.isEmpty();
        if (madeStored)
            joinAt(from + int(made.size()), true);
        joinAt(from, false);
    }

    // An undo back to the text as loaded gives back its stored characters.
    void Unmodified()
    {
        if (!m_doc->isModified() && ShowsAsBox(m_loaded))
            m_units = m_loaded;
    }

    QPlainTextEdit* m_box;
    QTextDocument* m_doc;
    const CLongTextEdit* m_pieces;
    QObject m_context;
    QString m_break;
    std::vector<Unit> m_units;
    std::vector<Unit> m_loaded;
    std::map<int, std::vector<Unit>> m_steps; // the units at each undo step
    int m_state = 0;
    bool m_commandAdded = false;
    bool m_pending = false;
    std::vector<Unit> m_pasted;
    int m_pasteFrom = 0;
    int m_pasteRemoved = 0;
};

} // namespace

// A syllable composed (preedit, preedit, commit) and a replacement commit
// in a box with no room: nothing that was there goes, the syllables are
// refused, and a composition the box would not keep is not shown. With
// room, the syllable is stored once and the replacement takes its place.
// A selection in a text loaded longer than the limit can be replaced,
// typed or composed, by as much as it held.
TEST(TextBoxEdits, ASyllableComposedInAFullBoxTakesNoText)
{
    // Lines "0001 ..." of 20 characters and CR LF.
    const auto lines = [](int size) {
        QString text;
        for (int i = 1; text.size() < size; ++i)
            text += QStringLiteral("%1 line of the box\r\n").arg(i, 4, 10, QLatin1Char('0'));
        return text.left(size);
    };
    const QString over = lines(CContentEdit::kMaxLength + 644);
    // "line" of the second line is at document position 26, stored 27;
    // "of" at 31, stored 32.
    const auto replaced = [&over](int at, int length, const QString& with) {
        return over.left(at) + with + over.mid(at + length);
    };
    const struct {
        const char* name;
        QString text;
        int limit;
        int caret;      // document position
        int selected;   // positions selected after it
        QString typed;  // typed in place of the three syllables
        int replaceAt;  // where the replacing commit comes
        QString stored; // empty: the text as loaded
        bool room;      // the box shows a last composition
    } rows[] = {
        {"16,384 + 0 characters", lines(CContentEdit::kMaxLength), CContentEdit::kMaxLength, 21 + 3, 0, {}, 21 + 3,
         {}, false},
        {"16,384 + 1 characters", lines(CContentEdit::kMaxLength + 1), CContentEdit::kMaxLength, 21 + 3, 0, {}, 21 + 3,
         {}, false},
        {"16,384 + 644 characters", over, CContentEdit::kMaxLength, 21 + 3, 0, {}, 21 + 3, {}, false},
        {"49 characters, limit 40", QStringLiteral("first line\r\nsecond line END\r\nthird line END\r\nfour"), 40,
         11 + 10, 0, {}, 11 + 10, {}, false},
        {"room for the syllables", QStringLiteral("ab\r\ncd"), 40, 3, 0, {}, 4, QStringLiteral("ab\r\n각가가cd"), true},
        {"a word over the limit composed over", over, CContentEdit::kMaxLength, 26, 4, {}, 27,
         replaced(27, 4, QStringLiteral("각가가")), true},
        {"a word over the limit typed over", over, CContentEdit::kMaxLength, 26, 4, QStringLiteral("abc"), 27,
         replaced(27, 4, QStringLiteral("각bc")), true},
        {"a shorter word composed over", over, CContentEdit::kMaxLength, 31, 2, {}, 32,
         replaced(32, 2, QStringLiteral("각가")), false},
        {"a shorter word typed over", over, CContentEdit::kMaxLength, 31, 2, QStringLiteral("abc"), 32,
         replaced(32, 2, QStringLiteral("각b")), false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CBox open = Open(Kind::Content, r.text, r.limit);
        QPlainTextEdit* box = open.box.get();
        SetCursor(box, r.caret, r.caret + r.selected);
        if (r.typed.isEmpty()) {
            for (int i = 0; i < 3; ++i)
                Syllable(box);
        } else {
            Type(box, r.typed);
        }
        // The first of them turned into another syllable.
        SetCursor(box, r.replaceAt, r.replaceAt);
        Commit(box, QStringLiteral("각"), -1, 1);
        Preedit(box, QStringLiteral("ㄴ"));
        EXPECT_EQ(open.stored(), r.stored.isEmpty() ? r.text : r.stored);
        EXPECT_EQ(AsShown(open.stored()), ShownWithoutPieces(box));
        EXPECT_EQ(box->textCursor().block().layout()->preeditAreaText(), r.room ? QStringLiteral("ㄴ") : QString());
    }
}

// The edits that went wrong, one row each.
TEST(TextBoxEdits, ScriptedEditsKeepTheStoredTextWhatTheBoxShows)
{
    CWatchdog watchdog;
    const QString line = LongLine();
    const QString memo = QStringLiteral("첫 줄\n") + line + QStringLiteral("\n끝");
    using Script = std::function<void(QPlainTextEdit*)>;
    const auto type = [](const QString& text) {
        return [text](QPlainTextEdit* box) { Type(box, text); };
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](QPlainTextEdit* box) { Key(box, k, m); };
    };
    const auto at = [](std::function<int(QPlainTextEdit*)> from, int length = 0) {
        return [from, length](QPlainTextEdit* box) {
            const int start = from(box);
            SetCursor(box, start, start + length);
        };
    };
    const auto endOfPiece1 = [](QPlainTextEdit* box) { return PieceStart(box, 1) - 1; };
    const auto startOfPiece2 = [](QPlainTextEdit* box) { return PieceStart(box, 1); };
    const auto end = [](QPlainTextEdit* box) { return box->document()->characterCount() - 1; };
    const auto position = [](int p) { return [p](QPlainTextEdit*) { return p; }; };
    // From the start into the second piece, deleted.
    const auto intoPiece2 = [](QPlainTextEdit* box) {
        SetCursor(box, 0, PieceStart(box, 1) + 10);
        Key(box, Qt::Key_Backspace);
    };
    const auto copyPaste = [](QPlainTextEdit* box) {
        Key(box, Qt::Key_X, Qt::ControlModifier);
        Key(box, Qt::Key_V, Qt::ControlModifier);
    };
    const struct {
        const char* name;
        Kind kind;
        QString text;
        std::vector<Script> steps;
        QString stored; // empty: not checked beyond what the box shows
    } rows[] = {
        {"Enter at the end of a piece, then a letter", Kind::Memo, memo,
         {at(endOfPiece1), key(Qt::Key_Return), type(QStringLiteral("Y"))}, {}},
        {"Enter at the start of a piece, then a letter", Kind::Memo, memo,
         {at(startOfPiece2), key(Qt::Key_Return), type(QStringLiteral("Y"))}, {}},
        {"Enter at a piece start, Ctrl+Delete, Backspace", Kind::Memo, memo,
         {at(startOfPiece2), key(Qt::Key_Return), key(Qt::Key_Delete, Qt::ControlModifier), key(Qt::Key_Backspace)},
         {}},
        {"a break pasted at the end of a piece", Kind::Memo, memo,
         {at(endOfPiece1),
          [](QPlainTextEdit* box) {
              QGuiApplication::clipboard()->setText(QStringLiteral("a\r\n"));
              Key(box, Qt::Key_V, Qt::ControlModifier);
          }},
         {}},
        {"a lone CR deleted, then undone", Kind::Plain, Seed(),
         {at(end), type(QStringLiteral("X")), at(position(6)), key(Qt::Key_Backspace),
          key(Qt::Key_Z, Qt::ControlModifier)},
         Seed() + u'X'},
        {"a U+2029 deleted, then undone", Kind::Memo, Seed(),
         {at(end), type(QStringLiteral("X")), at(position(8)), key(Qt::Key_Backspace),
          key(Qt::Key_Z, Qt::ControlModifier)},
         Seed() + u'X'},
        {"the no-break space cut and pasted back", Kind::Memo, Seed(), {at(position(1), 1), copyPaste}, Seed()},
        {"the no-break space cut and pasted back (content box)", Kind::Content, Seed(),
         {at(position(1), 1), copyPaste}, Seed()},
        {"a text moved", Kind::Content, Seed(),
         {at(position(0), 5), key(Qt::Key_X, Qt::ControlModifier), at(end), key(Qt::Key_V, Qt::ControlModifier)},
         QStringLiteral("\rD\u2029E\u2028FA\u00a0B\r\nC")},
        {"from the start into the second piece, then Ctrl+Backspace", Kind::Memo, line,
         {intoPiece2, at(position(3)), key(Qt::Key_Backspace, Qt::ControlModifier)}, {}},
        {"from the start into the second piece, then Ctrl+Delete", Kind::Memo, line,
         {intoPiece2, at(position(3)), key(Qt::Key_Delete, Qt::ControlModifier)}, {}},
        {"the same in the content box, Ctrl+Backspace", Kind::Content, line,
         {intoPiece2, at(position(3)), key(Qt::Key_Backspace, Qt::ControlModifier)}, {}},
        {"the same in the content box, Ctrl+Delete", Kind::Content, line,
         {intoPiece2, at(position(3)), key(Qt::Key_Delete, Qt::ControlModifier)}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.name) + ", " + Name(r.kind));
        CBox open = Open(r.kind, r.text);
        int step = 0;
        for (const Script& s : r.steps) {
            watchdog.Step(std::string(r.name) + ", step " + std::to_string(++step));
            s(open.box.get());
            EXPECT_EQ(AsShown(open.stored()), ShownWithoutPieces(open.box.get())) << "after step " << step;
        }
        if (!r.stored.isEmpty()) {
            EXPECT_EQ(open.stored(), r.stored);
        }
        watchdog.Step(std::string(r.name) + ", undo");
        UndoAll(open.box.get());
        EXPECT_EQ(open.stored(), r.text);
    }
}

// Edits of each box kind checked after every step against the model: the
// edits that once left a history the document's undo steps no longer
// matched, then random edits from fixed seeds, with chains of undo and
// redo among input-method replaces and cancels and Enter over a selection.
TEST(TextBoxEdits, RandomEditsKeepTheStoredTextWhatTheBoxShows)
{
    CWatchdog watchdog;
    // Runs one edit, then compares the box with the model; false once they
    // differ.
    const auto step = [&watchdog](CBox& open, CModel& model, const std::string& what, const std::function<void()>& edit) {
        watchdog.Step(what);
        edit();
        EXPECT_EQ(model.ShownDiffers(), "") << "after " << what;
        EXPECT_EQ(open.stored(), model.Stored()) << "after " << what;
        EXPECT_EQ(AsShown(open.stored()), ShownWithoutPieces(open.box.get())) << "after " << what;
        return !::testing::Test::HasFailure();
    };
    const auto paste = [](QPlainTextEdit* box, CModel& model) {
        model.Pasting();
        Key(box, Qt::Key_V, Qt::ControlModifier);
        model.Pasted();
    };
    const auto undo = [](QPlainTextEdit* box) { Key(box, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [](QPlainTextEdit* box) { Key(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };

    for (const Kind kind : {Kind::Plain, Kind::Memo, Kind::Content}) {
        SCOPED_TRACE(std::string(Name(kind)) + ", Enter over a selection undone after a replacing commit");
        const QString text = QStringLiteral("a\r\n");
        CBox open = Open(kind, text);
        QPlainTextEdit* box = open.box.get();
        CModel model(box, text, open.lineBreak);
        const std::vector<std::pair<const char*, std::function<void()>>> script = {
            {"paste U+2028", [&] { QGuiApplication::clipboard()->setText(QStringLiteral("\u2028")); paste(box, model); }},
            {"paste a and a tab", [&] { QGuiApplication::clipboard()->setText(QStringLiteral("a\t")); paste(box, model); }},
            {"Enter over 4 to 1", [&] { SetCursor(box, 4, 1); Key(box, Qt::Key_Return); }},
            {"commit replacing one", [&] { Commit(box, QStringLiteral("가"), -1, 1); }},
            {"undo", [&] { undo(box); }},
            {"preedit and cancel", [&] { Preedit(box, QStringLiteral("ㄱ")); Preedit(box, QStringLiteral("가")); Preedit(box, QString()); }},
            {"redo", [&] { redo(box); }},
            {"undo 1", [&] { undo(box); }},
            {"undo 2", [&] { undo(box); }},
            {"undo 3", [&] { undo(box); }},
        };
        for (const auto& [what, edit] : script)
            if (!step(open, model, what, edit))
                return;
    }

    const QString text = Seed() + QStringLiteral("\r\n") + LongLine() + QStringLiteral("\r\n끝\r마지막");
    const QString pastes[] = {QStringLiteral("p\r\nq"), QStringLiteral("p\rq"), QStringLiteral("p\nq"),
                              QStringLiteral("p\u2028q"), QStringLiteral("p\u2029q"), QStringLiteral("\r\n"),
                              QStringLiteral("\n"), QStringLiteral("z\u00a0")};
    constexpr int kSteps = 80;
    for (const Kind kind : {Kind::Memo, Kind::Content, Kind::Plain}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(Name(kind)) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
            CBox open = Open(kind, text);
            QPlainTextEdit* box = open.box.get();
            CModel model(box, text, open.lineBreak);
            // A place near a piece break or a line's end half the time.
            const auto place = [&] {
                const int length = box->document()->characterCount() - 1;
                if (pick(2) == 0) {
                    const QTextBlock block = box->document()->findBlockByNumber(pick(box->document()->blockCount()));
                    return std::clamp(block.position() + pick(5) - 2, 0, length);
                }
                return pick(length + 1);
            };
            const auto select = [&] {
                const int p = place();
                SetCursor(box, p, p + pick(2) * (pick(30) - 15) + pick(2) * (pick(5000) - 2500));
            };
            std::string log;
            for (int i = 0; i < kSteps; ++i) {
                const int op = pick(20);
                log += std::to_string(op) + ' ';
                const bool same = step(open, model, std::string(Name(kind)) + ", seed " + std::to_string(seed) + ", ops " + log, [&] {
                    switch (op) {
                    case 0: {
                        const int p = place();
                        SetCursor(box, p, p);
                        break;
                    }
                    case 1:
                        select();
                        break;
                    case 2:
                        Type(box, QStringLiteral("가a \u00a0").mid(pick(4), 1));
                        break;
                    case 3:
                        Key(box, Qt::Key_Return, pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
                        break;
                    case 4:
                        Key(box, Qt::Key_Backspace, pick(2) ? Qt::ControlModifier : Qt::NoModifier);
                        break;
                    case 5:
                        Key(box, Qt::Key_Delete, pick(2) ? Qt::ControlModifier : Qt::NoModifier);
                        break;
                    case 6:
                    case 7:
                        undo(box);
                        break;
                    case 8:
                        redo(box);
                        break;
                    case 9:
                        Key(box, Qt::Key_X, Qt::ControlModifier);
                        break;
                    case 10: // a move: cut, then paste elsewhere
                        Key(box, Qt::Key_X, Qt::ControlModifier);
                        {
                            const int p = place();
                            SetCursor(box, p, p);
                        }
                        paste(box, model);
                        break;
                    case 11:
                        Key(box, Qt::Key_C, Qt::ControlModifier);
                        paste(box, model);
                        break;
                    case 12:
                        QGuiApplication::clipboard()->setText(pastes[pick(8)]);
                        paste(box, model);
                        break;
                    case 13:
                        Syllable(box);
                        break;
                    case 14:
                        Preedit(box, QStringLiteral("ㄴ"));
                        break;
                    case 15:
                        Commit(box, QStringLiteral("각"), -1, 1);
                        break;
                    case 16:
                        select();
                        Key(box, Qt::Key_Return);
                        break;
                    case 17:
                        Preedit(box, QStringLiteral("ㄱ"));
                        Preedit(box, QStringLiteral("가"));
                        Preedit(box, QString());
                        break;
                    case 18: // a chain of undo and redo
                        for (int k = 1 + pick(5); k > 0; --k)
                            pick(3) ? undo(box) : redo(box);
                        break;
                    default:
                        Key(box, pick(2) ? Qt::Key_Up : Qt::Key_Right, pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
                        break;
                    }
                });
                if (!same)
                    return;
            }
            Commit(box, QString());
            watchdog.Step(std::string(Name(kind)) + ", seed " + std::to_string(seed) + ", undo all");
            UndoAll(box);
            EXPECT_EQ(open.stored(), text) << "ops " << log;
        }
    }
}
