/*
 * Edits the four weekly goal texts of a CWeeklyVellicor record, one single-line box each. The
 * boxes are made in OnInitDialog rather than in the constructor, so Edit returns null until the
 * pane is initialised. Validate reads the boxes into m_texts, checks them, and only then writes
 * them into the record through Field.
 */
#include "dialogs/CfgBodyTranningDlg.h"

#include <QLabel>

#include "common/TextUtil.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/CommonEditCtrl.h"

namespace {

constexpr int kIds[4] = {CCfgBodyTranningDlg::IDC_PHYSICAL, CCfgBodyTranningDlg::IDC_SOCIAL,
                         CCfgBodyTranningDlg::IDC_MENTAL, CCfgBodyTranningDlg::IDC_SPIRITUAL};

// Maps an index to a record field: 0 physical, 1 social, 2 mental, and any other value spiritual;
// this is the same order as kIds and the labels.
QString* Field(CWeeklyVellicor& plan, int index)
{
    switch (index) {
    case 0: return &plan.Physically;
    case 1: return &plan.Social;
    case 2: return &plan.Mental;
    default: return &plan.Spiritual;
    }
}

} // namespace

CCfgBodyTranningDlg::CCfgBodyTranningDlg(QWidget* parent)
    : CCfgPane(parent)
{
}

QList<int> CCfgBodyTranningDlg::FocusChain() const
{
    return {IDC_PHYSICAL, IDC_SOCIAL, IDC_MENTAL, IDC_SPIRITUAL};
}

BOOL CCfgBodyTranningDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    static const char* const labels[4] = {"신체적", "사회적", "정신적", "영   적"};
    // The width is at least 200; for example, a 430-wide pane gives boxes 340 wide at x 75, in
    // rows at y 40, 74, 108 and 142.
    const int width = qMax(200, this->width());
    auto* hint = new QLabel(QStringLiteral("신체적, 사회.감정적, 정신적, 영적으로 한 주간의 목표를 작성 합니다."), this);
    hint->setGeometry(10, 10, width - 20, 18);
    for (int i = 0; i < 4; ++i) {
        const int y = 40 + i * 34;
        auto* label = new QLabel(QString::fromUtf8(labels[i]), this);
        label->setGeometry(10, y + 2, 60, 20);
        m_edits[i] = Add<CCommonEditCtrl>(kIds[i], QRect(75, y, width - 90, 24));
        if (m_record) {
            // A line of the sheet: line breaks become blanks, tabs four blanks.
            m_edits[i]->setText(ExpandTabs(ReplaceLineBreaks(*Field(*m_record, i))));
            // Puts the cursor at the end of the loaded text.
            m_edits[i]->setCursorPosition(m_edits[i]->text().size());
        }
        m_edits[i]->show();
    }
    return TRUE;
}

void CCfgBodyTranningDlg::ReadControls()
{
    for (int i = 0; i < 4; ++i) {
        // Skips boxes not yet made, which keep the text read before.
        if (m_edits[i])
            m_texts[i] = m_edits[i]->text();
    }
}

bool CCfgBodyTranningDlg::Validate()
{
    ReadControls();
    if (!m_record)
        return false;
    bool any = false;
    for (const QString& text : m_texts)
        any = any || !text.isEmpty();
    if (!any) {
        CUserPrompt::Current().ShowMessage(IDS_10095, CUserPrompt::LayoutOk, this);
        return false;
    }
    // Reached only with a record and at least one non-empty box, so a refused validation leaves
    // the record untouched.
    for (int i = 0; i < 4; ++i)
        *Field(*m_record, i) = m_texts[i];
    return true;
}
