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

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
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
};

enum class Kind { Memo, Content, Plain };

const char* Name(Kind kind)
{
    return kind == Kind::Memo ? "card memo" : kind == Kind::Content ? "content box" : "plain box";
}

CBox Open(Kind kind, const QString& text, int limit = 300)
{
    CBox open;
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

} // namespace

// A syllable composed (preedit, preedit, commit) and a replacement commit
// in a box with no room: nothing that was there goes, the syllables are
// refused. With room, the syllable is stored once and the replacement
// takes its place.
TEST(TextBoxEdits, ASyllableComposedInAFullBoxTakesNoText)
{
    // Lines "0001 ..." of 20 characters and CR LF.
    const auto lines = [](int size) {
        QString text;
        for (int i = 1; text.size() < size; ++i)
            text += QStringLiteral("%1 line of the box\r\n").arg(i, 4, 10, QLatin1Char('0'));
        return text.left(size);
    };
    const struct {
        const char* name;
        QString text;
        int limit;
        int caret;     // document position
        int replaceAt; // where the replacing commit comes
        QString stored; // empty: the text as loaded
    } rows[] = {
        {"16,384 + 0 characters", lines(CContentEdit::kMaxLength), CContentEdit::kMaxLength, 21 + 3, 21 + 3, {}},
        {"16,384 + 1 characters", lines(CContentEdit::kMaxLength + 1), CContentEdit::kMaxLength, 21 + 3, 21 + 3, {}},
        {"16,384 + 644 characters", lines(CContentEdit::kMaxLength + 644), CContentEdit::kMaxLength, 21 + 3, 21 + 3,
         {}},
        {"49 characters, limit 40", QStringLiteral("first line\r\nsecond line END\r\nthird line END\r\nfour"), 40,
         11 + 10, 11 + 10, {}},
        {"room for the syllables", QStringLiteral("ab\r\ncd"), 40, 3, 4, QStringLiteral("ab\r\n각가가cd")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CBox open = Open(Kind::Content, r.text, r.limit);
        SetCursor(open.box.get(), r.caret, r.caret);
        for (int i = 0; i < 3; ++i)
            Syllable(open.box.get());
        // The first of them turned into another syllable.
        SetCursor(open.box.get(), r.replaceAt, r.replaceAt);
        Commit(open.box.get(), QStringLiteral("각"), -1, 1);
        Preedit(open.box.get(), QStringLiteral("ㄴ"));
        EXPECT_EQ(open.stored(), r.stored.isEmpty() ? r.text : r.stored);
        EXPECT_EQ(AsShown(open.stored()), ShownWithoutPieces(open.box.get()));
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
        if (!r.stored.isEmpty())
            EXPECT_EQ(open.stored(), r.stored);
        watchdog.Step(std::string(r.name) + ", undo");
        UndoAll(open.box.get());
        EXPECT_EQ(open.stored(), r.text);
    }
}

// Random edits of each box kind from fixed seeds.
TEST(TextBoxEdits, RandomEditsKeepTheStoredTextWhatTheBoxShows)
{
    CWatchdog watchdog;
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
            // A place near a piece break or a line's end half the time.
            const auto place = [&] {
                const int length = box->document()->characterCount() - 1;
                if (pick(2) == 0) {
                    const QTextBlock block = box->document()->findBlockByNumber(pick(box->document()->blockCount()));
                    return std::clamp(block.position() + pick(5) - 2, 0, length);
                }
                return pick(length + 1);
            };
            std::string log;
            for (int step = 0; step < kSteps; ++step) {
                const int op = pick(17);
                log += std::to_string(op) + ' ';
                watchdog.Step(std::string(Name(kind)) + ", seed " + std::to_string(seed) + ", ops " + log);
                switch (op) {
                case 0: {
                    const int p = place();
                    SetCursor(box, p, p);
                    break;
                }
                case 1: {
                    const int p = place();
                    SetCursor(box, p, p + pick(2) * (pick(30) - 15) + pick(2) * (pick(5000) - 2500));
                    break;
                }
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
                    Key(box, Qt::Key_Z, Qt::ControlModifier);
                    break;
                case 8:
                    Key(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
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
                    Key(box, Qt::Key_V, Qt::ControlModifier);
                    break;
                case 11:
                    Key(box, Qt::Key_C, Qt::ControlModifier);
                    Key(box, Qt::Key_V, Qt::ControlModifier);
                    break;
                case 12:
                    QGuiApplication::clipboard()->setText(pastes[pick(8)]);
                    Key(box, Qt::Key_V, Qt::ControlModifier);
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
                default:
                    Key(box, pick(2) ? Qt::Key_Up : Qt::Key_Right, pick(2) ? Qt::ShiftModifier : Qt::NoModifier);
                    break;
                }
                ASSERT_EQ(AsShown(open.stored()), ShownWithoutPieces(box)) << "after ops " << log;
            }
            Commit(box, QString());
            watchdog.Step(std::string(Name(kind)) + ", seed " + std::to_string(seed) + ", undo all");
            UndoAll(box);
            EXPECT_EQ(open.stored(), text) << "ops " << log;
        }
    }
}
