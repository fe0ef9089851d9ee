#pragma once
// The record list's in-place editor: a borderless-looking multi-line edit laid
// over one cell, its single line centred vertically. Enter and Escape give the
// focus back to the list (a list may go on to another cell on Enter), and losing the focus ends the edit: the list then
// reads the text (line breaks as CR LF) and decides whether it changed. While
// the user types, the editor widens to fit its text, never past the right
// edge of its cell.
#include <QPlainTextEdit>

#include "platform/WinTypes.h"

class CCommonListCtrl;
class CEditListCtrl;
class CStoredText;

// The list an editor works for: it learns when an edit ends and takes the
// focus back on Enter and Escape.
class IEditListOwner
{
public:
    virtual ~IEditListOwner() = default;
    // The editor lost the focus: the edit is over, the list reads its text.
    virtual void EndEdit(CEditListCtrl* editor) = 0;
    // Enter or Escape: the list takes the focus, which ends the edit.
    virtual void TakeEditFocus() = 0;
    // Enter: the edit ends as on Escape unless the list goes on to another
    // cell.
    virtual void EditReturned() { TakeEditFocus(); }
};

class CEditListCtrl : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kTextLimit = 16384;

    // A hidden editor on the list's viewport for the cell (row, column).
    CEditListCtrl(int row, int column, const QString& initialText, CCommonListCtrl* list);
    // A hidden editor on parent (the owner's viewport) for the cell.
    CEditListCtrl(int row, int column, const QString& initialText, IEditListOwner* owner, QWidget* parent);
    ~CEditListCtrl() override;

    void SetCell(int row, int column);
    int GetRow() const { return Row; }
    int GetColumn() const { return Column; }

    // The text as it was set, with the user's edits; a break the user makes
    // takes the text's own form (CR LF in a text without breaks, as an edit
    // control gives it).
    QString GetWindowText() const;
    // Replaces the text; CR LF, CR and LF each start a new line.
    void SetWindowText(const QString& text);
    // At most count characters can be typed or pasted (text set whole by the
    // program is kept whole).
    void SetTextLimit(int count);

    // Shows the editor over rect (viewport coordinates), all text selected and
    // focused; it may grow up to cellRight.
    void StartEdit(const QRect& rect, int cellRight);
    // Hides the editor without ending the edit (its row went away).
    void CancelEdit();
    // Whether an edit is running.
    bool IsEditing() const { return Editing; }

protected:
    // Copies and pastes within the planner carry the stored characters.
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CentreLine();
    void Grow();

    IEditListOwner* List;
    int Row;
    int Column;
    QString InitialText;
    CStoredText* Stored;
    int CellRight = 0;
    bool Editing = false;
};
