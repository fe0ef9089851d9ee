#pragma once
// A combo box on a white background.
#include <QComboBox>

class CCommonComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CCommonComboBox(QWidget* parent = nullptr);
};
