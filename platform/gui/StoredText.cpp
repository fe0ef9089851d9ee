#include "platform/gui/StoredText.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

CStoredText::CStoredText(QPlainTextEdit* box, QString defaultBreak)
    : QObject(box)
    , m_box(box)
    , m_doc(box->document())
    , m_defaultBreak(std::move(defaultBreak))
    , m_break(m_defaultBreak)
{
    connect(m_doc, &QTextDocument::contentsChange, this, &CStoredText::DocumentChanged);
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
    m_loaded = m_text;
    m_loadedSpans = m_spans;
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
void CStoredText::Shown(const QString& text, const std::vector<Span>& spans, int from, int to, QString& shown,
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
    m_length = length;
    if (head < before.size() || head < after.size()) {
        const std::vector<bool> softNew(softAfter.begin() + head, softAfter.end() - tail);
        Replace(from + int(head), oldTo - int(tail), after.mid(head, after.size() - head - tail), softNew);
    }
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
    TabsToBlanks(from, to);
    const int storedFrom = StoredAt(from);
    const int storedTo = StoredAt(to);
    QString stored;
    std::vector<Span> spans;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        const int at = from + int(i);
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
    // The spans of the replaced positions go; those after move.
    const auto first = SpanAt(from);
    const auto last = std::lower_bound(first, m_spans.end(), to, [](const Span& s, int at) { return s.at < at; });
    const int moved = int(shown.size()) - (to - from);
    for (auto it = last; it != m_spans.end(); ++it)
        it->at += moved;
    m_spans.insert(m_spans.erase(first, last), spans.begin(), spans.end());
    m_text.replace(storedFrom, storedTo - storedFrom, stored);
    // The end first: a character put in at the start moves it.
    if (!stored.isEmpty())
        KeepBreaksApart(storedFrom + int(stored.size()), true);
    KeepBreaksApart(storedFrom, false);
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

// A tab shown as blanks that an edit of [from, to) touches (a character of
// its run replaced, or something put in between two of them) becomes the
// blanks it shows: what is left of it is what the user sees.
void CStoredText::TabsToBlanks(int from, int to)
{
    if (m_tabShown.isEmpty())
        return;
    const auto isTabPart = [](const Span& span) { return !span.soft && span.shown == u' ' && span.length <= 1; };
    // A run starts at most its length (plus a break of the box's own)
    // before the edit.
    auto it = SpanAt(std::max(0, from - int(m_tabShown.size()) - 1));
    while (it != m_spans.end() && it->at <= to) {
        if (!isTabPart(*it) || it->length != 1) {
            ++it;
            continue;
        }
        // A run: its first blank (the tab), then its other blanks.
        auto last = it;
        for (auto next = it + 1; next != m_spans.end() && (next->soft || (isTabPart(*next) && next->length == 0));
             ++next)
            if (!next->soft)
                last = next;
        const bool touched = to > from ? it->at < to && last->at >= from : it->at < from && from <= last->at;
        if (!touched) {
            it = last + 1;
            continue;
        }
        const int storedAt = StoredAt(it->at);
        m_text.replace(storedAt, 1, m_tabShown);
        // Its blanks are plain now; a break of the box's own between them stays.
        auto end = last + 1;
        it = m_spans.erase(std::remove_if(it, end, [](const Span& span) { return !span.soft; }), end);
    }
}
