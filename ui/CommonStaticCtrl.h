#pragma once
// Static text drawn in lines broken character by character at the control's
// width, 11 pixels apart, in the 11-pixel kit font. Longer notes can ask for
// lines broken at blanks and spaced by the font's own line spacing.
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
    // Breaks lines at blanks only, lineSpacing() apart.
    void SetWrapAtBlanks(bool wrap);
    // How far apart the lines are drawn.
    int LineStep() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    bool m_wrapAtBlanks = false;
};
