#pragma once
// What the Google schedule dialogs share: controls named by their ids, date
// pickers limited to the dialogs' range, and the OK and Cancel image buttons
// side by side in the lower right corner.
#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/WinTypes.h"

class CImageRgnButton;
class CQDDateTimeCtrl;
class QLabel;

namespace googledlg {

// A control of type T at rect, named by its id.
template <typename T>
T* Add(QWidget* parent, int id, const QRect& rect)
{
    auto* w = new T(parent);
    w->setObjectName(QString::number(id));
    w->setGeometry(rect);
    return w;
}
QLabel* AddLabel(QWidget* parent, int id, const char* text, const QRect& rect);
// 1900-01-01 00:00:00 to 2440-12-31 23:59:59, date or time format.
void LimitPicker(CQDDateTimeCtrl* picker, BOOL timeOnly);
// The two buttons, then (at initialisation) their images and places: 50 x 20
// pixels, 60 pixels apart.
void MakeOkCancel(QWidget* dialog, CImageRgnButton*& ok, CImageRgnButton*& cancel);
void PlaceOkCancel(QWidget* dialog, CImageRgnButton* ok, CImageRgnButton* cancel);

} // namespace googledlg
