#pragma once
// The roles-and-goals pane of the weekly-plan dialog. One page per live
// role link of the working copy, and an empty last page that takes a new
// role; the goals of the page's link are typed into the goal list. The pane
// only changes the working copy: removed goals and roles are marked deleted
// there and stored (or not) with the plan when the dialog saves.
#include <vector>

#include "data/RecordPtrList.h"
#include "dialogs/CfgPane.h"

class CImageRgnButton;
class CMiddleStepListCtrl;
class CPageButton;
class CTrellaneDoc;
class CWLLink;
class CWeeklyVellicor;
class QComboBox;
class QLabel;

// Before a new link of `plan` for the role of `link` is added: when the plan
// already had a link for that role (deleted in the working copy, or stored
// in the file, deleted or not), the new link takes that link's key so that
// storing the plan replaces it instead of reviving it, and the old link's
// live goals join the new link marked deleted. A deleted working-copy link
// leaves the plan. doc may be null (no stored rows are looked at). True when
// an earlier link was found.
bool ReuseEarlierRoleLink(CTrellaneDoc* doc, CWeeklyVellicor& plan, CWLLink& link);

class CCfgVellicorGoalDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum {
        IDC_ROLE_COMBO = 1436,
        IDC_ROLE_SETTINGS = 1397,
        IDC_GOALS_LABEL = 1464,
        IDC_ROLE_ADD = 1437,
        IDC_ROLE_DELETE = 1438,
        IDC_GOALS = 1072
    };
    static constexpr int kPageButtons = 11;

    explicit CCfgVellicorGoalDlg(QWidget* parent = nullptr);
    ~CCfgVellicorGoalDlg() override;

    void SetWeeklyVellicor(CWeeklyVellicor* plan) { m_plan = plan; }
    bool Validate() { return true; }
    void SetCurrentPage(int page);

    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return m_pageCount; }
    int FirstPage() const { return m_firstPage; }
    CWLLink* ShownLink() const;
    CMiddleStepListCtrl* GoalList() const { return m_list; }
    QComboBox* RoleCombo() const { return m_combo; }
    const std::vector<CPageButton*>& PageButtons() const { return m_pages; }

    QList<int> FocusChain() const override;

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPage(bool fromCombo);
    // 1 when the role went (or no role was shown), 0 when the user declined.
    int DeleteRole();
    void DeleteGoals();
    void ChangePage(int key, bool ctrl);
    void SelectRow(int row);
    void Layout();
    void ReadRoles();

    CMiddleStepListCtrl* m_list = nullptr;
    std::vector<CPageButton*> m_pages;
    CRecordPtrList m_roles;
    CWeeklyVellicor* m_plan = nullptr;
    int m_firstPage = 1;
    int m_pageCount = 1;
    int m_currentPage = 1;
    CImageRgnButton* m_addButton = nullptr;
    CImageRgnButton* m_deleteButton = nullptr;
    CImageRgnButton* m_settingsButton = nullptr;
    QString m_lastRoleText;
    QComboBox* m_combo = nullptr;
    QLabel* m_goalsLabel = nullptr;
    bool m_filling = false;
};
