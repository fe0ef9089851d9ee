#pragma once
// The base of the planner's own dialogs: a frameless window with a 25-pixel
// caption strip cut from the skin atlas (icon, bold title, close and
// maximise/restore buttons), a grey one-pixel frame, a white client area, a
// size grip on resizable dialogs, dragging by the strip, a minimum size, the
// placement remembered per dialog in the settings key, and a live change of
// the colour row. With the skin switched off it is a plain white dialog.
//
// Derived dialogs call the setters in their constructors, lay out their
// children in absolute pixels, and override OnInitDialog (run once, just
// before the first show), OnOK, OnCancel and OnCommand, chaining to the base.
// accept() and reject() run OnOK and OnCancel; Escape and a window close
// cancel, Enter clicks the focused image button or runs OK. exec() answers
// IDOK (1) or IDCANCEL (2).
#include <QDialog>
#include <QFont>
#include <QPointer>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "ui/ImageRgnButton.h"

class QPainter;

class CQDDialog : public QDialog, public CMessageTarget
{
    Q_OBJECT
public:
    // Caption-button command ids.
    enum { IDC_CAPTION_RESTORE = 10106, IDC_CAPTION_MAXIMIZE = 10107, IDC_CAPTION_CLOSE = 10108 };
    static constexpr int kCaptionHeight = 25;

    explicit CQDDialog(QWidget* parent = nullptr);
    ~CQDDialog() override;

    void SetTitleId(UINT stringId);
    void SetTitle(const QString& title);
    QString GetTitle() const { return Title; }
    void SetTitleColor(COLORREF color) { TitleColor = color; }
    void SetUseSkin(BOOL useSkin) { UseSkin = useSkin; }
    BOOL GetUseSkin() const { return UseSkin; }
    void SetResizable(BOOL resizable) { Resizable = resizable; }
    BOOL GetResizable() const { return Resizable; }
    void SetMinTrackWidth(int width);
    void SetMinTrackHeight(int height);
    void SetPlacementKey(const QString& key) { PlacementKey = key; }
    QString GetPlacementKey() const { return PlacementKey; }
    // Hides or shows the caption close button (kept through re-placing).
    void SetCloseButtonVisible(bool visible);
    // -1 until the dialog has been initialised.
    int GetColorIndex() const { return ColorIndex; }

    // The caption buttons (null until created, or on a dialog without them).
    CImageRgnButton* GetCloseButton() const { return CloseButton; }
    CImageRgnButton* GetMaximizeButton() const { return MaximizeButton; }
    CImageRgnButton* GetRestoreButton() const { return RestoreButton; }

    // The rectangle the title is drawn into (one line, elided): from x 33 to
    // 5 pixels left of the leftmost caption button.
    QRect TitleRect() const;

    void setVisible(bool visible) override;
    void accept() override;
    void reject() override;

protected:
    // Runs once, before the dialog is first shown: the application font,
    // then (with the skin) placement, colour index and caption buttons.
    virtual BOOL OnInitDialog();
    // Saves the placement and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL; the placement is not saved.
    virtual void OnCancel();
    // Ends the dialog with IDCANCEL (2) without OnCancel.
    void EndCancelled();
    // WM_COMMAND: 1 OK, 2 Cancel, 10106 restore, 10107 maximise, 10108 close
    // (ends with IDCANCEL without OnCancel). Answers 1 when handled.
    virtual LRESULT OnCommand(UINT id, UINT code);
    // More caption painting for derived dialogs; chain to the base.
    virtual void DrawSkin(QPainter& painter);

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ApplyAppFont();
    void PlaceCaptionButtons();
    void DrawSizeGrip(QPainter& painter);
    void SavePlacement();
    void RestorePlacement();
    bool IsInitialized() const { return Initialized; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool InSizingCorner(const QPoint& pos) const;
    void PlaceCaptionButton(QPointer<CImageRgnButton>& button, int id, int kind, const QPoint& pos);

    BOOL UseSkin = TRUE;
    QString Title;
    COLORREF TitleColor = 0;
    QPointer<CImageRgnButton> CloseButton;
    QPointer<CImageRgnButton> MaximizeButton;
    QPointer<CImageRgnButton> RestoreButton;
    BOOL Resizable = FALSE;
    int MinTrackWidth = 0;
    int MinTrackHeight = 0;
    int ColorIndex = -1;
    QString PlacementKey;
    QFont TitleFont;
    bool Initialized = false;
    bool CloseHidden = false;
};
