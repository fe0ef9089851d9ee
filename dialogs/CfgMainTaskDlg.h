#pragma once
// The dialog that enters the text of a main task. The caller hands the text
// in with SetContent and reads it back after IDOK (a typed tab as four
// blanks); it then stores the main task. The dialog can be resized down to
// 334 x 210.
#include "dialogs/TextRecordDlg.h"

class CContentEdit;
class QLabel;

class CCfgMainTaskDlg : public CTextRecordDlg
{
    Q_OBJECT
public:
    enum { IDC_TEXT = 1062, IDC_HINT = 1458 };
    static constexpr int kMinWidth = 334;
    static constexpr int kMinHeight = 210;

    CCfgMainTaskDlg(QWidget* parent, int newRecord);

    void SetContent(const QString& text) { m_text = text; }
    QString GetContent() const { return m_text; }
    CContentEdit* Edit() const { return m_edit; }

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    QString m_text;
    QLabel* m_hint;
    CContentEdit* m_edit;
};
