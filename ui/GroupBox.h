#pragma once
// A white box with a rounded one-pixel blue-grey frame. Its title is never
// drawn: the box only frames the controls laid over it.
#include <QGroupBox>

class CGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CGroupBox(QWidget* parent = nullptr);
    explicit CGroupBox(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
