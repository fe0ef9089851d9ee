/*
 * Edits the weekly plans' roles in a list control fed from a private list that is filled from the
 * document. Edits the list reports stamp a role's modify time and mark it in m_changed. The
 * Delete-key path removes confirmed rows from the document and the list at once. SaveRecord
 * refuses duplicate names and then updates only the marked, undeleted roles inside one
 * transaction.
 */
#include "dialogs/SettingVellicorRole.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>

#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "data/WLRole.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/DrawUtil.h"
#include "ui/ItemData.h"

CSettingVellicorRole::CSettingVellicorRole(QWidget* parent)
    : CTextRecordDlg(parent, 0)
    , m_roles(DT_WLROLE)
    , m_list(new CMiddleStepListCtrl(this))
{
    setFixedSize(360, 400);
    SetTitleId(IDS_10029);
    SetPlacementKey(QStringLiteral("VellicorRole"));
    m_hint = new QLabel(this);
    m_hint->setObjectName(QString::number(IDC_HINT));
    m_hint->setTextFormat(Qt::PlainText);
    m_list->hide();
}

CSettingVellicorRole::~CSettingVellicorRole()
{
    m_list->ResetList(TRUE);
}

BOOL CSettingVellicorRole::OnInitDialog()
{
    CTextRecordDlg::OnInitDialog();
    // The hint is broken at blanks in the dialog's own font, which it has
    // only now: the advice of the second and third text reads as one
    // sentence, so it is one paragraph and no word is left alone on a line.
    const int hintWidth = width() - 30;
    const QString hint = QStringLiteral("역할 - 일과 생활의 균형적인 관점에서 현재의 자신의 역활을 설정해주세요.\n"
                                        "너무 많은 역할의 설정보다는 현재의 자신을 가장 잘 표현 할 수 있는 5~7개의"
                                        " 설정을 권장합니다.");
    m_hint->setText(WrapAtBlanks(m_hint->font(), hintWidth, hint).join(u'\n'));
    m_hint->setGeometry(15, 30, hintWidth, m_hint->sizeHint().height());
    PlaceButtons(60, 120);
    m_list->SetLinkedButton(OkButton());
    m_list->SetDataType(DT_WLROLE);
    // The list starts 5 pixels below the hint's last pixel row (bottom() is inclusive, hence the +
    // 1) and ends 35 pixels above the client bottom.
    const int top = m_hint->geometry().bottom() + 1 + 5;
    m_list->Create(QRect(15, top, width() - 30, height() - 35 - top), this, IDC_ROLES);
    // The dialog's own list: the document's shared result list is left alone.
    if (theDoc) {
        CRecordPtrList roles;
        if (theDoc->GetData(DT_WLROLE, roles) == 0) {
            m_roles.AddData(roles);
            roles.RemoveAll(FALSE);
        }
    }
    m_list->LoadFromRecord(new CItemData(QString(), nullptr), &m_roles, TRUE);
    m_list->installEventFilter(this);
    m_list->setFocus();
    return TRUE;
}

LRESULT CSettingVellicorRole::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_SUBITEM_CHANGED) {
        // lParam is the edited row. A row for which GetAt gives no role is ignored, but the
        // message still counts as handled.
        if (CBaseData* role = m_roles.GetAt(int(lParam))) {
            role->SetModifyTime(COleDateTime::GetCurrentTime());
            // Because this is a set, editing the same role twice marks it once.
            m_changed.insert(role);
        }
        return 1;
    }
    return CTextRecordDlg::OnMessage(msg, wParam, lParam);
}

bool CSettingVellicorRole::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedRoles();
        return true;
    }
    return CTextRecordDlg::eventFilter(watched, event);
}

void CSettingVellicorRole::DeleteSelectedRoles()
{
    CUserPrompt& prompt = CUserPrompt::Current();
    if (m_roles.GetCount() == 0) {
        prompt.ShowMessage(IDS_10305, CUserPrompt::LayoutOk, this);
        return;
    }
    QList<int> rows;
    // Only selected rows that map to a role count. Without a selection model no row is taken, and
    // the user hears that nothing is selected.
    if (m_list->selectionModel()) {
        for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
            if (m_roles.GetAt(index.row()))
                rows << index.row();
    }
    if (rows.isEmpty()) {
        prompt.ShowMessage(IDS_10306, CUserPrompt::LayoutOk, this);
        return;
    }
    if (prompt.ShowMessage(rows.size() == 1 ? IDS_10308 : IDS_10307, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    std::sort(rows.begin(), rows.end());
    // Highest row first, so that the rows still to go keep their numbers.
    for (int i = rows.size() - 1; i >= 0; --i) {
        CBaseData* role = m_roles.GetAt(rows[i]);
        // The user confirmed: the deletion is stored now, not with OK.
        if (theDoc && !role->GetGUIDKey().isEmpty() && theDoc->RemoveData(role) != 0)
            break;
        // Unmarking keeps SaveRecord from updating a role that no longer exists.
        m_changed.remove(role);
        m_list->DeleteRow(rows[i]);
    }
    m_list->clearSelection();
    m_list->setFocus();
}

bool CSettingVellicorRole::SaveRecord()
{
    m_list->EndEditing();
    // Names compare exactly. For example, roles A, B, A stop at the second A with the duplicate
    // message, and nothing is saved.
    QSet<QString> names;
    for (int i = 0, n = m_roles.GetCount(); i < n; ++i) {
        const QString& name = static_cast<CWLRole*>(m_roles.GetAt(i))->Content;
        if (names.contains(name)) {
            CUserPrompt::Current().ShowMessage(IDS_10309, CUserPrompt::LayoutOk, this);
            return false;
        }
        names.insert(name);
    }
    if (!theDoc || m_changed.isEmpty())
        return true;
    bool stored = false;
    {
        // The transaction lives only in this block. If it cannot start, or any UpdateData fails,
        // stored is false and Commit is skipped.
        CQDTransaction transaction(theDoc->GetGeneralDatabase());
        stored = transaction.IsActive();
        for (int i = 0, n = m_roles.GetChildCount(); stored && i < n; ++i) {
            CBaseData* role = m_roles.GetChildAt(i);
            if (role && !role->IsDelete && m_changed.contains(role))
                stored = theDoc->UpdateData(role) == 0;
        }
        stored = stored && transaction.Commit();
    }
    if (!stored) {
        CUserPrompt::Current().ShowMessage(IDS_10057, CUserPrompt::LayoutOk, this);
        return false;
    }
    // The marks are cleared only after a commit, so after a failure a second OK retries the same
    // roles.
    m_changed.clear();
    return true;
}
