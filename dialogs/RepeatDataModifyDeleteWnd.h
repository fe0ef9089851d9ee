#pragma once
// Asks which part of a repeating record an edit or a deletion applies to:
// the selected occurrence only (0), the whole series (1) or this and the
// following occurrences (2).
#include "ui/QDDialog.h"

class QButtonGroup;

class CRepeatDataModifyDeleteWnd : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDC_SELECTED_ONLY = 1445, IDC_WHOLE_SERIES = 1446, IDC_FOLLOWING = 1447 };

    explicit CRepeatDataModifyDeleteWnd(QWidget* parent = nullptr);

    void SetDeleteMode(int deleteMode) { m_deleteMode = deleteMode; }
    int GetChoice() const { return m_choice; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int m_deleteMode = 0;
    CImageRgnButton* m_ok;
    CImageRgnButton* m_cancel;
    int m_choice = 0;
    QButtonGroup* m_group;
};
