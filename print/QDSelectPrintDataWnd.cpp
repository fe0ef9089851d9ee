/*
 * Lets the user choose which report to print or preview, over what range and on which paper
 * orientation. Each control's object name is its numeric id, so Control(id), NextTabStop and
 * eventFilter can find controls and move focus by id. The kind handler sets the range, orientation
 * and layout for each kind. The date, year and month handlers keep the start at or before the end,
 * and m_updating stops their own changes from calling them back. OnPrintOrPreview reads and checks
 * the controls, then ends the dialog with the button's id.
 */
#include "print/QDSelectPrintDataWnd.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

#include "platform/StringTable.h"
#include "platform/gui/QtTranslations.h"
#include "print/PrintEnvironment.h"
#include "ui/ImageRgnButton.h"

namespace {

// Matches the year span of the date edits' range set in the constructor.
constexpr int kMinYear = 1900;
constexpr int kMaxYear = 2440;
// The buttons' cells in image 2005 (normal, pressed and hot side by side).
const QRect kPreviewCell(0, 458, 50, 20);
const QRect kPrintCell(0, 480, 50, 20);
const QRect kCancelCell(0, 524, 50, 20);

// Builds a time at the given hour, minute and second on the QDate's day; ToQDate drops the time
// again.
COleDateTime FromQDate(const QDate& d, int h, int m, int s)
{
    return COleDateTime(d.year(), d.month(), d.day(), h, m, s);
}

QDate ToQDate(const COleDateTime& t)
{
    return QDate(t.GetYear(), t.GetMonth(), t.GetDay());
}

// Gives the last day of the month, for example 29 for 2024 and 2.
int DaysIn(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

} // namespace

// Builds every control with the dialog as its direct parent, so Control can find each one by id.
// The range area's geometry is left to LayoutRangeArea.
CQDSelectPrintDataWnd::CQDSelectPrintDataWnd(QWidget* parent, BOOL printMode, const QStringList& groups,
                                             const CSkinAtlas* art)
    : CQDDialog(parent), m_printMode(printMode), m_groups(groups), m_art(art)
{
    setObjectName(QStringLiteral("200"));
    SetTitle(StringTableText(printMode ? 2006 : 2007));
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);

    auto* note = new QLabel(QStringLiteral("인쇄 작업은 우선업무/예정일정/기록사항/사명서만 가능합니다."), this);
    Add(note, 1005)->setGeometry(15, 32, 390, 18);

    auto* kindBox = new QGroupBox(QStringLiteral("인쇄 항목"), this);
    Add(kindBox, 1006)->setGeometry(10, 52, 400, 70);
    m_kindGroup = new QButtonGroup(this);
    const char* kinds[] = {"우선업무", "예정일정", "기록사항", "사명서", "월간 일정"};
    for (int i = 0; i < 5; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kinds[i]), this);
        // Four radios fit in a row, so the fifth (i = 4) wraps to x 20, y 96.
        Add(radio, IDC_KIND_FIRST + i)->setGeometry(20 + (i % 4) * 95, 72 + (i / 4) * 24, 92, 22);
        m_kindGroup->addButton(radio, i);
    }

    m_rangeBox = new QGroupBox(QStringLiteral("인쇄 범위"), this);
    Add(m_rangeBox, 1014)->setGeometry(10, 128, 400, 140);
    m_rangeGroup = new QButtonGroup(this);
    const char* ranges[] = {"오늘", "기간 선택", "전체", "월간 일정 출력 기간"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(ranges[i]), this);
        // These radios get no geometry here; LayoutRangeArea places them according to the kind.
        Add(radio, IDC_RANGE_TODAY + i);
        m_rangeGroup->addButton(radio, i);
    }
    const QDate low(1900, 12, 1), high(2440, 12, 1);
    m_startDate = new QDateEdit(this);
    m_endDate = new QDateEdit(this);
    for (QDateEdit* edit : {m_startDate, m_endDate}) {
        edit->setCalendarPopup(true);
        UsePlannerCalendarLook(edit->calendarWidget());
        edit->setDateRange(low, high);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->installEventFilter(this);
    }
    Add(m_startDate, IDC_START_DATE);
    Add(m_endDate, IDC_END_DATE);
    m_tilde = new QLabel(QStringLiteral(" ~ "), this);
    Add(m_tilde, 1013);
    m_startLabel = new QLabel(QStringLiteral("시작"), this);
    Add(m_startLabel, 2020);
    m_endLabel = new QLabel(QStringLiteral("종료"), this);
    Add(m_endLabel, 2021);
    m_startYear = new QSpinBox(this);
    m_endYear = new QSpinBox(this);
    for (QSpinBox* spin : {m_startYear, m_endYear})
        spin->setRange(kMinYear, kMaxYear);
    Add(m_startYear, IDC_START_YEAR);
    Add(m_endYear, IDC_END_YEAR);
    m_startMonth = new QComboBox(this);
    m_endMonth = new QComboBox(this);
    Add(m_startMonth, IDC_START_MONTH);
    Add(m_endMonth, IDC_END_MONTH);
    m_groupLabel = new QLabel(QStringLiteral("그룹"), this);
    Add(m_groupLabel, 2019);
    m_groupCombo = new QComboBox(this);
    Add(m_groupCombo, IDC_GROUP);

    auto* orientationBox = new QGroupBox(QStringLiteral("프린트 용지 방향 설정"), this);
    Add(orientationBox, 2000)->setGeometry(10, 274, 400, 48);
    m_orientationGroup = new QButtonGroup(this);
    auto* portrait = new QRadioButton(QStringLiteral("세로 방향"), this);
    auto* landscape = new QRadioButton(QStringLiteral("가로 방향"), this);
    Add(portrait, IDC_PORTRAIT)->setGeometry(20, 294, 120, 22);
    Add(landscape, IDC_LANDSCAPE)->setGeometry(150, 294, 120, 22);
    m_orientationGroup->addButton(portrait, 0);
    m_orientationGroup->addButton(landscape, 1);

    Add(new QLabel(QStringLiteral("월간 일정은 선택한 기간에 해당하는 데이터를 "), this), 1018)
        ->setGeometry(15, 326, 400, 16);
    Add(new QLabel(QStringLiteral("프로그램의 Month탭 화면과 동일하게 출력합니다."), this), 1019)
        ->setGeometry(15, 342, 400, 16);

    m_previewButton = new CImageRgnButton(this, IDC_PREVIEW);
    m_printButton = new CImageRgnButton(this, 1);
    m_cancelButton = new CImageRgnButton(this, 2);
    const struct {
        CImageRgnButton* button;
        int id;
        QRect cell;
        int tip;
        const char* text;
    } buttons[] = {{m_previewButton, IDC_PREVIEW, kPreviewCell, 2013, "미리보기(&V)"},
                   {m_printButton, 1, kPrintCell, 2012, "인쇄(&P)"},
                   {m_cancelButton, 2, kCancelCell, 2010, "취소(&C)"}};
    for (const auto& b : buttons) {
        Add(b.button, b.id);
        b.button->setAccessibleName(QString::fromUtf8(b.text));
        b.button->SetNotifyParent(TRUE);
        b.button->SetToolTipId(UINT(b.tip));
        b.button->setFocusPolicy(Qt::StrongFocus);
        b.button->resize(50, 20);
        // Without art, the buttons get no image cell.
        if (m_art)
            b.button->SetImageCell(b.cell, m_art);
        b.button->installEventFilter(this);
    }
    // These controls and the buttons are filtered so eventFilter can redirect Tab and Backtab
    // using NextTabStop.
    for (int id : {IDC_PORTRAIT, IDC_LANDSCAPE, IDC_RANGE_PERIOD, IDC_RANGE_MONTH, IDC_START_YEAR})
        Control(id)->installEventFilter(this);
    m_endMonth->installEventFilter(this);

    connect(m_kindGroup, &QButtonGroup::idClicked, this, [this](int kind) { OnKind(kind); });
    connect(m_rangeGroup, &QButtonGroup::idClicked, this, [this](int range) { OnRange(range); });
    connect(m_orientationGroup, &QButtonGroup::idClicked, this, [this](int o) { m_orientation = o; });
    connect(m_startDate, &QDateEdit::dateChanged, this, [this] { OnStartDateChanged(); });
    connect(m_endDate, &QDateEdit::dateChanged, this, [this] { OnEndDateChanged(); });
    connect(m_startYear, &QSpinBox::valueChanged, this, [this](int y) { OnStartYearChanged(y); });
    connect(m_endYear, &QSpinBox::valueChanged, this, [this](int y) { OnEndYearChanged(y); });
    connect(m_startMonth, &QComboBox::activated, this, [this](int i) { OnStartMonth(i); });
    connect(m_endMonth, &QComboBox::activated, this, [this](int i) { OnEndMonth(i); });
    connect(m_previewButton, &QAbstractButton::clicked, this, [this] { OnPrintOrPreview(true); });
    connect(m_printButton, &QAbstractButton::clicked, this, [this] { OnPrintOrPreview(false); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { EndCancelled(); });

    // The starting choices: priority tasks, today, portrait, this month.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_periodStart = now;
    m_periodEnd = now;
    m_monthStart = COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0);
    m_monthEnd = COleDateTime(now.GetYear(), now.GetMonth(), DaysIn(now.GetYear(), now.GetMonth()), 23, 59, 59);
    // m_updating stops the date and year handlers from clamping while the first values go in. The
    // month combos only answer activated, which these programmatic index changes do not emit.
    m_updating = true;
    m_startDate->setDate(ToQDate(now));
    m_endDate->setDate(ToQDate(now));
    m_startYear->setValue(now.GetYear());
    m_endYear->setValue(now.GetYear());
    // The month names come from string ids 10171 to 10182, for months 1 to 12.
    for (int m = 1; m <= 12; ++m) {
        m_startMonth->addItem(StringTableText(10170 + m));
        m_endMonth->addItem(StringTableText(10170 + m));
    }
    m_startMonth->setCurrentIndex(now.GetMonth() - 1);
    m_endMonth->setCurrentIndex(now.GetMonth() - 1);
    m_groupCombo->addItem(StringTableText(10221));
    const QString other = StringTableText(10222);
    // The host group whose name equals string 10222 is skipped in the loop, so that entry appears
    // exactly once, at the end of the list.
    for (const QString& g : m_groups)
        if (g != other)
            m_groupCombo->addItem(g);
    m_groupCombo->addItem(other);
    m_groupCombo->setCurrentIndex(0);
    m_updating = false;
    // setChecked does not emit idClicked, so OnKind and OnRange do not run here, and m_kind,
    // m_range and m_orientation keep their initial values until the user clicks.
    m_kindGroup->button(0)->setChecked(true);
    m_rangeGroup->button(0)->setChecked(true);
    m_orientationGroup->button(0)->setChecked(true);
}

CQDSelectPrintDataWnd::~CQDSelectPrintDataWnd() = default;

// Returns the control so the caller can chain setGeometry. Control returns null when no direct
// child has that id as its name.
QWidget* CQDSelectPrintDataWnd::Add(QWidget* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}

QWidget* CQDSelectPrintDataWnd::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// An unknown kind falls back to the schedule report, 5010. Kind 4, the month grid, maps to 5120.
int CQDSelectPrintDataWnd::ReportTypeOfKind(int kind)
{
    switch (kind) {
    case 0: return 5000;
    case 1: return 5010;
    case 2: return 5020;
    case 3: return 5060;
    case 4: return 5120;
    default: return 5010;
    }
}

BOOL CQDSelectPrintDataWnd::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    SetTitle(StringTableText(m_printMode ? 2023 : 2022));
    // Cancel 60 in from the right and 30 up from the bottom; print (print
    // runs only) and preview each 60 further left.
    int x = width() - 60;
    const int y = height() - 30;
    m_cancelButton->move(x, y);
    if (m_printMode) {
        x -= 60;
        m_printButton->move(x, y);
        m_printButton->show();
    } else {
        m_printButton->hide();
    }
    x -= 60;
    m_previewButton->move(x, y);
    LayoutRangeArea();
    if (!m_printMode)
        m_previewButton->setFocus();
    return TRUE;
}

LRESULT CQDSelectPrintDataWnd::OnCommand(UINT id, UINT code)
{
    // The image buttons report through their clicked() signal.
    if (id == 1 || id == IDC_PREVIEW)
        return 1;
    if (id == 2) {
        EndCancelled();
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

// The month kind forces the month-period range and landscape. Leaving the month kind while that
// range is chosen falls back to today. Every other kind sets portrait. The orientation radio is
// checked by hand because setChecked emits no idClicked to update it.
void CQDSelectPrintDataWnd::OnKind(int kind)
{
    m_kind = kind;
    if (kind == 4) {
        OnRange(3);
        m_orientation = 1;
    } else {
        if (m_range == 3) {
            OnRange(0);
        }
        m_orientation = 0;
    }
    m_orientationGroup->button(m_orientation)->setChecked(true);
    LayoutRangeArea();
}

void CQDSelectPrintDataWnd::OnRange(int range)
{
    m_range = range;
    m_rangeGroup->button(range)->setChecked(true);
    // Choosing today puts both date edits on today, guarded so the clamp handlers do not run.
    if (range == 0) {
        const QDate today = ToQDate(COleDateTime::GetCurrentTime());
        m_updating = true;
        m_startDate->setDate(today);
        m_endDate->setDate(today);
        m_updating = false;
    }
}

void CQDSelectPrintDataWnd::LayoutRangeArea()
{
    const QRect box = m_rangeBox->geometry();
    const int x = box.left() + 10;
    int y = box.top() + 30;
    const bool month = m_kind == 4;
    // This loop relies on the range ids from IDC_RANGE_TODAY to IDC_RANGE_ALL being consecutive.
    for (int id = IDC_RANGE_TODAY; id <= IDC_RANGE_ALL; ++id)
        Control(id)->setVisible(!month);
    for (QWidget* w : std::initializer_list<QWidget*>{m_startDate, m_endDate, m_tilde})
        w->setVisible(!month);
    for (QWidget* w : std::initializer_list<QWidget*>{Control(IDC_RANGE_MONTH), m_startLabel, m_endLabel, m_startYear,
                                                      m_endYear, m_startMonth, m_endMonth})
        w->setVisible(month);
    // Only the daily-records kind (2) shows the group choice.
    const bool group = m_kind == 2;
    m_groupLabel->setVisible(group);
    m_groupCombo->setVisible(group);
    if (!month) {
        Control(IDC_RANGE_TODAY)->setGeometry(x, y, 120, 22);
        y += 26;
        Control(IDC_RANGE_PERIOD)->setGeometry(x, y, 90, 22);
        // As wide as the date in the dialog's font needs, 90 at least.
        const int picker = std::max(90, m_startDate->sizeHint().width());
        m_startDate->setGeometry(x + 95, y, picker, 22);
        m_tilde->setGeometry(x + 97 + picker, y, 15, 22);
        m_endDate->setGeometry(x + 114 + picker, y, picker, 22);
        y += 26;
        Control(IDC_RANGE_ALL)->setGeometry(x, y, 120, 22);
        y += 26;
        m_groupLabel->setGeometry(x, y, 40, 22);
        m_groupCombo->setGeometry(x + 45, y, 150, 22);
    } else {
        Control(IDC_RANGE_MONTH)->setGeometry(x, y, 200, 22);
        y += 28;
        m_startLabel->setGeometry(x, y, 30, 22);
        m_startYear->setGeometry(x + 35, y, 85, 22);  // the edit (65) with its up-down (20)
        m_startMonth->setGeometry(x + 125, y, 60, 22);
        y += 28;
        m_endLabel->setGeometry(x, y, 30, 22);
        m_endYear->setGeometry(x + 35, y, 85, 22);
        m_endMonth->setGeometry(x + 125, y, 60, 22);
    }
}

void CQDSelectPrintDataWnd::OnStartDateChanged()
{
    if (m_updating)
        return;
    // Moving the start past the end drags the end along. m_updating keeps OnEndDateChanged from
    // answering that change.
    if (m_startDate->date() > m_endDate->date()) {
        m_updating = true;
        m_endDate->setDate(m_startDate->date());
        m_updating = false;
    }
}

void CQDSelectPrintDataWnd::OnEndDateChanged()
{
    if (m_updating)
        return;
    // The mirror of OnStartDateChanged: moving the end before the start pulls the start back.
    if (m_endDate->date() < m_startDate->date()) {
        m_updating = true;
        m_startDate->setDate(m_endDate->date());
        m_updating = false;
    }
}

void CQDSelectPrintDataWnd::OnStartYearChanged(int year)
{
    // Calling setValue runs OnEndYearChanged, whose condition is then false, so the two handlers
    // do not loop.
    if (!m_updating && m_endYear->value() < year)
        m_endYear->setValue(year);
}

void CQDSelectPrintDataWnd::OnEndYearChanged(int year)
{
    if (!m_updating && m_startYear->value() > year)
        m_startYear->setValue(year);
}

void CQDSelectPrintDataWnd::OnStartMonth(int index)
{
    const int year = m_startYear->value();
    m_monthStart = COleDateTime(year, index + 1, 1, 0, 0, 0);
    if (year > m_endYear->value())
        m_endYear->setValue(year);
    // Within the same year, the end month index moves up to the start month when it is earlier.
    if (year == m_endYear->value() && m_endMonth->currentIndex() < index)
        m_endMonth->setCurrentIndex(index);
}

void CQDSelectPrintDataWnd::OnEndMonth(int index)
{
    const int year = m_endYear->value();
    // The end of the month is its last second, for example 2023 with index 1 gives 28 February
    // 23:59:59.
    m_monthEnd = COleDateTime(year, index + 1, DaysIn(year, index + 1), 23, 59, 59);
    if (year < m_startYear->value())
        m_startYear->setValue(year);
    if (year == m_startYear->value() && m_startMonth->currentIndex() > index)
        m_startMonth->setCurrentIndex(index);
}

void CQDSelectPrintDataWnd::ReadControls()
{
    // The period always covers whole days. The today range ignores the edits and uses the current
    // day, from 00:00:00 to 23:59:59.
    m_periodStart = FromQDate(m_startDate->date(), 0, 0, 0);
    m_periodEnd = FromQDate(m_endDate->date(), 23, 59, 59);
    if (m_range == 0) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        m_periodStart = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
        m_periodEnd = COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59);
    }
    // Any checked id other than 1, including none, counts as portrait.
    m_orientation = m_orientationGroup->checkedId() == 1 ? 1 : 0;
}

void CQDSelectPrintDataWnd::OnPrintOrPreview(bool preview)
{
    ReadControls();
    if (m_kind == 4) {
        m_monthStart = COleDateTime(m_startYear->value(), m_startMonth->currentIndex() + 1, 1, 0, 0, 0);
        m_monthEnd = COleDateTime(m_endYear->value(), m_endMonth->currentIndex() + 1, 1, 0, 0, 0);
    }
    // An invalid range shows message 2004 and leaves the dialog open. The month bounds are
    // compared for every kind, not only the month kind.
    if ((m_range == 1 && m_periodStart > m_periodEnd) || m_monthStart > m_monthEnd) {
        IPrintEnvironment::Current().ShowStringMessage(this, 2004);
        return;
    }
    if (m_kind == 2)
        m_groupText = m_groupCombo->currentText();
    // The result is IDC_PREVIEW in preview mode or when the preview button is pressed, and 1 only
    // for the print button in print mode.
    done(!m_printMode || preview ? IDC_PREVIEW : 1);
}

int CQDSelectPrintDataWnd::NextTabStop(int fromId, bool backwards) const
{
    // Returns false when the id names no button.
    auto checked = [this](int id) {
        auto* b = qobject_cast<QAbstractButton*>(Control(id));
        return b && b->isChecked();
    };
    // Returns the id of the next control in this dialog's own tab order, or 0 to leave the default
    // tab handling in place.
    if (!backwards) {
        switch (fromId) {
        case IDC_PORTRAIT:
        case IDC_LANDSCAPE:
            return IDC_PREVIEW;
        case IDC_RANGE_PERIOD:
            return IDC_START_DATE;
        case IDC_START_DATE:
            return IDC_END_DATE;
        case IDC_RANGE_MONTH:
            return IDC_START_YEAR;
        case IDC_END_DATE:
        case IDC_END_MONTH:
            return checked(IDC_PORTRAIT) ? IDC_PORTRAIT : IDC_LANDSCAPE;
        default:
            return 0;
        }
    }
    switch (fromId) {
    case IDC_PORTRAIT:
    case IDC_LANDSCAPE:
        // Going back from the orientation radios lands on the end month when the month controls
        // are showing. Otherwise it lands on the last control of the checked range.
        if (m_endMonth->isEnabled() && m_endMonth->isVisible())
            return IDC_END_MONTH;
        if (checked(IDC_RANGE_ALL))
            return IDC_RANGE_ALL;
        if (checked(IDC_RANGE_PERIOD))
            return IDC_END_DATE;
        if (checked(IDC_RANGE_TODAY))
            return IDC_RANGE_TODAY;
        return 0;
    case IDC_START_YEAR:
        return IDC_RANGE_MONTH;
    case 2:
        return m_printMode ? 1 : IDC_PREVIEW;
    case 1:
        return IDC_PREVIEW;
    case IDC_PREVIEW:
        return checked(IDC_PORTRAIT) ? IDC_PORTRAIT : IDC_LANDSCAPE;
    case IDC_START_DATE:
        return IDC_RANGE_PERIOD;
    default:
        return 0;
    }
}

bool CQDSelectPrintDataWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return CQDDialog::eventFilter(watched, event);
    // A widget whose name is not a number gives id 0, which NextTabStop always maps to 0.
    const int id = widget->objectName().toInt();
    // Focusing either date edit selects the period range, so typing a date implies that range.
    if (event->type() == QEvent::FocusIn && (widget == m_startDate || widget == m_endDate)) {
        OnRange(1);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab may arrive as Tab with the Shift modifier, so both forms count as going
            // backwards.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            const int next = NextTabStop(id, back);
            if (next != 0 && Control(next)) {
                Control(next)->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return or Enter on a focused image button acts like clicking it.
            if (widget == m_cancelButton) {
                EndCancelled();
                return true;
            }
            if (widget == m_previewButton) {
                OnPrintOrPreview(true);
                return true;
            }
            if (widget == m_printButton) {
                OnPrintOrPreview(false);
                return true;
            }
        }
    }
    return CQDDialog::eventFilter(watched, event);
}
