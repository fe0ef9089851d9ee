/*
 * Builds the control's property page, an otherwise empty widget captioned with the shared
 * property-page text.
 */
#include "schedulegrid/QDScheduleCtrlPropPage.h"

#include "schedulegrid/ScheduleTexts.h"

CQDScheduleCtrlPropPage::CQDScheduleCtrlPropPage(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(schedulegrid::texts::kPropPageCaption);
}
