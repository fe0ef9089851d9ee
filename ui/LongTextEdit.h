#pragma once
// A plain-text box for a record's text: it stores what it shows (the text
// as it was set, with the user's edits; see CStoredText) and opens a line
// of megabytes at once.
//
// A text edit lays out each paragraph it shows whole, which for such a line
// takes seconds. A line longer than 8,192 characters is therefore held as
// paragraphs of about 2,048, each cut after a blank where there is one near
// its end; a paragraph that only continues the line before it is marked,
// its break holds no character of the stored text, and copied text joins
// the pieces again, so the text itself is never changed. A break the user
// makes (Enter, a paste) starts an unmarked paragraph, and Backspace,
// Delete and their word forms reach over a piece break as they would in the
// unbroken line. A piece never stands empty beside a piece break: the box
// would show a line the text does not hold, so a break the user makes at a
// piece break takes its place.
#include <QPlainTextEdit>
#include <QTextBlock>

#include <vector>

class CStoredText;

class CLongTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // defaultBreak: the form of a break made in a text that has none.
    CLongTextEdit(QWidget* parent, const QString& defaultBreak);

    void SetText(const QString& text);
    // The text as set, with the user's edits.
    QString Text() const;
    // The stored text behind the box (how it shows and stores tabs).
    CStoredText* StoredText() const { return m_stored; }
    // Limits the text the user can enter to length characters as stored;
    // 0 or less lifts the limit (LimitEditText).
    void SetMaxLength(int length);
    // True when the break just before document position at is a break of
    // the box's own, between two pieces of one line.
    bool IsPieceBreakBefore(int at) const;

protected:

    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<int> Show(const QString& text);
    void NoteChange(int position, int removed, int added);
    void Settle();
    QTextBlock SettleBlock(QTextBlock block);
    bool StepsOverAPieceBreak(QKeyEvent* event);
    bool DeletesAWordOverPieces(QKeyEvent* event);
    bool IsPieceBreakAfter(int at) const;
    QString Joined(const QString& plain, int from) const;
    bool HasPieces(int from, int to) const;

    CStoredText* m_stored;
    bool m_pieces = false;
    QMetaObject::Connection m_settle;
    int m_changedFrom = -1; // the document positions the last edit changed
    int m_changedTo = -1;
    bool m_settling = false;
};
