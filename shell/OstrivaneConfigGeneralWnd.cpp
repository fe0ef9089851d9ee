/*
 * Runs the general settings page: start-view radios, the month view's first weekday, a
 * transparency slider and a background colour combo, all backed by one COstrivaneConfig.
 * LoadSettings turns the stored 1-based values into 0-based member indexes, and ShowSettings
 * pushes the members into the controls with m_filling set, so combo signals raised by that fill
 * are not taken as user choices. User actions update the members; colour and transparency are
 * previewed at once. SaveSettings writes the members back 1-based, and DestroyWindow restores the
 * stored colour when a chosen one was never saved. UM_CONFIG_LOAD reloads and redisplays;
 * UM_CONFIG_APPLY saves.
 */
#include "shell/OstrivaneConfigGeneralWnd.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/FrameUtil.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/TrellaneApp.h"
#include "ui/CommonComboBox.h"
#include "ui/GroupBox.h"

namespace {

// The position of each name is its button id in the group, and that position plus 1 is the stored
// start window, so the order must follow the stored ids.
const char* const kStartViewNames[COstrivaneConfigGeneralWnd::kStartViewCount] = {
    "Day", "Week", "Month", "WeeklyVellicor", "주요업무", "목표 설정", "사명서", "기록사항"};

// A group frame with its caption at the top left.
QWidget* AddGroup(QWidget* parent, const QString& caption, const QRect& rect)
{
    // The caption label is created as a sibling on the parent rather than inside the box, placed 8
    // px in and 4 px down from the box's corner; only the box is returned.
    auto* box = new CGroupBox(parent);
    box->setGeometry(rect);
    auto* label = new QLabel(caption, parent);
    label->setGeometry(rect.left() + 8, rect.top() + 4, rect.width() - 16, 16);
    return box;
}

} // namespace

COstrivaneConfigGeneralWnd::COstrivaneConfigGeneralWnd(QWidget* parent)
    : CConfigPage(parent)
{
    CConfigPage::PreparePage(this);
}

int COstrivaneConfigGeneralWnd::GetStartViewIndex() const
{
    // Before the radios exist this is the loaded member value; once they exist it is -1 when no
    // radio is checked.
    return m_startGroup ? m_startGroup->checkedId() : m_startView;
}

int COstrivaneConfigGeneralWnd::GetDayOfWeekIndex() const
{
    // Before the combo exists this is the loaded member value; once it exists it is -1 when the
    // combo has no current item.
    return m_dayOfWeekCombo ? m_dayOfWeekCombo->currentIndex() : m_dayOfWeek;
}

void COstrivaneConfigGeneralWnd::LoadSettings()
{
    // Below 1 shows the day view (and is stored as such), 9 or more the week
    // view; the rest are the view ids 1-8.
    const int startWindow = m_config.GetStartWindow();
    // Examples: a stored 4 gives index 3 (WeeklyVellicor), 0 gives index 0, and 12 gives index 1.
    m_startView = startWindow >= 9 ? 1 : startWindow < 1 ? 0 : startWindow - 1;
    m_transparency = m_config.GetTransparentLevel();
    m_colorIndex = GetBGColorIndex(FALSE);
    const int dayOfWeek = m_config.GetDayOfTheWeek();
    // Only the stored values 1 and 2 map to their own entries, e.g. 2 gives index 1; any other
    // value shows the first entry.
    m_dayOfWeek = dayOfWeek < 1 || dayOfWeek > 2 ? 0 : dayOfWeek - 1;
}

BOOL COstrivaneConfigGeneralWnd::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    LoadSettings();

    AddGroup(this, QStringLiteral("시작화면"), QRect(0, 0, 390, 82));
    m_startGroup = new QButtonGroup(this);
    for (int i = 0; i < kStartViewCount; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(kStartViewNames[i]), this);
        radio->setObjectName(QString::number(IDC_START_FIRST + i));
        // Four columns, the last one wide enough for "WeeklyVellicor".
        static constexpr int kColumnLeft[4] = {12, 92, 172, 262};
        static constexpr int kColumnWidth[4] = {78, 78, 88, 120};
        // i % 4 picks the column and i / 4 the row; e.g. i = 5 lands in column 1 at x 92 and row 1
        // at y 50.
        radio->setGeometry(kColumnLeft[i % 4], 24 + (i / 4) * 26, kColumnWidth[i % 4], 22);
        m_startGroup->addButton(radio, i);
    }

    AddGroup(this, QStringLiteral("Month 화면 시작 요일"), QRect(0, 90, 390, 56));
    auto* dayLabel = new QLabel(QStringLiteral("시작 요일"), this);
    dayLabel->setObjectName(QStringLiteral("1333"));
    dayLabel->setGeometry(12, 114, 70, 22);
    m_dayOfWeekCombo = new CCommonComboBox(this);
    m_dayOfWeekCombo->setObjectName(QString::number(IDC_DAY_OF_WEEK));
    m_dayOfWeekCombo->setGeometry(90, 114, 120, 22);
    m_dayOfWeekCombo->addItem(StringTableText(IDS_10389));
    m_dayOfWeekCombo->addItem(StringTableText(IDS_10390));

    AddGroup(this, QStringLiteral("투명도"), QRect(0, 154, 390, 56));
    auto* clearLabel = new QLabel(QStringLiteral("투명"), this);
    clearLabel->setObjectName(QStringLiteral("1316"));
    clearLabel->setGeometry(12, 178, 40, 22);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QString::number(IDC_TRANSPARENCY));
    m_slider->setGeometry(56, 178, 270, 22);
    auto* opaqueLabel = new QLabel(QStringLiteral("불투명"), this);
    opaqueLabel->setObjectName(QStringLiteral("1317"));
    opaqueLabel->setGeometry(332, 178, 50, 22);

    AddGroup(this, QStringLiteral("배경색"), QRect(0, 218, 390, 56));
    m_colorCombo = new CCommonComboBox(this);
    m_colorCombo->setObjectName(QString::number(IDC_BGCOLOR));
    m_colorCombo->setGeometry(12, 242, 198, 22);
    // The string ids are consecutive from IDS_10429, so a combo index is the colour index itself.
    for (int i = 0; i < kColorRowCount; ++i)
        m_colorCombo->addItem(StringTableText(IDS_10429 + i));

    // The controls are filled before the handlers are connected, so the first fill triggers none
    // of them; m_filling matters for later reloads.
    ShowSettings();
    connect(m_colorCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            OnColourChange(index);
    });
    connect(m_dayOfWeekCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_dayOfWeek = index;
    });
    // idClicked fires only on user clicks, not on setChecked, so this handler needs no m_filling
    // guard.
    connect(m_startGroup, &QButtonGroup::idClicked, this, [this](int id) { m_startView = id; });
    // The level is taken and previewed only when the slider is released, not at each step of a
    // drag.
    connect(m_slider, &QSlider::sliderReleased, this, [this] { OnTransparencyReleased(); });
    return TRUE;
}

void COstrivaneConfigGeneralWnd::ShowSettings()
{
    if (!m_startGroup)
        return;
    m_filling = true;
    if (QAbstractButton* radio = m_startGroup->button(m_startView))
        radio->setChecked(true);
    m_dayOfWeekCombo->setCurrentIndex(m_dayOfWeek);
    m_colorCombo->setCurrentIndex(m_colorIndex);
    // The range is set before the value because the slider's default range is 0 to 99, which would
    // clamp a stored 100.
    m_slider->setRange(kMinLevel, kMaxLevel);
    m_slider->setValue(m_transparency);
    m_filling = false;
    update();
}

void COstrivaneConfigGeneralWnd::OnColourChange(int index)
{
    // -1 arrives when the combo has no current item, and is ignored.
    if (index < 0)
        return;
    m_colorIndex = index;
    SendMessage(GetMainWindow(), UM_BGCOLOR_CHANGED, WPARAM(index));
    // When the page sits inside another top-level window, that window is told as well, so both
    // preview the colour.
    SendMessage(window() != this ? window() : nullptr, UM_BGCOLOR_CHANGED, WPARAM(index));
}

void COstrivaneConfigGeneralWnd::OnTransparencyReleased()
{
    // Clamped to 10..100 even though the slider range already bounds the value.
    m_transparency = qBound(kMinLevel, m_slider->value(), kMaxLevel);
    // The preview is applied only when the config enables transparency; the "-T" switch, when an
    // application object exists, is passed on as keepOpaque.
    if (m_config.GetEnableTransparentLevel() != 0) {
        const BOOL keepOpaque = theApp ? theApp->ParseSwitch(QStringLiteral("-T")) : FALSE;
        ApplyWindowTransparency(m_transparency, GetMainWindow(), keepOpaque);
    }
}

BOOL COstrivaneConfigGeneralWnd::SaveSettings()
{
    if (m_startGroup) {
        // qMax turns a -1 (nothing selected) into 0, so every value stored below is at least 1.
        m_startView = qMax(0, m_startGroup->checkedId());
        m_dayOfWeek = qMax(0, m_dayOfWeekCombo->currentIndex());
        m_colorIndex = qMax(0, m_colorCombo->currentIndex());
    }
    // Each value is stored whole or not at all; the first that cannot be
    // stored ends the save, and the window says so. Where this process has
    // no settings file of its own (its data is another's place now), there
    // is nothing to store, as before.
    const BOOL stored = m_config.SetStartWindow(m_startView + 1) && m_config.SetTransparentLevel(m_transparency)
                        && m_config.SetDayOfTheWeek(m_dayOfWeek + 1) && m_config.SetBGColor(m_colorIndex);
    // Later readers in this run see the colour stored.
    GetBGColorIndex(TRUE);
    return stored || m_config.PathNow().isEmpty();
}

BOOL COstrivaneConfigGeneralWnd::DestroyWindow()
{
    // The comparison is with the colour stored now, so a colour that was applied is not reverted;
    // the page is only hidden, not deleted.
    const int stored = GetBGColorIndex(TRUE);
    if (m_colorIndex != stored)
        SendMessage(GetMainWindow(), UM_BGCOLOR_CHANGED, WPARAM(stored));
    hide();
    return TRUE;
}

LRESULT COstrivaneConfigGeneralWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_CONFIG_LOAD:
        // Reloading replaces unapplied choices with the stored values and shows them again.
        LoadSettings();
        ShowSettings();
        return 1;
    case UM_CONFIG_APPLY:
        return SaveSettings() ? 1 : 0;
    }
    return CConfigPage::OnMessage(msg, wParam, lParam);
}

