#pragma once
// Static text drawn in lines broken character by character at the control's
// width, 11 pixels apart, in the 11-pixel kit font.
#include <QLabel>

class CCommonStaticCtrl : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kLineStep = 11;

    explicit CCommonStaticCtrl(QWidget* parent = nullptr);
    explicit CCommonStaticCtrl(const QString& text, QWidget* parent = nullptr);

    // The lines the control draws at its current width.
    QStringList WrappedLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
};
