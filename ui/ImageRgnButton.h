#pragma once
// A push button cut from the skin atlas: one of a fixed table of kinds, each a
// row of three equal cells (normal, pressed, hot). The button takes the size
// of its cell and a mask of the cell's opaque pixels, shows a tip from the
// string table and, for some kinds, a rounded focus frame.
//
// The text kinds carry their label as the button's text(). A label wider
// than its cell (with kLabelMargin on each side, in the program's Korean
// font) makes the button that much wider: the cell's ends are kept, its face
// is stretched between them and the button draws the label itself.
//
// A click sends WM_COMMAND (id in the low word, notification 0) to the parent
// and emits clicked(): exactly once per press and release on the button.
// Moving the pressed mouse off the button cancels the press for good.
#include <QAbstractButton>
#include <QFont>
#include <QRegion>
#include <QPointer>
#include <QRect>

#include "platform/WinTypes.h"

class CImageRgnButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum ButtonState { StateNormal = 1, StatePressed = 2, StateHot = 3 };

    // The kinds SetImage knows: 0-9 and 12-42.
    static constexpr int kKindCount = 43;
    // Blank space on each side of a label, and the label's height in pixels.
    static constexpr int kLabelMargin = 6;
    static constexpr int kLabelPixels = 12;

    explicit CImageRgnButton(QWidget* parent = nullptr, int id = 0);
    ~CImageRgnButton() override;

    // The command id reported to the parent.
    void SetDlgCtrlID(int id) { m_id = id; }
    int GetDlgCtrlID() const { return m_id; }

    // Chooses the kind's cell (colorIndex matters for the caption buttons
    // 19-21 only: from 12 on they use the second block), its tip and focus
    // look. Any change of the cell re-sizes the button and rebuilds its mask.
    // An unknown kind sets an empty cell (nothing drawn) and keeps the tip.
    void SetImage(int kind, int colorIndex);
    // Takes a cell of an atlas of the caller's own by rectangle (the normal
    // state; pressed and hot lie to its right), for art outside the kit's
    // table. The atlas must outlive the button.
    void SetImageCell(const QRect& cell, const class CSkinAtlas* atlas);
    // Tip text = string-table entry id, shown at most 200 pixels wide.
    void SetToolTipId(UINT id);

    void SetNotifyParent(BOOL notify = TRUE) { m_notifyParent = notify; }
    BOOL GetNotifyParent() const { return m_notifyParent; }
    void SetFocusFrame(BOOL frame) { m_focusFrame = frame; }
    BOOL HasFocusFrame() const { return m_focusFrame; }
    BOOL HasFocusHighlight() const { return m_focusHighlight; }
    // A widget whose text is kept as it was while the button is pressed.
    void SetBuddyWnd(QWidget* buddy) { m_buddy = buddy; }

    // The kind last given to SetImage, -1 before.
    int GetKind() const { return m_kind; }
    QRect GetCell() const { return m_cell; }
    int GetCellWidth() const { return m_cell.width(); }
    int GetCellHeight() const { return m_cell.height(); }
    int GetState() const { return m_state; }

    // The cell of the kind's normal image, empty for an unknown kind.
    static QRect KindCell(int kind, int colorIndex);
    // The kind's tip string id, 0 when it has none.
    static UINT KindTipId(int kind);
    static bool KindHasFocusFrame(int kind);
    // The kind's label ("" for kinds without text) and the font it is drawn
    // in.
    static QString KindLabelText(int kind);
    static QFont LabelFont(int kind);
    // The label's width with its margins (0 without a label).
    int LabelWidth() const;
    // The label does not fit the cell: the button is wider than its cell.
    bool IsWidened() const;

    QSize sizeHint() const override;

    // Lays visible buttons out in a row from right to left, the first
    // ending at right, gap pixels apart: each is as wide as its label needs
    // and at least width (hidden ones take no place).
    static void PlaceRowFromRight(const QList<CImageRgnButton*>& buttons, int right, int top, int width,
                                  int height, int gap);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplySkin();
    const CSkinAtlas& Atlas() const;
    void DrawWidenedFace(QPainter& painter, const QRect& source, int width) const;
    QRegion WidenedMask() const;
    void SyncBuddyText(BOOL pressing);
    void CancelPress();
    void NotifyCommand();

    int m_id = 0;
    int m_kind = -1;
    int m_state = StateNormal;
    BOOL m_pressed = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_notifyParent = FALSE;
    BOOL m_focusFrame = FALSE;
    BOOL m_focusHighlight = TRUE;
    QRect m_cell;
    const CSkinAtlas* m_atlas = nullptr;
    QPointer<QWidget> m_buddy;
    QString m_savedText;
};
