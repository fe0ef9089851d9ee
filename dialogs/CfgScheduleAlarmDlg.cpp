/*
 * Builds nine radios in a button group whose ids equal their index, the same value stored in the
 * schedule's Alarm field. OnInitDialog checks the record's choice and moves two radios. GetChoice
 * reads the group once the pane exists and the cached m_choice before that. Save writes the choice
 * back unless there is no record or the data type is 5000.
 */
#include "dialogs/CfgScheduleAlarmDlg.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "data/Schedule.h"
#include "platform/Ids.h"
#include "platform/Message.h"

namespace {

// A grid cell for one radio; column and row become pixels through the constants below.
struct Choice
{
    const char* text;
    int column;
    int row;
};

// The radios in three columns; "5분전" and "15분전" are placed under "정시
// 알람" when the pane opens.
constexpr Choice kChoices[CCfgScheduleAlarmDlg::kChoiceCount] = {
    {"알람 없음", 0, 0}, {"정시 알람", 0, 1}, {"5분전", 1, 3},   {"15분전", 1, 4}, {"30분전", 1, 1},
    {"1시간전", 1, 2},   {"1일전", 2, 1},     {"3일전", 2, 2},   {"1주일전", 2, 3},
};
constexpr int kLeft = 20;
constexpr int kColumnWidth = 120;
constexpr int kTop = 14;
constexpr int kCfgScheduleAlarmDlgRowHeight = 30;
constexpr int kRadioWidth = 100;
constexpr int kRadioHeight = 22;

} // namespace

CCfgScheduleAlarmDlg::CCfgScheduleAlarmDlg(QWidget* parent)
    : CCfgPane(parent)
    , m_group(new QButtonGroup(this))
{
    for (int i = 0; i < kChoiceCount; ++i) {
        const Choice& c = kChoices[i];
        // Example: column 1, row 3 gives x = 20 + 120 = 140 and y = 14 + 3 × 30 = 104; the control
        // id is IDC_FIRST_CHOICE plus the index.
        auto* radio = AddText<QRadioButton>(
            IDC_FIRST_CHOICE + i, QString::fromUtf8(c.text),
            QRect(kLeft + c.column * kColumnWidth, kTop + c.row * kCfgScheduleAlarmDlgRowHeight, kRadioWidth, kRadioHeight));
        m_group->addButton(radio, i);
    }
}

BOOL CCfgScheduleAlarmDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    if (m_record && m_dataType != 5000)
        m_choice = qMin<int>(m_record->Alarm, kChoiceCount - 1);
    m_group->button(m_choice)->setChecked(true);
    // "5분전" and "15분전" stand in the column of "정시 알람", in the rows of
    // "3일전" and "1주일전", keeping their width and those rows' height.
    QWidget* onTime = Control(1121);
    // Ids are 1120 plus the index: indices 2 and 3 (1122, 1123) take the rows of indices 7 and 8
    // (1127, 1128), beside index 1 (1121).
    const struct { int moved, row; } moves[] = {{1122, 1127}, {1123, 1128}};
    for (const auto& m : moves) {
        QWidget* moved = Control(m.moved);
        QWidget* row = Control(m.row);
        moved->setGeometry(onTime->x(), row->y(), moved->width(), row->height());
    }
    return TRUE;
}

int CCfgScheduleAlarmDlg::GetChoice() const
{
    // checkedId is -1 when no radio is checked, which is read as choice 0.
    return IsInitialized() ? qMax(0, m_group->checkedId()) : m_choice;
}

bool CCfgScheduleAlarmDlg::Save()
{
    m_choice = GetChoice();
    if (!m_record || m_dataType == 5000)
        return true;
    m_record->Alarm = WORD(qMin(m_choice, kChoiceCount - 1));
    return true;
}

void CCfgScheduleAlarmDlg::TabKey(bool backward, QWidget*)
{
    SendMessage(TabNavTarget(backward), UM_PANE_TAB_NAV, backward ? 1 : 0);
}

void CCfgScheduleAlarmDlg::FocusFirst()
{
    if (QAbstractButton* checked = m_group->checkedButton())
        checked->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::TabFocusReason);
}
