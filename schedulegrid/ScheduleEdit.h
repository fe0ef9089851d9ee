#pragma once
// The in-place subject editor of the grid and of each all-day strip. It
// handles its keys itself (Ctrl+A/C/X/V/Z/S, Shift+Enter, Esc, Home) and
// claims them before any shortcut of the host, tells its owner of every
// change, of Ctrl+S and of Esc by posted messages, and tells the control
// when it is shown or hidden.
#include <QPlainTextEdit>

#include <functional>

class CStoredText;

class CScheduleEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    CScheduleEdit(QWidget* parent, QObject* owner, QObject* control, bool inStrip);

    // The text as it was set, with the user's edits; a break the user makes
    // takes the text's own form (CR LF in a text without breaks, as records
    // keep it).
    QString Text() const;
    // Sets the text without telling the owner.
    void SetTextQuietly(const QString& text);
    // Puts the caret at the end (what an End key did before ending an edit).
    void MoveToEnd();

    bool InStrip() const { return m_inStrip; }
    int LineHeight() const;
    int LineBreaks() const;

    // Called after every change so the owner can size the edit.
    std::function<void()> onResize;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool OwnKey(const QKeyEvent* event) const;

    QObject* m_owner;
    QObject* m_control;
    bool m_inStrip;
    bool m_quiet = false;
    CStoredText* m_stored;
    QChar m_lastChar;
};
