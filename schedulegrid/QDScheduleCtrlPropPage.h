#pragma once
// The control's only property page: an empty page captioned "일반". It is
// registered with the control; nothing creates it.
#include <QWidget>

class CQDScheduleCtrlPropPage : public QWidget
{
    Q_OBJECT
public:
    explicit CQDScheduleCtrlPropPage(QWidget* parent = nullptr);
};
