/*
 * Shows the role links of a weekly plan one page at a time, each page listing the goals of one
 * link, with a final extra page for adding a role. ShowPage is the hub: it rereads the roles,
 * applies a role picked in the combo to the shown link (creating a link on the extra page),
 * reloads the goal list and refills the combo with the roles no other link uses. Page buttons,
 * arrow keys on the list and the add and delete commands all move m_currentPage, then rerun
 * ShowPage. ReuseEarlierRoleLink lets a new link take the key and the goals of an earlier link
 * with the same role.
 */
#include "dialogs/CfgVellicorGoalDlg.h"

#include <algorithm>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>

#include "data/QDRecordset.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "data/WeeklyVellicor.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "dialogs/WeeklyVellicorSetDlg.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowUtil.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/PageButton.h"

namespace {

// A single space marks the blank combo entry; picking it on a shown link asks to delete that link.
const QString kBlankRole = QStringLiteral(" ");

// Empty when the link has no role, which ReuseEarlierRoleLink takes as nothing to reuse.
QString RoleKey(const CWLLink& link)
{
    return link.Role ? link.Role->GetGUIDKey() : QString();
}

// Moves the live goals of `from` into `to`, marked deleted.
void TakeGoalsDeleted(CWLLink& from, CWLLink& to, const COleDateTime& now)
{
    // Each goal not already deleted is copied, flagged deleted, stamped with now and owned by to;
    // from itself is left unchanged.
    for (int i = 0, n = from.GetChildCount(); i < n; ++i) {
        auto* goal = static_cast<CWLGoal*>(from.GetChildAt(i));
        if (!goal || goal->IsDelete)
            continue;
        auto* copy = new CWLGoal(*goal);
        copy->IsDelete = 1;
        copy->SetModifyTime(now);
        copy->Owner = &to;
        to.AddDataPos(copy);
    }
}

} // namespace

bool ReuseEarlierRoleLink(CTrellaneDoc* doc, CWeeklyVellicor& plan, CWLLink& link)
{
    const QString roleKey = RoleKey(link);
    if (roleKey.isEmpty())
        return false;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // Looks first in memory for a link of the plan flagged deleted with the same role; the first
    // match gives its key and goals, then RemoveChildren is called on its index.
    for (int i = 0, n = plan.GetChildCount(); i < n; ++i) {
        auto* old = static_cast<CWLLink*>(plan.GetChildAt(i));
        if (!old || old == &link || !old->IsDelete || RoleKey(*old) != roleKey)
            continue;
        link.SetGUIDKey(old->GetGUIDKey());
        TakeGoalsDeleted(*old, link, now);
        plan.RemoveChildren(i);
        return true;
    }
    // Otherwise asks the database for a stored link of this plan and role, which needs a plan key;
    // only the first row is used.
    if (!doc || plan.GetGUIDKey().isEmpty())
        return false;
    CQDRecordsetPtr rs = doc->GetGeneralDatabase().Select(
        QStringLiteral("Select GUIDKey From WLLink Where VellicorGUIDKey=? And RoleGUIDKey=?"),
        {StoredKey(plan.GetGUIDKey()), StoredKey(roleKey)});
    if (!rs || rs->IsEOF())
        return false;
    const QString key = rs->GetValueAt(0).ToString();
    if (key.isEmpty())
        return false;
    // A local link carrying the stored key receives the stored goals, whose deleted copies then go
    // into link.
    CWLLink stored;
    stored.SetGUIDKey(key);
    doc->LoadLinkGoals(&stored, nullptr, 0);
    link.SetGUIDKey(key);
    TakeGoalsDeleted(stored, link, now);
    return true;
}

CCfgVellicorGoalDlg::CCfgVellicorGoalDlg(QWidget* parent)
    : CCfgPane(parent)
{
}

CCfgVellicorGoalDlg::~CCfgVellicorGoalDlg()
{
    if (m_list)
        m_list->ResetList(TRUE);
}

QList<int> CCfgVellicorGoalDlg::FocusChain() const
{
    return {IDC_ROLE_COMBO, IDC_ROLE_SETTINGS, IDC_GOALS, IDC_ROLE_ADD, IDC_ROLE_DELETE};
}

CWLLink* CCfgVellicorGoalDlg::ShownLink() const
{
    // Page p shows the plan's entry at index p - 1; m_pageCount is the entry count plus 1, so the
    // final page's index equals the count.
    return m_plan ? static_cast<CWLLink*>(m_plan->GetAt(m_currentPage - 1)) : nullptr;
}

BOOL CCfgVellicorGoalDlg::OnInitDialog()
{
    CCfgPane::OnInitDialog();
    auto* label = new QLabel(QStringLiteral("역할"), this);
    label->setGeometry(10, 12, 40, 20);
    m_combo = Add<QComboBox>(IDC_ROLE_COMBO, QRect(50, 10, 200, 22));
    m_settingsButton = new CImageRgnButton(this, IDC_ROLE_SETTINGS);
    Place(m_settingsButton, IDC_ROLE_SETTINGS, QRect(260, 10, 20, 20));
    m_settingsButton->SetImage(36, 0);
    m_goalsLabel = new QLabel(QStringLiteral("이번 주 역할 별 할일"), this);
    Place(m_goalsLabel, IDC_GOALS_LABEL, QRect(10, 40, 200, 18));
    m_addButton = new CImageRgnButton(this, IDC_ROLE_ADD);
    // Add and delete start with an empty rect; Layout places them at the bottom.
    Place(m_addButton, IDC_ROLE_ADD, QRect());
    m_addButton->SetImage(0, 0);
    m_deleteButton = new CImageRgnButton(this, IDC_ROLE_DELETE);
    Place(m_deleteButton, IDC_ROLE_DELETE, QRect());
    m_deleteButton->SetImage(2, 0);

    m_list = new CMiddleStepListCtrl(this);
    m_list->Create(QRect(10, 63, 100, 100), this, IDC_GOALS);
    // The list is linked to the OK button only when the top window is a CRecordSettingDlg.
    if (auto* dialog = qobject_cast<CRecordSettingDlg*>(window()))
        m_list->SetLinkedButton(dialog->OkButton());
    m_list->SetContextMenuFlag(FALSE);
    m_list->SetDataType(DT_WLLINK);
    // Routes the list's key events to eventFilter for paging, row moves and Delete.
    m_list->installEventFilter(this);
    CreatePageButtons(m_pages, this, kPageButtons);
    // activated comes from user choices; m_filling also blocks it while ShowPage refills the
    // combo.
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!m_filling)
            ShowPage(true);
    });
    ShowPage(false);
    Layout();
    return TRUE;
}

void CCfgVellicorGoalDlg::resizeEvent(QResizeEvent* event)
{
    CCfgPane::resizeEvent(event);
    // m_list being set shows OnInitDialog has built the controls Layout moves.
    if (m_list)
        Layout();
}

void CCfgVellicorGoalDlg::Layout()
{
    const QRect client = rect();
    // Example: label top 40, height 18, bottom 57, gives list top 63; in a 300-high pane the list
    // is 300 - 35 - 63 = 202 high, add sits at x 10, y 270, and delete at x 10 + 20 + 10 = 40.
    const int top = m_goalsLabel->geometry().bottom() + 1 + 5;
    m_list->setGeometry(client.left() + 10, top, client.width() - 30, client.bottom() + 1 - 35 - top);
    m_addButton->setGeometry(client.left() + 10, client.bottom() + 1 - 30, 20, 20);
    m_deleteButton->setGeometry(m_addButton->geometry().right() + 1 + 10, client.bottom() + 1 - 30, 20, 20);
    LayoutPageButtons(m_pages, kPageButtons, m_firstPage, m_pageCount, m_currentPage, 10, 0);
}

void CCfgVellicorGoalDlg::ReadRoles()
{
    m_roles.RemoveAll(TRUE);
    if (theDoc)
        theDoc->GetData(DT_WLROLE, m_roles);
}

void CCfgVellicorGoalDlg::SetCurrentPage(int page)
{
    // Clamps to 1..m_pageCount (at least 1), then picks the first page of the block of seven
    // holding it: page 7 gives 1, pages 8 and 14 give 8, page 15 gives 15.
    m_currentPage = std::clamp(page, 1, std::max(1, m_pageCount));
    m_firstPage = m_currentPage % 7 == 0 ? m_currentPage - 6 : m_currentPage / 7 * 7 + 1;
    ShowPage(false);
}

void CCfgVellicorGoalDlg::ShowPage(bool fromCombo)
{
    if (!m_list)
        return;
    // Roles are read afresh from the document on each call.
    ReadRoles();
    CWLLink* link = ShownLink();
    QString comboText;
    if (fromCombo) {
        const QString t = m_combo->currentText();
        comboText = t;
        // Picking the role already shown does nothing.
        if (t == m_lastRoleText)
            return;
        if (link && t == kBlankRole) {
            // DeleteRole returns 0 only when the user declines; the page is then redrawn so the
            // combo shows the old role again.
            if (DeleteRole() == 0)
                ShowPage(false);
            return;
        }
        // Replacing the role of a link that already holds goals needs a yes; any other answer
        // redraws the old state.
        if (link && link->GetCount() > 0
            && CUserPrompt::Current().ShowMessage(IDS_10231, CUserPrompt::LayoutYesNo, this) != IDOK) {
            ShowPage(false);
            return;
        }
        CWLRole* found = nullptr;
        for (RecordPos pos = m_roles.GetHeadPosition(); pos;) {
            RecordPos at = pos;
            auto* role = static_cast<CWLRole*>(m_roles.GetNext(pos));
            // Roles match by their text; the first match wins and is taken out of m_roles, to be
            // owned by the link or deleted below.
            if (role && role->Content == t) {
                found = role;
                m_roles.RemoveAt(at, FALSE);
                break;
            }
        }
        if (found && m_plan) {
            const COleDateTime now = COleDateTime::GetCurrentTime();
            if (!link) {
                link = new CWLLink;
                link->SetCreateTime(now);
                // A new link goes after the plan's existing entries in role order.
                link->RoleOrder = m_plan->GetCount();
                link->Owner = m_plan;
                link->Role.reset(found);
                // A role the plan had before gets its old link's key back,
                // so that storing replaces that link rather than reviving it.
                ReuseEarlierRoleLink(theDoc, *m_plan, *link);
                m_plan->AddDataPos(link);
            } else {
                link->Role.reset(found);
            }
            link->SetModifyTime(now);
        } else {
            delete found;
        }
    }
    m_list->ResetList(TRUE);
    if (link && link->Role) {
        m_list->LoadFromRecord(new CItemData(QString(), link), TRUE);
        m_lastRoleText = link->Role->Content;
    } else {
        // With no role on the page the picked text is remembered (empty when not called from the
        // combo), so the same pick is not applied twice.
        m_lastRoleText = comboText;
    }

    // Roles another live link of the week uses are not offered again.
    QStringList used;
    if (m_plan) {
        for (int i = 0, n = m_plan->GetCount(); i < n; ++i) {
            auto* other = static_cast<CWLLink*>(m_plan->GetAt(i));
            if (other && other->Role)
                used << other->Role->Content;
        }
    }
    m_filling = true;
    m_combo->clear();
    for (RecordPos pos = m_roles.GetHeadPosition(); pos;) {
        auto* role = static_cast<CWLRole*>(m_roles.GetNext(pos));
        // The shown link's own role stays listed although it is in used.
        if (role && (role->Content == m_lastRoleText || !used.contains(role->Content)))
            m_combo->addItem(role->Content);
    }
    m_combo->addItem(kBlankRole);
    m_combo->setCurrentIndex(m_combo->findText(m_lastRoleText));
    // When the remembered text is not in the list, the shown link's role text is inserted first
    // and chosen.
    if (m_combo->currentIndex() < 0 && link && link->Role) {
        m_combo->insertItem(0, link->Role->Content);
        m_combo->setCurrentIndex(0);
    }
    m_filling = false;
    // One page per plan entry plus the extra page for a new role.
    m_pageCount = (m_plan ? m_plan->GetCount() : 0) + 1;
    LayoutPageButtons(m_pages, kPageButtons, m_firstPage, m_pageCount, m_currentPage, 10, 0);
}

int CCfgVellicorGoalDlg::DeleteRole()
{
    CWLLink* link = ShownLink();
    // On a page without a link the message is shown and 1 returned, so ShowPage does not redraw.
    if (!link) {
        CUserPrompt::Current().ShowMessage(IDS_10306, CUserPrompt::LayoutOk, this);
        return 1;
    }
    if (CUserPrompt::Current().ShowMessage(IDS_10308, CUserPrompt::LayoutYesNo, this) != IDOK)
        return 0;
    link->SetModifyTime(COleDateTime::GetCurrentTime());
    // The link stays in the plan, flagged deleted; the page count is recomputed and the current
    // page clamped to it.
    link->IsDelete = 1;
    m_pageCount = m_plan->GetCount() + 1;
    m_currentPage = std::min(m_currentPage, m_pageCount);
    ShowPage(false);
    return 1;
}

void CCfgVellicorGoalDlg::DeleteGoals()
{
    CUserPrompt& prompt = CUserPrompt::Current();
    CDataList* goals = m_list->GetChildList();
    if (!goals || goals->GetCount() == 0) {
        prompt.ShowMessage(IDS_10232, CUserPrompt::LayoutOk, this);
        return;
    }
    QList<int> rows;
    // Selected rows with no goal at their index are skipped.
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        if (goals->GetAt(index.row()))
            rows << index.row();
    if (rows.isEmpty()) {
        prompt.ShowMessage(IDS_10233, CUserPrompt::LayoutOk, this);
        return;
    }
    if (prompt.ShowMessage(rows.size() == 1 ? IDS_10235 : IDS_10234, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    // Only the working copy changes: the plan's save stores the deletion,
    // and Cancel leaves the stored goals as they were.
    std::sort(rows.begin(), rows.end());
    // Deleting from the highest row down keeps the lower indices valid.
    for (int i = rows.size() - 1; i >= 0; --i)
        m_list->DeleteRow(rows[i]);
    m_list->viewport()->update();
    m_list->setFocus();
}

void CCfgVellicorGoalDlg::SelectRow(int row)
{
    const int last = m_list->GetRowCount() - 1;
    // Clamped to the last row; an empty list leaves the selection alone. Column 1 becomes current.
    row = std::min(row, last);
    if (row < 0)
        return;
    m_list->selectRow(row);
    m_list->setCurrentIndex(m_list->model()->index(row, 1));
}

void CCfgVellicorGoalDlg::ChangePage(int key, bool ctrl)
{
    int page = m_currentPage;
    // Right and PageDown go forward, the others back; Ctrl jumps seven and the ends wrap. Example
    // with 10 pages: Ctrl+Right from 5 asks for 12, which SetCurrentPage clamps to 10, and Right
    // from 10 goes to 1.
    if (key == Qt::Key_Right || key == Qt::Key_PageDown)
        page = m_currentPage == m_pageCount ? 1 : m_currentPage + (ctrl ? 7 : 1);
    else
        page = m_currentPage == 1 ? m_pageCount : m_currentPage - (ctrl ? 7 : 1);
    // The current row is kept across pages, clamped by SelectRow to the rows of the new page.
    const int mark = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0;
    SetCurrentPage(page);
    SelectRow(mark);
    m_list->setFocus();
}

bool CCfgVellicorGoalDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return CCfgPane::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // They act when released, like the list they replace.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            ChangePage(key->key(), ctrl);
        // Both press and release are consumed, so the list never handles these keys itself.
        return true;
    default:
        break;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int mark = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
    switch (key->key()) {
    case Qt::Key_Delete:
        DeleteGoals();
        return true;
    case Qt::Key_Down:
        // Down on the second-to-last row (row 3 of 5) turns to the next page and selects its first
        // row, wrapping from the last page to page 1.
        if (mark >= 0 && mark + 2 == m_list->GetRowCount()) {
            SetCurrentPage(m_currentPage == m_pageCount ? 1 : m_currentPage + 1);
            SelectRow(0);
            return true;
        }
        return false;
    case Qt::Key_Up:
        // Up on the first row goes to the last row of the previous page, wrapping from page 1 to
        // the last page.
        if (mark == 0) {
            SetCurrentPage(m_currentPage == 1 ? m_pageCount : m_currentPage - 1);
            SelectRow(m_list->GetRowCount() - 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

LRESULT CCfgVellicorGoalDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_ROLE_ADD:
        // Add goes to the last page, the one without a link where a role can be chosen.
        SetCurrentPage(m_pageCount);
        return 1;
    case IDC_ROLE_DELETE:
        DeleteRole();
        return 1;
    case IDC_ROLE_SETTINGS:
        // After the roles are edited the page is redrawn so the combo shows the current roles.
        WeeklyPlanDialogs().editRoles(this);
        ShowPage(false);
        return 1;
    default:
        break;
    }
    // The page buttons hold kPageButtons consecutive ids from ID_PAGE_BUTTON_FIRST.
    if (id >= UINT(ID_PAGE_BUTTON_FIRST) && id < UINT(ID_PAGE_BUTTON_FIRST + kPageButtons)) {
        PageButtonCommand(id, kPageButtons, m_firstPage, m_pageCount, m_currentPage);
        ShowPage(false);
        return 1;
    }
    return CCfgPane::OnCommand(id, code);
}

LRESULT CCfgVellicorGoalDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // UM_SUBITEM_CHANGED is consumed here and never reaches CCfgPane.
    if (msg == UM_SUBITEM_CHANGED)
        return 1;
    return CCfgPane::OnMessage(msg, wParam, lParam);
}
