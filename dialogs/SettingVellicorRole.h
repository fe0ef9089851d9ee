#pragma once
// The role editor: the list of every live role of the weekly plans, typed
// directly into the rows. Deleting roles (Delete key, after the question)
// stores the deletion at once; OK stores the roles changed since the dialog
// opened, all in one transaction, unless two live roles share a name.
#include <QSet>

#include "data/DataList.h"
#include "dialogs/TextRecordDlg.h"

class CBaseData;
class CMiddleStepListCtrl;
class QLabel;

class CSettingVellicorRole : public CTextRecordDlg
{
    Q_OBJECT
public:
    enum { IDC_ROLES = 1072, IDC_HINT = 1463 };

    explicit CSettingVellicorRole(QWidget* parent = nullptr);
    ~CSettingVellicorRole() override;

    CMiddleStepListCtrl* RoleList() const { return m_list; }
    const CDataList& Roles() const { return m_roles; }
    // Delete key: asks and soft-deletes the selected roles.
    void DeleteSelectedRoles();

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDataList m_roles;
    CMiddleStepListCtrl* m_list;
    QLabel* m_hint;
    // Roles typed or edited since opening (whole-second times cannot tell).
    QSet<CBaseData*> m_changed;
};
