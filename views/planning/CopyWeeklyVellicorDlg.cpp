/*
 * Lets the user pick the week that a weekly plan is copied to: the week after the source plan, a
 * date in the picker, or an existing plan chosen from the box, which mirrors the rows of m_list.
 * Every route goes through ShowTarget, which stores m_target and shows its week range. m_showing
 * is raised while the code itself changes the box or the picker, so their signals are not taken as
 * user choices. OnOK settles the target week, sets m_targetHasPlan when a listed plan already
 * covers it, and asks before accepting.
 */
#include "views/planning/CopyWeeklyVellicorDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include "common/DateUtil.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinContext.h"
#include "ui/CommonListCtrl.h"
#include "ui/DatePickerFormat.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/QDDateTimeCtrl.h"
#include "views/planning/WeeklyPlanUtil.h"

// The target starts as today, with the next-week choice checked; OnInitDialog disables the picker.
CCopyWeeklyVellicorDlg::CCopyWeeklyVellicorDlg(QWidget* parent)
    : CQDDialog(parent)
    , m_target(COleDateTime::GetCurrentTime())
    , m_picker(new CQDDateTimeCtrl(this))
    , m_box(new QListWidget(this))
    , m_nextWeek(new QRadioButton(QStringLiteral("다음 주"), this))
    , m_chosenDate(new QRadioButton(QStringLiteral("복사 날짜"), this))
    , m_targetText(new QLabel(this))
{
    setFixedSize(520, 300);
    SetTitleId(IDS_10021);
    // Static text labels, each named by its numeric id.
    auto label = [this](int id, const char* text, const QRect& rect) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::number(id));
        l->setGeometry(rect);
    };
    label(1473, "데이터가 이미 존재하는 주에 복사하고자", QRect(15, 35, 250, 18));
    label(1474, "하면 오른쪽의 목록을 선택하거나 날짜 ", QRect(15, 53, 250, 18));
    label(1475, "선택을 사용하시면 됩니다.", QRect(15, 71, 250, 18));
    label(1476, "데이터가 없는 주에 복사하시려면 아래의", QRect(15, 97, 250, 18));
    label(1477, "날짜 선택 창에서 해당 주의 날짜를 선택", QRect(15, 115, 250, 18));
    label(1478, "하시면 됩니다.", QRect(15, 133, 250, 18));
    label(1479, "데이터를 복사할 주", QRect(15, 160, 250, 18));
    label(1480, "기존 WeeklyVellicor 목록", QRect(275, 35, 230, 18));
    m_targetText->setObjectName(QString::number(IDC_TARGET_TEXT));
    m_targetText->setGeometry(15, 180, 255, 18);
    m_nextWeek->setObjectName(QString::number(IDC_NEXT_WEEK));
    m_nextWeek->setGeometry(15, 205, 100, 20);
    m_chosenDate->setObjectName(QString::number(IDC_CHOSEN_DATE));
    m_chosenDate->setGeometry(120, 205, 100, 20);
    m_picker->setObjectName(QString::number(IDC_PICKER));
    m_picker->setGeometry(15, 230, 180, 22);
    SetDatePickerFormat(m_picker, FALSE);
    m_box->setObjectName(QString::number(IDC_PLANS));
    m_box->setGeometry(275, 55, 230, 200);
    m_nextWeek->setChecked(true);

    auto* ok = new CImageRgnButton(this, IDOK);
    auto* cancel = new CImageRgnButton(this, IDCANCEL);
    ok->setObjectName(QString::number(IDOK));
    cancel->setObjectName(QString::number(IDCANCEL));
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    ok->SetImage(5, colorIndex);
    cancel->SetImage(6, colorIndex);
    // Placed from the fixed 520 x 300 size: Cancel at (465, 270) and OK at (410, 270).
    cancel->setGeometry(width() - 55, height() - 30, 50, 20);
    ok->setGeometry(width() - 110, height() - 30, 50, 20);

    connect(m_chosenDate, &QRadioButton::clicked, this, [this] { m_picker->setEnabled(true); });
    // Next week disables the picker and makes the target the source plan's start plus 7 days; with
    // no plan at m_sourceRow the target stays as it was.
    connect(m_nextWeek, &QRadioButton::clicked, this, [this] {
        m_picker->setEnabled(false);
        if (CWeeklyVellicor* plan = PlanOfRow(m_sourceRow))
            ShowTarget(AddDays(plan->StartDate, 7));
    });
    // The selection, not the current row: the box makes its first row
    // current when it takes the focus, which is no choice of the user's.
    connect(m_box, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_box->selectedItems();
        // Ignored while the code fills the box or sets the picker.
        if (m_showing || chosen.isEmpty())
            return;
        auto* item = static_cast<CItemData*>(chosen.front()->data(Qt::UserRole).value<void*>());
        if (!item || !item->Record)
            return;
        // Choosing a plan targets its start date and switches to the chosen-date mode with the
        // picker enabled.
        ShowTarget(static_cast<CWeeklyVellicor*>(item->Record)->StartDate);
        m_chosenDate->setChecked(true);
        m_picker->setEnabled(true);
    });
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, [this] {
        // ShowTarget sets the picker itself, which fires this signal again; m_showing keeps that
        // from re-entering.
        if (!m_showing)
            ShowTarget(m_picker->GetTime());
    });
}

CWeeklyVellicor* CCopyWeeklyVellicorDlg::PlanOfRow(int row) const
{
    // Null with no list, a negative row or a row without item data.
    CItemData* item = m_list && row >= 0 ? m_list->GetItemData(row) : nullptr;
    return item ? static_cast<CWeeklyVellicor*>(item->Record) : nullptr;
}

BOOL CCopyWeeklyVellicorDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    m_picker->setEnabled(false);
    // Shows today's week before the box is filled.
    ShowTarget(m_target);
    // Filling the box is no choice of the user's.
    m_showing = true;
    m_box->clear();
    if (m_list) {
        for (int row = 0, n = m_list->GetRowCount(); row < n; ++row) {
            CItemData* item = m_list->GetItemData(row);
            auto* entry = new QListWidgetItem(item ? item->GetDisplayText() : QString());
            entry->setData(Qt::UserRole, QVariant::fromValue<void*>(item));
            m_box->insertItem(row, entry);
        }
    }
    // No row is current, so nothing is chosen until the user picks.
    m_box->setCurrentRow(-1);
    m_showing = false;
    return TRUE;
}

void CCopyWeeklyVellicorDlg::ShowTarget(const COleDateTime& date)
{
    m_target = date;
    COleDateTime first, last;
    // The label shows the whole week around the date, not the date itself.
    GetWeekRange(date, first, last);
    m_targetText->setText(QStringLiteral("%1 ~ %2").arg(FormatDate(first), FormatDate(last)));
    m_showing = true;
    m_picker->SetTime(date);
    m_showing = false;
}

void CCopyWeeklyVellicorDlg::GetTargetWeek(COleDateTime& first, COleDateTime& last) const
{
    // Callers get a week range, whichever day of it m_target falls on.
    GetWeekRange(m_target, first, last);
}

void CCopyWeeklyVellicorDlg::OnOK()
{
    // An enabled picker means the chosen-date mode, whose date overrides m_target. In next-week
    // mode the target already set by ShowTarget stands.
    if (m_picker->isEnabled())
        m_target = m_picker->GetTime();
    COleDateTime first, last;
    GetWeekRange(m_target, first, last);
    m_targetHasPlan = false;
    // True when any listed plan lies in the target week; the flag keeps its value after the dialog
    // closes.
    if (m_list) {
        for (int row = 0, n = m_list->GetRowCount(); row < n; ++row) {
            CWeeklyVellicor* plan = PlanOfRow(row);
            if (plan && weeklyplan::IsPlanOfWeek(*plan, first, last)) {
                m_targetHasPlan = true;
                break;
            }
        }
    }
    // Any answer other than IDOK keeps the dialog open.
    if (m_targetHasPlan
        && CUserPrompt::Current().ShowMessage(IDS_10078, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    CQDDialog::OnOK();
}
