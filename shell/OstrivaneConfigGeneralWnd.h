#pragma once
// Page 0 of the settings window: the view the planner starts with, the first
// day of the week of the month view, the main window's transparency and the
// colour scheme, all in "KVE.ini". Transparency and colour are previewed on
// screen while the user tries them and stored only on apply; a colour that
// was only previewed is put back when the window closes.
#include <QPointer>

#include "common/OstrivaneConfig.h"
#include "platform/WinTypes.h"
#include "ui/ConfigPage.h"

class QButtonGroup;
class QComboBox;
class QSlider;

class COstrivaneConfigGeneralWnd : public CConfigPage
{
    Q_OBJECT
public:
    enum {
        IDC_START_FIRST = 1299, // radios 1299-1306: Day ... 기록사항
        IDC_TRANSPARENCY = 1315,
        IDC_DAY_OF_WEEK = 1334,
        IDC_BGCOLOR = 1428,
    };
    static constexpr int kStartViewCount = 8;
    static constexpr int kMinLevel = 10;
    static constexpr int kMaxLevel = 100;

    explicit COstrivaneConfigGeneralWnd(QWidget* parent = nullptr);

    // The values the page holds (what apply would store, minus one where the
    // ini value counts from 1).
    int GetStartViewIndex() const;
    int GetDayOfWeekIndex() const;
    int GetTransparencyLevel() const { return m_transparency; }
    int GetColorIndexChosen() const { return m_colorIndex; }

    QSlider* GetSlider() const { return m_slider; }
    QComboBox* GetDayOfWeekCombo() const { return m_dayOfWeekCombo; }
    QComboBox* GetColorCombo() const { return m_colorCombo; }
    QButtonGroup* GetStartViewGroup() const { return m_startGroup; }

    // The close path: when the chosen colour differs from the stored one
    // (only previewed), the main window is sent the stored one again.
    BOOL DestroyWindow();

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadSettings();
    void ShowSettings();
    BOOL SaveSettings();
    void OnColourChange(int index);
    void OnTransparencyReleased();

    int m_dayOfWeek = 0;
    COstrivaneConfig m_config;
    int m_colorIndex = 0;
    int m_startView = 0;
    QPointer<QComboBox> m_dayOfWeekCombo;
    QPointer<QComboBox> m_colorCombo;
    int m_transparency = 1;
    QPointer<QSlider> m_slider;
    QPointer<QButtonGroup> m_startGroup;
    bool m_filling = false;
};
