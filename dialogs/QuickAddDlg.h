#pragma once
// The frame of the quick-add pop-ups that turn a piece of text into a
// record: a 380 x 250 dialog in the menu colour with the content box at the
// top and OK and Cancel at the bottom right. On opening the box holds the
// handed text and has the focus; Enter is swallowed.
#include "dialogs/TextRecordDlg.h"

class CContentEdit;

class CQuickAddDlg : public CTextRecordDlg
{
    Q_OBJECT
public:
    void SetContent(const QString& text) { m_content = text; }

protected:
    // The content label is labelWidth wide; the box starts at editLeft and
    // reaches the right margin.
    CQuickAddDlg(QWidget* parent, int newRecord, UINT titleId, int contentId, int labelWidth, int editLeft);

    // A static label of the dialog.
    void AddLabel(const QString& text, const QRect& r);
    // The record's fields at opening (the content box is filled already).
    virtual void InitFields() = 0;
    // The content typed; empty, after telling the user, when none was.
    QString TakeContent();

    BOOL OnInitDialog() override;

    CContentEdit* m_edit;
    QString m_content;
};
