#pragma once
// The planner's message box: a skinned dialog with a string-table message,
// OK and/or Cancel image buttons, an optional check box and an optional busy
// animation. It sizes itself to its text. Run it modally (exec/open), or show
// it modelessly: the owner learns of its end by UM_MESSAGEDLG_RESULT (wParam
// the dialog, lParam 1 for OK, 2 for Cancel), sent once.
#include <QPointer>
#include <QRect>

#include "ui/QDDialog.h"

class CImageRgnButton;
class QCheckBox;
class QWidget;

class CMessageDlg : public CQDDialog
{
    Q_OBJECT
public:
    // Button layouts.
    enum { LayoutOk = 0, LayoutOkCancel = 1, LayoutYesNo = 4, LayoutCancel = 7 };
    enum { IDC_MESSAGE_TEXT = 1355, IDC_CHECK = 8000 };
    static constexpr int kBusyFrames = 24;

    explicit CMessageDlg(QWidget* parent = nullptr);
    ~CMessageDlg() override;

    void SetMessage(UINT stringId, int layout);
    // The same with a text of the caller's own.
    void SetMessageText(const QString& text, int layout);
    void SetCheckText(UINT stringId);
    // The check box state read at OK or Cancel (0 or 1).
    int GetCheckState() const { return CheckState; }
    // The busy animation (for the Cancel-only layout of long work).
    void SetBusyAnimation();
    // nCmdShow 0 hides the caption close button, anything else shows it.
    void ShowCloseButton(int nCmdShow);
    // Receives UM_MESSAGEDLG_RESULT (the parent unless set otherwise).
    void SetOwner(QObject* owner) { Owner = owner; }

    QString GetText() const { return Text; }
    // The lines of the text as the box draws them.
    QStringList GetLines() const;
    int GetLayout() const { return Layout; }
    int GetBusyFrame() const { return BusyFrame; }
    int GetButtonTop() const { return ButtonTop; }
    CImageRgnButton* GetOkButton() const { return OkButton; }
    CImageRgnButton* GetCancelButton() const { return CancelButton; }
    QCheckBox* GetCheckBox() const { return CheckBox; }
    QWidget* GetTextControl() const { return TextControl; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    void OnTimer(UINT id) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SizeToText();
    void LayoutButtons();
    void ReadCheckState();
    void NotifyOwner(LPARAM result);

    QRect BusyCell;
    QString Text;
    int Layout = LayoutOk;
    CImageRgnButton* OkButton = nullptr;
    CImageRgnButton* CancelButton = nullptr;
    QPointer<QObject> Owner;
    int ButtonTop = 0;
    QString CheckText;
    QCheckBox* CheckBox = nullptr;
    int CheckState = 0;
    BOOL Busy = FALSE;
    int BusyFrame = kBusyFrames;
    QWidget* TextControl = nullptr;
};
