#pragma once
// A skinned notice with an OK button and a "do not show again" check box.
// Notice kind 1 is the mobile-synchronisation notice (twenty lines from the
// string table, 450 x 450); any other kind is an empty 500 x 300 notice.
#include <QFont>
#include <QRect>

#include "ui/QDDialog.h"

class CImageRgnButton;
class QCheckBox;

class CPopupMsg : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDC_DONT_SHOW_AGAIN = 1430 };
    static constexpr int kFirstNoticeLine = 10456;
    static constexpr int kLastNoticeLine = 10475;
    static constexpr int kWarningLine = 10468;

    explicit CPopupMsg(QWidget* parent = nullptr);
    ~CPopupMsg() override;

    void SetNoticeKind(int kind) { NoticeKind = kind; }
    int GetNoticeKind() const { return NoticeKind; }
    // The check box state, read when the notice ends with OK.
    int GetDontShowAgain() const { return DontShowAgain; }

    CImageRgnButton* GetOkButton() const { return OkButton; }
    QCheckBox* GetCheckBox() const { return CheckBox; }
    // Where notice line id is drawn (kind 1); empty for other ids.
    QRect NoticeLineRect(int id) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CImageRgnButton* OkButton = nullptr;
    QCheckBox* CheckBox = nullptr;
    int NoticeKind = 0;
    QFont NormalFont;
    int LineHeight = 12;
    int DontShowAgain = 0;
};
