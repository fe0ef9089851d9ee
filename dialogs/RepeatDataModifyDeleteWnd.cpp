/*
 * Builds a fixed 240 x 150 dialog with three radio buttons plus OK and Cancel, and reports the
 * index of the chosen radio through GetChoice. The choice follows each click and is read once more
 * on OK. OnInitDialog resets the choice to 0 and picks the title from m_deleteMode, so
 * SetDeleteMode must come before the dialog runs.
 */
#include "dialogs/RepeatDataModifyDeleteWnd.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/StringTable.h"
#include "platform/gui/SkinContext.h"

namespace {

constexpr int kSkinOk = 5;
constexpr int kRepeatDataModifyDeleteWndSkinCancel = 6;

} // namespace

CRepeatDataModifyDeleteWnd::CRepeatDataModifyDeleteWnd(QWidget* parent)
    : CQDDialog(parent)
    , m_ok(new CImageRgnButton(this, IDOK))
    , m_cancel(new CImageRgnButton(this, IDCANCEL))
    , m_group(new QButtonGroup(this))
{
    setFixedSize(240, 150);
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(this);
        // The ids 1445 to 1447 follow the group ids 0 to 2, so a button's group id is the choice
        // it stands for.
        radio->setObjectName(QString::number(IDC_SELECTED_ONLY + i));
        // Rows lie 26 pixels apart: y = 38, 64 and 90.
        radio->setGeometry(30, 38 + i * 26, 190, 22);
        m_group->addButton(radio, i);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { m_choice = id; });
}

BOOL CRepeatDataModifyDeleteWnd::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    m_group->button(0)->setChecked(true);
    m_choice = 0;
    SetTitleId(m_deleteMode ? IDS_10102 : IDS_10103);
    for (int i = 0; i < 3; ++i)
        m_group->button(i)->setText(StringTableText(IDS_10104 + i));
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_ok->SetImage(kSkinOk, colorIndex);
    m_cancel->SetImage(kRepeatDataModifyDeleteWndSkinCancel, colorIndex);
    // In the 240 x 150 dialog, top = 120, Cancel sits at x = 163 and OK at x = 103, so the two
    // 50-pixel buttons are 60 pixels apart.
    const int top = height() - 30;
    m_cancel->setGeometry(width() - 77, top, 50, 20);
    m_ok->setGeometry(width() - 137, top, 50, 20);
    m_ok->setFocus();
    return TRUE;
}

void CRepeatDataModifyDeleteWnd::OnOK()
{
    // checkedId is -1 when no radio is checked; the last clicked choice then stands.
    if (m_group->checkedId() >= 0)
        m_choice = m_group->checkedId();
    CQDDialog::OnOK();
}
