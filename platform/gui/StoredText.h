#pragma once
// The stored text behind a plain-text box that edits a record's text.
//
// A text document reads its text back normalised: a no-break space comes
// back as a blank, and U+2028, U+2029, a lone CR and CR LF all come back as
// LF. A box that stores what it shows therefore keeps the text it was given
// and maps every change of its document onto it: a text opened and read
// back untouched is the same text byte for byte, an edit changes only the
// characters it touched, and a line break the user makes takes the form
// the text already uses (CR LF where the text has CR LF, the box's own
// form in a text without breaks).
#include <QObject>
#include <QString>
#include <QTextCursor>

#include <functional>
#include <vector>

class QMimeData;
class QPlainTextEdit;
class QTextDocument;

// A text with a gap where it was last edited: edits that follow one another
// in one place move only the characters between them, so a key typed into
// a text of megabytes copies none of it. The text whole is put together
// when it is asked for.
class CGapText
{
public:
    CGapText& operator=(const QString& text);
    qsizetype size() const { return m_buffer.size() - m_gap; }
    QChar at(qsizetype i) const { return m_buffer.at(i < m_gapAt ? i : i + m_gap); }
    QString mid(qsizetype from, qsizetype count) const;
    void replace(qsizetype from, qsizetype count, const QString& with);
    void insert(qsizetype at, QChar c) { replace(at, 0, QString(c)); }
    const QString& Joined() const;
    bool operator==(const QString& text) const { return Joined() == text; }

private:
    void MoveGap(qsizetype to);
    void CopyOut(QChar* to, qsizetype from, qsizetype count) const;

    QString m_buffer;
    qsizetype m_gapAt = 0;
    qsizetype m_gap = 0;
    mutable QString m_joined;
    mutable bool m_joinedValid = true;
};

class CStoredText : public QObject
{
public:
    // Follows box's document from now on. defaultBreak is the form of a
    // break made in a text that has none.
    CStoredText(QPlainTextEdit* box, QString defaultBreak);

    // Shows stored in the box and keeps it.
    void Load(const QString& stored);
    // The same for a box that shows a text its own way: show puts stored
    // into the box and returns the document positions (ascending) of the
    // breaks it added, breaks of the box's own that hold no stored
    // character.
    void Load(const QString& stored, const std::function<std::vector<int>()>& show);
    // Tabs of a text loaded from now on are shown as these blanks (none:
    // as tabs); the stored text keeps each tab until the user edits one of
    // its blanks, which makes all of them plain blanks.
    void SetTabsShownAs(const QString& blanks) { m_tabShown = blanks; }
    // A tab the user types is stored as these (none: as a tab).
    void SetTypedTabsStoredAs(const QString& text) { m_typedTab = text; }
    // What a box shows of stored: its tabs as SetTabsShownAs says.
    QString ShownText(const QString& stored) const;

    // For a box with breaks of its own: whether the break at a document
    // position is one of them (asked for breaks a change brings in).
    void SetSoftBreakTest(std::function<bool(int position)> test) { m_softTest = std::move(test); }

    // The document reports each change here, but not one made while it
    // reports another: a box that edits its text from the report tells
    // that edit itself.
    void DocumentChanged(int position, int removed, int added);

    // The stored characters of the document positions [from, to) (a break
    // of the box's own holds none), and how many they are.
    QString StoredOf(int from, int to) const;
    int StoredLength(int from, int to) const { return StoredAt(to) - StoredAt(from); }
    // Whether the break at a document position is one of the box's own.
    bool IsBoxBreak(int position) const;

    // Copies and pastes within the planner's boxes carry the stored
    // characters (a no-break space, a lone CR, U+2029) beside the plain
    // text other programs read; part of a tab shown as blanks is the
    // blanks selected.
    static const QString kMimeType;
    void AddStoredText(QMimeData* data, int from, int to) const;
    // Puts the stored characters a copy carries in place of the cursor's
    // selection, through insert (which puts the shown form it is given at
    // the cursor, in one edit), and stores them as they are. False, and
    // nothing done, when data carries none.
    using Inserter = std::function<void(QTextCursor& cursor, const QString& shown)>;
    bool InsertStoredText(QTextCursor& cursor, const QMimeData* data, const Inserter& insert);

    // Whether a Load is putting the text into the box.
    bool Loading() const { return m_loading; }
    // The text as stored, with the user's edits.
    const QString& Text() const { return m_text.Joined(); }
    // The form a break the user makes takes.
    const QString& LineBreak() const { return m_break; }

private:
    // A document position whose stored form is not the one character the
    // document shows for it (a CR LF, a break of the box's own, a line
    // break typed as U+2028, a typed tab stored as blanks). A tab shown as
    // blanks is a run of them: the first holds the tab, the others (not
    // soft) hold nothing.
    struct Span
    {
        int at;
        int length;
        char16_t shown;
        bool soft;
    };

    // One change of the stored text: the document positions [docFrom,
    // docFrom + oldLength) held oldStored and oldSpans and now hold
    // newStored and newSpans in newLength positions (spans counted from
    // docFrom). An undo takes it back as it was, a redo makes it again.
    struct Delta
    {
        int docFrom;
        int oldLength;
        int newLength;
        int storedFrom;
        QString oldStored;
        QString newStored;
        std::vector<Span> oldSpans;
        std::vector<Span> newSpans;
    };
    // The changes of one undo step of the document, by the number of undo
    // steps it leaves.
    struct Step
    {
        int state;
        std::vector<Delta> deltas;
    };
    // A paste of stored characters on its way into the document.
    struct Pending
    {
        bool active = false;
        int from = 0;
        int removed = 0;
        QString shown;
        QString stored;
    };

    void RestoreWhenUnmodified();
    bool Replay(int state, bool redo, int from, int oldTo, int length);
    void Apply(const Delta& delta, bool redo);
    bool TakePending(int length);
    void Replace(int from, int to, const QString& shown, const std::vector<bool>& soft);
    void Commit(int from, int to, int shownLength, QString stored, std::vector<Span> spans);
    std::vector<Span> SpansIn(int from, int to) const;
    static std::vector<Span> SpansOf(const QString& stored);
    static QString ShownOf(const QString& stored);
    void KeepBreaksApart(int storedAt, bool leftIsNew);
    bool TabRunAround(int position, int& runFrom, int& runTo) const;
    void BlanksOf(int from, int to, QString& stored, std::vector<Span>& spans) const;
    void WidenOverTabs(int& from, int& to, int& shownLength, QString& stored, std::vector<Span>& added) const;
    int StoredAt(int position) const;
    int PositionOf(int storedAt) const;
    std::vector<Span>::iterator SpanAt(int position);
    template <typename Chars>
    static void Shown(const Chars& text, const std::vector<Span>& spans, int from, int to, QString& shown,
                      std::vector<bool>& soft);

    QPlainTextEdit* m_box;
    QTextDocument* m_doc;
    QString m_defaultBreak;
    QString m_break;
    CGapText m_text;
    std::vector<Span> m_spans;
    QString m_loaded;
    std::vector<Span> m_loadedSpans;
    int m_length = 0; // document characters, without the closing break
    bool m_loading = false;
    std::function<bool(int)> m_softTest;
    QString m_tabShown;
    QString m_typedTab;
    std::vector<Step> m_history;
    int m_state = 0;           // the document's undo steps at the last change
    bool m_commandAdded = false; // the document took a new undo step
    Pending m_pending;
};
