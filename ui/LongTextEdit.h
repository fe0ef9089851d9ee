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
// unbroken line.
#include <QPlainTextEdit>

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

protected:

    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<int> Show(const QString& text);
    bool StepsOverAPieceBreak(QKeyEvent* event);
    bool DeletesAWordOverPieces(QKeyEvent* event);
    bool IsPieceBreakBefore(int at) const;
    bool IsPieceBreakAfter(int at) const;
    QString Joined(const QString& plain, int from) const;
    bool HasPieces(int from, int to) const;

    CStoredText* m_stored;
    bool m_pieces = false;
};
