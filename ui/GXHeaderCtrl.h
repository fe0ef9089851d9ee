#pragma once
// The title strip above the grid body: column titles on the header colour
// with raised separators. A press reports the column under it to the grid's
// owner.
#include <QWidget>

class CGXSmartListCtrl;

class CGXHeaderCtrl : public QWidget
{
public:
    explicit CGXHeaderCtrl(CGXSmartListCtrl* grid, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CGXSmartListCtrl* m_grid;
};
