/*
 * Sets up a combo box whose Base, Window and Button palette colours are all the application's
 * white, set once at construction.
 */
#include "ui/CommonComboBox.h"

#include <QPalette>

#include "platform/gui/ColorUtil.h"

CCommonComboBox::CCommonComboBox(QWidget* parent)
    : QComboBox(parent)
{
    QPalette pal = palette();
    const QColor white = ColorFromRef(kWhiteColor);
    pal.setColor(QPalette::Base, white);
    pal.setColor(QPalette::Window, white);
    pal.setColor(QPalette::Button, white);
    setPalette(pal);
}
