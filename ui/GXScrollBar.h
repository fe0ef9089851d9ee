#pragma once
// The grid's vertical scroll bar: a fixed 19 pixels wide, shown by the grid
// only while the rows overflow the body.
#include <QScrollBar>

class CGXScrollBar : public QScrollBar
{
public:
    static constexpr int kWidth = 19;

    explicit CGXScrollBar(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};
