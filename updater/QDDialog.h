#pragma once
// The kit's base dialog: frameless, white, with a 20-pixel caption strip it
// draws itself (a gradient from white to grey, the kit's icon and the title
// in "돋움" bold) and a one-pixel grey frame. A press in the strip drags the
// window.
#include <QDialog>
#include <QFont>

namespace uplevant {

class CQDDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 20;

    explicit CQDDialog(QWidget* parent = nullptr);

    void SetTitleId(int stringId);
    void SetTitle(const QString& title);
    const QString& Title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    virtual void PaintBackground(QPainter& p);
    virtual void PaintCaption(QPainter& p);

    QFont m_captionFont;

private:
    QString m_title;
};

// The font of a string-table face name, pixels high.
QFont CreateFontFromString(int faceStringId, int heightPx, int weight);

} // namespace uplevant
