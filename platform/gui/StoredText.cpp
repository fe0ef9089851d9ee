#include "platform/gui/StoredText.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kBreakShown = QChar::ParagraphSeparator;

// The characters a document takes as the end of a paragraph (a CR LF pair
// is one); it shows each as U+2029.
bool IsStoredBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0
        || c.unicode() == 0xFDD1;
}

// The form the text's own breaks take: CR LF where it has one, else LF,
// else CR.
QString BreakOf(const QString& text, const QString& fallback)
{
    if (text.contains(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    if (text.contains(u'\n'))
        return QStringLiteral("\n");
    if (text.contains(u'\r'))
        return QStringLiteral("\r");
    return fallback;
}

} // namespace

CGapText& CGapText::operator=(const QString& text)
{
    m_buffer = text;
    m_gapAt = text.size();
    m_gap = 0;
    m_joined = text;
    m_joinedValid = true;
    return *this;
}

QString CGapText::mid(qsizetype from, qsizetype count) const
{
    if (from + count <= m_gapAt)
        return m_buffer.mid(from, count);
    if (from >= m_gapAt)
        return m_buffer.mid(from + m_gap, count);
    return m_buffer.mid(from, m_gapAt - from) + m_buffer.mid(m_gapAt + m_gap, from + count - m_gapAt);
}

void CGapText::MoveGap(qsizetype to)
{
    QChar* data = m_buffer.data();
    if (to < m_gapAt)
        std::memmove(data + to + m_gap, data + to, size_t(m_gapAt - to) * sizeof(QChar));
    else if (to > m_gapAt)
        std::memmove(data + m_gapAt, data + m_gapAt + m_gap, size_t(to - m_gapAt) * sizeof(QChar));
    m_gapAt = to;
}

void CGapText::replace(qsizetype from, qsizetype count, const QString& with)
{
    m_joinedValid = false;
    if (!m_buffer.isDetached() || with.size() > m_gap + count) {
        // One copy into a new buffer, its gap at from with room for this
        // edit and the ones that follow.
        const qsizetype gap = with.size() + std::max<qsizetype>(4096, size() / 8);
        const qsizetype after = size() - from - count;
        QString buffer(size() - count + gap, Qt::Uninitialized);
        CopyOut(buffer.data(), 0, from);
        CopyOut(buffer.data() + from + gap, from + count, after);
        m_buffer = std::move(buffer);
        m_gapAt = from;
        m_gap = gap;
    } else {
        MoveGap(from);
        m_gap += count;
    }
    std::copy(with.begin(), with.end(), m_buffer.data() + m_gapAt);
    m_gapAt += with.size();
    m_gap -= with.size();
}

// Copies count characters of the text from from on to to.
void CGapText::CopyOut(QChar* to, qsizetype from, qsizetype count) const
{
    const qsizetype before = std::clamp<qsizetype>(m_gapAt - from, 0, count);
    std::copy_n(m_buffer.constData() + from, before, to);
    std::copy_n(m_buffer.constData() + from + before + m_gap, count - before, to + before);
}

const QString& CGapText::Joined() const
{
    if (!m_joinedValid) {
        m_joined.clear();
        m_joined.reserve(size());
        m_joined.append(QStringView(m_buffer).left(m_gapAt));
        m_joined.append(QStringView(m_buffer).mid(m_gapAt + m_gap));
        m_joinedValid = true;
    }
    return m_joined;
}

const QString CStoredText::kMimeType = QStringLiteral("application/x-trellane-stored-text");

CStoredText::CStoredText(QPlainTextEdit* box, QString defaultBreak)
    : QObject(box)
    , m_box(box)
    , m_doc(box->document())
    , m_defaultBreak(std::move(defaultBreak))
    , m_break(m_defaultBreak)
{
    connect(m_doc, &QTextDocument::contentsChange, this, &CStoredText::DocumentChanged);
    // Told before the change itself: an edit, not an undo or a redo.
    connect(m_doc, &QTextDocument::undoCommandAdded, this, [this] { m_commandAdded = true; });
    // An undo back to the text as loaded brings back its stored form too
    // (the document tells this after the change itself).
    connect(m_doc, &QTextDocument::modificationChanged, this, [this] { RestoreWhenUnmodified(); });
}

QString CStoredText::ShownText(const QString& stored) const
{
    if (m_tabShown.isEmpty() || !stored.contains(u'\t'))
        return stored;
    return QString(stored).replace(u'\t', m_tabShown);
}

void CStoredText::Load(const QString& stored)
{
    Load(stored, [this, &stored] {
        m_box->setPlainText(ShownText(stored));
        return std::vector<int>();
    });
}

void CStoredText::Load(const QString& stored, const std::function<std::vector<int>()>& show)
{
    m_loading = true;
    const std::vector<int> softBreaks = show();
    m_loading = false;
    m_text = stored;
    m_break = BreakOf(stored, m_defaultBreak);
    m_spans.clear();
    auto soft = softBreaks.begin();
    int position = 0;
    for (qsizetype i = 0; i <= stored.size(); ++position) {
        if (soft != softBreaks.end() && *soft == position) {
            m_spans.push_back({position, 0, kBreakShown, true});
            ++soft;
            continue;
        }
        if (i == stored.size())
            break;
        if (stored.at(i) == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
            m_spans.push_back({position, 2, kBreakShown, false});
            i += 2;
        } else if (stored.at(i) == u'\t' && !m_tabShown.isEmpty()) {
            // The tab's first blank holds it; a break of the box's own may
            // come between its blanks.
            m_spans.push_back({position, 1, m_tabShown.at(0).unicode(), false});
            for (qsizetype k = 1; k < m_tabShown.size(); ++k) {
                ++position;
                if (soft != softBreaks.end() && *soft == position) {
                    m_spans.push_back({position, 0, kBreakShown, true});
                    ++soft;
                    ++position;
                }
                m_spans.push_back({position, 0, m_tabShown.at(k).unicode(), false});
            }
            ++i;
        } else {
            ++i;
        }
    }
    m_length = m_doc->characterCount() - 1;
    m_loaded = stored;
    m_loadedSpans = m_spans;
    m_history.clear();
    m_state = m_doc->availableUndoSteps();
    m_commandAdded = false;
}

QString CStoredText::StoredOf(int from, int to) const
{
    const int start = StoredAt(from);
    return m_text.mid(start, StoredAt(to) - start);
}

bool CStoredText::IsBoxBreak(int position) const
{
    const auto span = std::lower_bound(m_spans.begin(), m_spans.end(), position,
                                       [](const Span& s, int at) { return s.at < at; });
    return span != m_spans.end() && span->at == position && span->soft;
}

void CStoredText::AddStoredText(QMimeData* data, int from, int to) const
{
    // Part of a tab shown as blanks is copied as the blanks selected: a
    // tab's first blank holds the whole tab, its others nothing.
    QString head;
    QString tail;
    std::vector<Span> breaks;
    int runFrom = 0;
    int runTo = 0;
    if (TabRunAround(from, runFrom, runTo)) {
        BlanksOf(from, std::min(runTo, to), head, breaks);
        from = std::min(runTo, to);
    }
    if (from < to && TabRunAround(to, runFrom, runTo) && runFrom >= from) {
        BlanksOf(runFrom, to, tail, breaks);
        to = runFrom;
    }
    const QString stored = head + StoredOf(from, to) + tail;
    data->setData(kMimeType, QByteArray(reinterpret_cast<const char*>(stored.utf16()), stored.size() * 2));
}

bool CStoredText::InsertStoredText(QTextCursor& cursor, const QMimeData* data, const Inserter& insert)
{
    if (!data || !data->hasFormat(kMimeType))
        return false;
    const QByteArray bytes = data->data(kMimeType);
    QString stored(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    // A box that shows tabs as blanks takes a pasted tab as the blanks it
    // shows: the user put it there.
    if (!m_tabShown.isEmpty())
        stored.replace(u'\t', m_tabShown);
    m_pending = {true, cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), ShownOf(stored),
                 stored};
    insert(cursor, m_pending.shown);
    m_pending.active = false;
    return true;
}

// What the document shows for a stored text.
QString CStoredText::ShownOf(const QString& stored)
{
    QString shown;
    shown.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n')
            ++i;
        shown += IsStoredBreak(c) ? QChar(kBreakShown) : c;
    }
    return shown;
}

// The spans of a stored text shown from document position 0: its CR LF
// pairs.
std::vector<CStoredText::Span> CStoredText::SpansOf(const QString& stored)
{
    std::vector<Span> spans;
    int position = 0;
    for (qsizetype i = 0; i < stored.size(); ++i, ++position) {
        if (stored.at(i) == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n') {
            spans.push_back({position, 2, kBreakShown, false});
            ++i;
        }
    }
    return spans;
}

// The spans of the document positions [from, to), counted from from.
std::vector<CStoredText::Span> CStoredText::SpansIn(int from, int to) const
{
    std::vector<Span> spans;
    for (auto it = std::lower_bound(m_spans.begin(), m_spans.end(), from,
                                    [](const Span& s, int at) { return s.at < at; });
         it != m_spans.end() && it->at < to; ++it) {
        spans.push_back(*it);
        spans.back().at -= from;
    }
    return spans;
}

int CStoredText::StoredAt(int position) const
{
    int at = position;
    for (const Span& span : m_spans) {
        if (span.at >= position)
            break;
        at += span.length - 1;
    }
    return at;
}

int CStoredText::PositionOf(int storedAt) const
{
    int offset = 0;
    for (const Span& span : m_spans) {
        const int start = span.at + offset;
        if (storedAt < start)
            break;
        if (storedAt < start + span.length)
            return span.at;
        offset += span.length - 1;
    }
    return storedAt - offset;
}

std::vector<CStoredText::Span>::iterator CStoredText::SpanAt(int position)
{
    return std::lower_bound(m_spans.begin(), m_spans.end(), position,
                            [](const Span& span, int at) { return span.at < at; });
}

// What the document shows for [from, to) of a stored text with its spans,
// and which of those breaks are the box's own.
template <typename Chars>
void CStoredText::Shown(const Chars& text, const std::vector<Span>& spans, int from, int to, QString& shown,
                        std::vector<bool>& soft)
{
    shown.clear();
    soft.assign(size_t(to - from), false);
    int stored = from;
    auto span = spans.begin();
    for (; span != spans.end() && span->at < from; ++span)
        stored += span->length - 1;
    for (int position = from; position < to; ++position) {
        if (span != spans.end() && span->at == position) {
            shown += QChar(span->shown);
            soft[size_t(position - from)] = span->soft;
            stored += span->length;
            ++span;
            continue;
        }
        const QChar c = stored < text.size() ? text.at(stored) : QChar(kBreakShown);
        shown += IsStoredBreak(c) ? QChar(kBreakShown) : c;
        ++stored;
    }
}

void CStoredText::DocumentChanged(int position, int removed, int added)
{
    if (m_loading)
        return;
    const int length = m_doc->characterCount() - 1;
    const int state = m_doc->availableUndoSteps();
    const bool edit = std::exchange(m_commandAdded, false);
    const bool undoable = m_doc->isUndoRedoEnabled();
    // The document may count its closing break in a change; a report that
    // does not fit is taken as a change of everything from its position on.
    int from = position;
    int oldTo = std::min(position + removed, m_length);
    int newTo = oldTo + (length - m_length);
    if (from < 0 || from > oldTo || newTo < from || newTo > length || added < 0) {
        from = std::clamp(position, 0, std::min(m_length, length));
        oldTo = m_length;
        newTo = length;
    }
    // An undo or a redo brings back the stored characters it took or made,
    // as they were (a lone CR stays a CR).
    const bool replay = undoable && !edit && state != m_state;
    const int was = m_state;
    if (replay && Replay(state, state > m_state, from, oldTo, length))
        return;
    // A change of the text: what was undone cannot come back. A report
    // that changes nothing (a composition shown and taken back) leaves it.
    const auto forget = [&] {
        if (!undoable) {
            m_history.clear();
            return;
        }
        const int kept = std::min(state, was);
        while (!m_history.empty() && m_history.back().state > kept)
            m_history.pop_back();
    };
    if (edit || !undoable)
        forget();
    m_state = state;
    if (TakePending(length)) {
        m_length = length;
        return;
    }
    QString before;
    std::vector<bool> softBefore;
    Shown(m_text, m_spans, from, oldTo, before, softBefore);
    QString after;
    if (newTo > from) {
        QTextCursor cursor(m_doc);
        cursor.setPosition(from);
        cursor.setPosition(newTo, QTextCursor::KeepAnchor);
        after = cursor.selectedText();
    }
    std::vector<bool> softAfter(size_t(after.size()), false);
    if (m_softTest)
        for (qsizetype i = 0; i < after.size(); ++i)
            softAfter[size_t(i)] = after.at(i) == QChar(kBreakShown) && m_softTest(from + int(i));
    // Only what differs is replaced: a report may cover more than the edit
    // (a format change reports its whole paragraph).
    const auto same = [&](qsizetype i, qsizetype j) {
        return before.at(i) == after.at(j) && softBefore[size_t(i)] == softAfter[size_t(j)];
    };
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && same(head, head))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && same(before.size() - 1 - tail, after.size() - 1 - tail))
        ++tail;
    if (head < before.size() || head < after.size()) {
        forget();
        const std::vector<bool> softNew(softAfter.begin() + head, softAfter.end() - tail);
        Replace(from + int(head), oldTo - int(tail), after.mid(head, after.size() - head - tail), softNew);
        // An undo whose history no longer matched took the text as shown:
        // that change is the way back from the step it undid, which a redo
        // makes again.
        if (replay && state < was && !m_history.empty() && m_history.back().state == state) {
            Step& step = m_history.back();
            step.state = was;
            std::reverse(step.deltas.begin(), step.deltas.end());
            for (Delta& d : step.deltas) {
                std::swap(d.oldLength, d.newLength);
                std::swap(d.oldStored, d.newStored);
                std::swap(d.oldSpans, d.newSpans);
            }
        }
    }
    m_length = length;
}

// A paste of stored characters that arrived as sent: stored as they are.
bool CStoredText::TakePending(int length)
{
    if (!m_pending.active)
        return false;
    m_pending.active = false;
    const Pending& p = m_pending;
    if (length - m_length != p.shown.size() - p.removed || p.from + p.removed > m_length)
        return false;
    QTextCursor cursor(m_doc);
    cursor.setPosition(p.from);
    cursor.setPosition(p.from + int(p.shown.size()), QTextCursor::KeepAnchor);
    if (cursor.selectedText() != p.shown)
        return false;
    if (m_softTest)
        for (qsizetype i = 0; i < p.shown.size(); ++i)
            if (p.shown.at(i) == QChar(kBreakShown) && m_softTest(p.from + int(i)))
                return false;
    Commit(p.from, p.from + p.removed, int(p.shown.size()), p.stored, SpansOf(p.stored));
    return true;
}

// Takes the document from the undo steps of m_state to those of state by
// the changes recorded for the steps in between; false, and nothing
// changed, where they do not give what the document shows. Every position
// a recorded change or the document's report reaches is compared, so a
// history that no longer matches the document's undo steps (the document
// may undo one edit in two steps) is never applied where it is not seen.
bool CStoredText::Replay(int state, bool redo, int from, int oldTo, int length)
{
    const CGapText text = m_text;
    const std::vector<Span> spans = m_spans;
    int grown = 0;
    // The document positions the changes reached, [low, high) as they
    // stand after the changes applied so far.
    int low = from;
    int high = from;
    const auto apply = [&](const Delta& d) {
        Apply(d, redo);
        const int removed = redo ? d.oldLength : d.newLength;
        const int added = redo ? d.newLength : d.oldLength;
        const auto moved = [&](int at, bool end) {
            if (at >= d.docFrom + removed)
                return at + added - removed;
            if (at > d.docFrom)
                return end ? d.docFrom + added : d.docFrom;
            return at;
        };
        low = std::min(moved(low, false), d.docFrom);
        high = std::max(moved(high, true), d.docFrom + added);
        grown += added - removed;
    };
    if (redo) {
        for (const Step& step : m_history)
            if (step.state > m_state && step.state <= state)
                for (const Delta& d : step.deltas)
                    apply(d);
    } else {
        for (auto step = m_history.rbegin(); step != m_history.rend(); ++step)
            if (step->state <= m_state && step->state > state)
                for (auto d = step->deltas.rbegin(); d != step->deltas.rend(); ++d)
                    apply(*d);
    }
    // And those the document reports changed, as they stand after.
    low = std::min(low, from);
    high = std::max(high, oldTo + (length - m_length));
    bool same = grown == length - m_length && low >= 0 && high <= length;
    if (same && high > low) {
        QString shown;
        std::vector<bool> soft;
        Shown(m_text, m_spans, low, high, shown, soft);
        QTextCursor cursor(m_doc);
        cursor.setPosition(low);
        cursor.setPosition(high, QTextCursor::KeepAnchor);
        same = cursor.selectedText() == shown;
        for (qsizetype i = 0; same && m_softTest && i < shown.size(); ++i)
            if (shown.at(i) == QChar(kBreakShown))
                same = soft[size_t(i)] == m_softTest(low + int(i));
    }
    if (!same) {
        m_text = text;
        m_spans = spans;
        m_history.clear();
        return false;
    }
    m_state = state;
    m_length = length;
    return true;
}

void CStoredText::Apply(const Delta& d, bool redo)
{
    const QString& removed = redo ? d.oldStored : d.newStored;
    const QString& added = redo ? d.newStored : d.oldStored;
    const int removedLength = redo ? d.oldLength : d.newLength;
    const int addedLength = redo ? d.newLength : d.oldLength;
    const std::vector<Span>& spans = redo ? d.newSpans : d.oldSpans;
    m_text.replace(d.storedFrom, removed.size(), added);
    const auto first = SpanAt(d.docFrom);
    const auto last = std::lower_bound(first, m_spans.end(), d.docFrom + removedLength,
                                       [](const Span& s, int at) { return s.at < at; });
    for (auto it = last; it != m_spans.end(); ++it)
        it->at += addedLength - removedLength;
    const auto at = m_spans.erase(first, last);
    std::vector<Span> moved = spans;
    for (Span& span : moved)
        span.at += d.docFrom;
    m_spans.insert(at, moved.begin(), moved.end());
}

void CStoredText::RestoreWhenUnmodified()
{
    if (m_doc->isModified() || m_loading || m_length != m_doc->characterCount() - 1 || m_text == m_loaded)
        return;
    // Text set whole through the box (not through Load) is unmodified too.
    QString loaded;
    std::vector<bool> soft;
    Shown(m_loaded, m_loadedSpans, 0, m_length, loaded, soft);
    if (loaded == m_doc->toRawText()) {
        m_text = m_loaded;
        m_spans = m_loadedSpans;
    }
}

// The document positions [from, to) now show shown.
void CStoredText::Replace(int from, int to, const QString& shown, const std::vector<bool>& soft)
{
    QString stored;
    std::vector<Span> spans;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        const int at = int(i);
        if (c == QChar::ParagraphSeparator && soft[size_t(i)]) {
            spans.push_back({at, 0, kBreakShown, true});
        } else if (c == u'\t' && !m_typedTab.isEmpty()) {
            stored += m_typedTab;
            spans.push_back({at, int(m_typedTab.size()), u'\t', false});
        } else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            // A break the user made (Enter, Shift+Enter, a pasted line)
            // takes the text's own form.
            stored += m_break;
            if (m_break.size() != 1 || c == QChar::LineSeparator)
                spans.push_back({at, int(m_break.size()), c.unicode(), false});
        } else {
            stored += c;
        }
    }
    Commit(from, to, int(shown.size()), stored, spans);
}

// The document positions [from, to) now show shownLength characters that
// hold stored, with spans (counted from from). Recorded for an undo.
void CStoredText::Commit(int from, int to, int shownLength, QString stored, std::vector<Span> added)
{
    WidenOverTabs(from, to, shownLength, stored, added);
    // The record reaches a position beyond the edit on each side, where
    // keeping breaks apart may change a character.
    const int regionFrom = std::max(0, from - 1);
    const int tail = std::max(0, m_length - (to + 1));
    const int regionTo = m_length - tail;
    Delta delta;
    delta.docFrom = regionFrom;
    delta.oldLength = regionTo - regionFrom;
    delta.newLength = m_length + shownLength - (to - from) - tail - regionFrom;
    delta.storedFrom = StoredAt(regionFrom);
    const int storedRegionTo = StoredAt(regionTo);
    const qsizetype storedTail = m_text.size() - storedRegionTo;
    delta.oldStored = m_text.mid(delta.storedFrom, storedRegionTo - delta.storedFrom);
    delta.oldSpans = SpansIn(regionFrom, regionTo);

    const int storedFrom = StoredAt(from);
    const int storedTo = StoredAt(to);
    std::vector<Span> spans = added;
    for (Span& span : spans)
        span.at += from;
    // The spans of the replaced positions go; those after move.
    const auto first = SpanAt(from);
    const auto last = std::lower_bound(first, m_spans.end(), to, [](const Span& s, int at) { return s.at < at; });
    const int moved = shownLength - (to - from);
    for (auto it = last; it != m_spans.end(); ++it)
        it->at += moved;
    m_spans.insert(m_spans.erase(first, last), spans.begin(), spans.end());
    m_text.replace(storedFrom, storedTo - storedFrom, stored);
    // The end first: a character put in at the start moves it.
    if (!stored.isEmpty())
        KeepBreaksApart(storedFrom + int(stored.size()), true);
    KeepBreaksApart(storedFrom, false);

    delta.newStored = m_text.mid(delta.storedFrom, m_text.size() - storedTail - delta.storedFrom);
    delta.newSpans = SpansIn(regionFrom, regionFrom + delta.newLength);
    if (!m_doc->isUndoRedoEnabled())
        return;
    if (m_history.empty() || m_history.back().state != m_state)
        m_history.push_back({m_state, {}});
    m_history.back().deltas.push_back(std::move(delta));
}

// A CR that ends up just before an LF would read back as one break where
// the document shows two: the break on the side the edit made (or, where
// the edit only removed text, the later break) becomes a CR LF.
void CStoredText::KeepBreaksApart(int storedAt, bool leftIsNew)
{
    if (storedAt <= 0 || storedAt >= m_text.size() || m_text.at(storedAt - 1) != u'\r' || m_text.at(storedAt) != u'\n')
        return;
    const int position = PositionOf(leftIsNew ? storedAt - 1 : storedAt);
    m_text.insert(storedAt, leftIsNew ? u'\n' : u'\r');
    const auto span = SpanAt(position);
    if (span != m_spans.end() && span->at == position)
        span->length += 1;
    else
        m_spans.insert(span, {position, 2, kBreakShown, false});
}

// The tab run (its first blank holds the tab, its other blanks nothing)
// that has position strictly inside it: [runFrom, runTo).
bool CStoredText::TabRunAround(int position, int& runFrom, int& runTo) const
{
    if (m_tabShown.isEmpty())
        return false;
    const auto holdsTab = [](const Span& span) { return !span.soft && span.shown == u' ' && span.length == 1; };
    const auto isBlank = [](const Span& span) { return !span.soft && span.shown == u' ' && span.length == 0; };
    // A run is its blanks and at most one break of the box's own.
    auto it = std::lower_bound(m_spans.begin(), m_spans.end(), std::max(0, position - int(m_tabShown.size()) - 1),
                               [](const Span& s, int at) { return s.at < at; });
    for (; it != m_spans.end() && it->at < position; ++it) {
        if (!holdsTab(*it))
            continue;
        int end = it->at + 1;
        for (auto next = it + 1; next != m_spans.end() && (next->soft || isBlank(*next)); ++next)
            if (!next->soft)
                end = next->at + 1;
        if (position < end) {
            runFrom = it->at;
            runTo = end;
            return true;
        }
    }
    return false;
}

// The positions [from, to) of a tab run as plain blanks: stored, and the
// breaks of the box's own among them (counted from from).
void CStoredText::BlanksOf(int from, int to, QString& stored, std::vector<Span>& spans) const
{
    QString shown;
    std::vector<bool> soft;
    Shown(m_text, m_spans, from, to, shown, soft);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (soft[size_t(i)])
            spans.push_back({int(i), 0, kBreakShown, true});
        else
            stored += shown.at(i);
    }
}

// A tab shown as blanks that an edit cuts into (a blank of its run
// replaced, or something put in between two of them) becomes the blanks
// it shows: what is left of it is what the user sees. The edit takes in
// the rest of such a run, so an undo brings the tab back.
void CStoredText::WidenOverTabs(int& from, int& to, int& shownLength, QString& stored, std::vector<Span>& added) const
{
    int runFrom = 0;
    int runTo = 0;
    if (TabRunAround(to, runFrom, runTo)) {
        QString blanks;
        std::vector<Span> spans;
        BlanksOf(to, runTo, blanks, spans);
        for (Span& span : spans)
            span.at += shownLength;
        stored += blanks;
        added.insert(added.end(), spans.begin(), spans.end());
        shownLength += runTo - to;
        to = runTo;
    }
    if (TabRunAround(from, runFrom, runTo)) {
        QString blanks;
        std::vector<Span> spans;
        BlanksOf(runFrom, from, blanks, spans);
        const int grown = from - runFrom;
        for (Span& span : added)
            span.at += grown;
        stored.prepend(blanks);
        added.insert(added.begin(), spans.begin(), spans.end());
        shownLength += grown;
        from = runFrom;
    }
}
