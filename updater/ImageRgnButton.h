#pragma once
// The kit's bitmap button: four state cells side by side in a kit bitmap
// (normal, hover, pressed, disabled), the window shape cut from the normal
// cell by pure red, a tool tip, and Enter while focused presses it.
#include <QAbstractButton>
#include <QImage>

namespace uplevant {

class CImageRgnButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CImageRgnButton(QWidget* parent = nullptr);

    // normalCell: the normal state's cell in the bitmap of kind (1: 143,
    // 2: 142); the other states follow to its right.
    void SetImage(int kind, const QRect& normalCell);
    void SetToolTipId(int stringId);
    // 0 normal, 1 hover, 2 pressed, 3 disabled.
    int State() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_bitmap;
    QRect m_cell;
    bool m_hover = false;
};

// The tool tip of an image button, from the string table.
void InitButtonToolTip(CImageRgnButton* button, int stringId);

} // namespace uplevant
