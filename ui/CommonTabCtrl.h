#pragma once
// A tab bar painted flat: a light gradient strip, the current tab raised on
// three sides with a focus rectangle, the others in a thin sunken frame, the
// labels centred at the bottom in the 11-pixel kit font.
#include <QTabBar>

#include "platform/WinTypes.h"

class CCommonTabCtrl : public QTabBar
{
    Q_OBJECT
public:
    static constexpr int kStripHeight = 20;

    explicit CCommonTabCtrl(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF BackColor;
    QFont m_font;
};
