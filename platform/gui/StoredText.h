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

#include <functional>
#include <vector>

class QPlainTextEdit;
class QTextDocument;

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

    // Whether a Load is putting the text into the box.
    bool Loading() const { return m_loading; }
    // The text as stored, with the user's edits.
    const QString& Text() const { return m_text; }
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

    void RestoreWhenUnmodified();
    void Replace(int from, int to, const QString& shown, const std::vector<bool>& soft);
    void KeepBreaksApart(int storedAt, bool leftIsNew);
    void TabsToBlanks(int from, int to);
    int StoredAt(int position) const;
    int PositionOf(int storedAt) const;
    std::vector<Span>::iterator SpanAt(int position);
    static void Shown(const QString& text, const std::vector<Span>& spans, int from, int to, QString& shown,
                      std::vector<bool>& soft);

    QPlainTextEdit* m_box;
    QTextDocument* m_doc;
    QString m_defaultBreak;
    QString m_break;
    QString m_text;
    std::vector<Span> m_spans;
    QString m_loaded;
    std::vector<Span> m_loadedSpans;
    int m_length = 0; // document characters, without the closing break
    bool m_loading = false;
    std::function<bool(int)> m_softTest;
    QString m_tabShown;
    QString m_typedTab;
};
