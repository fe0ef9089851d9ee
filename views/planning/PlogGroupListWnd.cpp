/*
 * Runs the group column of the daily-record pane. Groups are loaded from the document into a list
 * control, with the unstored all row first and the first stored group named like the other label
 * moved to the end. Edits take two steps: AddGroup or RenameGroup sets m_editMode and opens the
 * list's editor, and the list later reports UM_PLOG_GROUP_EDITED, which OnEditEnded checks for
 * empty and duplicate names. Nothing is stored here: each accepted change, deletion, drop, click
 * and double-click goes to the parent widget as a message.
 */
#include "views/planning/PlogGroupListWnd.h"

#include <QKeyEvent>
#include <QtEndian>

#include "data/PlogGroup.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "views/planning/PhoneHistoryListCtrl.h"

// Four bytes holding DT_PLOG in little-endian order, so the check below reads the same value on
// any host.
QByteArray PlogDragPayload()
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(DT_PLOG, bytes.data());
    return bytes;
}

bool IsPlogDragPayload(const QByteArray& payload)
{
    // A payload of any other length or value is refused.
    return payload.size() == 4 && qFromLittleEndian<qint32>(payload.constData()) == DT_PLOG;
}

CPlogGroupListWnd::CPlogGroupListWnd(QWidget* parent, UINT id)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_id(id)
    , m_list(new CPhoneHistoryListCtrl(this, IDC_PLOG_GROUP_LIST))
    , m_allLabel(StringTableText(IDS_10221))
    , m_otherLabel(StringTableText(IDS_10222))
{
    // The filter lets eventFilter see F2 on the list before the list handles it.
    m_list->installEventFilter(this);
    // rect() may still be empty at this point; resizeEvent sets the list's geometry again on every
    // resize.
    m_list->setGeometry(rect());
}

CPlogGroupListWnd::~CPlogGroupListWnd() = default;

bool CPlogGroupListWnd::IsBuiltIn(const QString& name) const
{
    return name == m_allLabel || name == m_otherLabel;
}

void CPlogGroupListWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list->setGeometry(rect());
}

int CPlogGroupListWnd::Reload()
{
    // Rows are cleared first, so a missing document or a failed read leaves the column empty.
    m_list->DeleteAllRows();
    if (!theDoc)
        return 0;
    CRecordPtrList groups;
    const int result = theDoc->GetData(DT_PLOGGROUP, groups);
    if (result != 0)
        return result;
    // The all row gets a fresh group that is never stored, with only its Content set.
    auto* all = new CPlogGroup;
    all->Content = m_allLabel;
    m_list->AddGroupRow(all);
    CPlogGroup* other = nullptr;
    for (RecordPos pos = groups.GetHeadPosition(); pos;) {
        auto* group = static_cast<CPlogGroup*>(groups.GetNext(pos));
        // Only the first group named like the other label is held back; any later group with that
        // name stays in document order.
        if (group->Content == m_otherLabel && !other)
            other = group;
        else
            m_list->AddGroupRow(group);
    }
    if (other)
        m_list->AddGroupRow(other);
    groups.RemoveAll(FALSE); // the rows own them now
    Recount();
    m_list->SetCurrentRow(0);
    return 1;
}

void CPlogGroupListWnd::Recount()
{
    m_list->Recount();
}

QString CPlogGroupListWnd::GetSelectedGroupName() const
{
    const auto* row = m_list->GetRow(m_list->GetCurrentRow());
    return row ? row->title : QString();
}

void CPlogGroupListWnd::SelectGroup(const CPlogGroup& group)
{
    // Groups are matched by Content only, not by key.
    int row = m_list->FindRow(group.Content);
    if (row < 0) {
        m_list->AddGroupRow(new CPlogGroup(group));
        // The new row is taken to be the last row.
        row = m_list->GetRowCount() - 1;
    }
    m_list->SetCurrentRow(row);
}

void CPlogGroupListWnd::AddGroup()
{
    // Marks the row added next as not yet stored, so a refused name in OnEditEnded removes it
    // again.
    m_newGroupPending = true;
    const QString base = StringTableText(IDS_10408);
    QString name = base;
    // Takes the first free name: when base and base(2) both exist, the loop tries base(3) and
    // stops there.
    for (int n = 2; m_list->FindRow(name) >= 0; ++n)
        name = QStringLiteral("%1(%2)").arg(base).arg(n);
    // The row's group gets a fresh key and the current time; when the edit is accepted,
    // OnEditEnded builds the group it sends from the edited text.
    auto* group = new CPlogGroup;
    const COleDateTime now = CClock::Current().Now();
    group->SetCreateTime(now);
    group->SetModifyTime(now);
    QString key;
    CTrellaneDoc::CreateGUIDKey(key);
    group->SetGUIDKey(key);
    group->Content = name;
    m_list->AddGroupRow(group);
    m_editMode = EditAdd;
    m_list->BeginEdit();
}

void CPlogGroupListWnd::RenameGroup()
{
    // "전체" and "기타" keep their names.
    if (IsBuiltIn(GetSelectedGroupName()) || m_list->GetCurrentRow() < 0)
        return;
    m_editMode = EditRename;
    m_list->BeginEdit();
}

void CPlogGroupListWnd::DeleteGroup()
{
    auto* row = m_list->GetRow(m_list->GetCurrentRow());
    if (!row)
        return;
    if (IsBuiltIn(row->title)) {
        CUserPrompt::Current().ShowMessage(IDS_10291, CUserPrompt::LayoutOk, this);
        return;
    }
    // Only a yes answer goes on, and the row stays until the parent stores the deletion and
    // reloads the column.
    if (CUserPrompt::Current().ShowMessage(IDS_10292, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    if (parentWidget())
        SendMessage(parentWidget(), UM_PLOG_GROUP_DELETE, reinterpret_cast<WPARAM>(row->group.get()), 0);
}

void CPlogGroupListWnd::OnEditEnded(int row)
{
    CEditListCtrl* editor = m_list->GetEditor();
    // The text is read before CancelEdit, which closes the editor whatever the outcome.
    const QString text = editor->GetWindowText();
    editor->CancelEdit();
    // With no edit in progress, the editor is only closed.
    if (m_editMode == EditNone)
        return;
    auto* edited = m_list->GetRow(row);
    if (!edited)
        return;
    // Kept in a local variable, so the checks below and refuse read the value the edit started
    // with.
    const bool pending = m_newGroupPending;
    // A refused name: a new row goes away with its group; a renamed group
    // keeps its old name, so a stored group never drops out of the list.
    const auto refuse = [&](int messageId) {
        CUserPrompt::Current().ShowMessage(messageId, CUserPrompt::LayoutOk, this);
        if (pending) {
            m_newGroupPending = false;
            m_list->RemoveRow(row, true);
        }
        m_editMode = EditNone;
    };
    if (text.isEmpty()) {
        refuse(IDS_10214);
        return;
    }
    // An unchanged rename does nothing; a new row that keeps its suggested name still goes on,
    // since it was never stored.
    if (!pending && text == edited->title) {
        m_editMode = EditNone;
        return;
    }
    // Compares against every other row, including the all row, so no group can take that name.
    for (int i = 0; i < m_list->GetRowCount(); ++i) {
        if (i != row && m_list->GetRow(i)->title == text) {
            refuse(IDS_10211);
            return;
        }
    }
    m_newGroupPending = false;
    m_lastEditedRow = row;
    const int mode = m_editMode;
    m_editMode = EditNone;
    const COleDateTime now = CClock::Current().Now();
    // The new group is a local object that lives only until this branch ends, so the parent has to
    // use it while handling the message.
    if (mode == EditAdd) {
        CPlogGroup group;
        group.Content = text;
        group.SetCreateTime(now);
        group.SetModifyTime(now);
        if (parentWidget())
            SendMessage(parentWidget(), UM_PLOG_GROUP_NEW, reinterpret_cast<WPARAM>(&group), 0);
    } else {
        // A rename changes the row's own group and its title before the parent is told.
        edited->group->SetModifyTime(now);
        edited->group->Content = text;
        edited->title = text;
        if (parentWidget())
            SendMessage(parentWidget(), UM_PLOG_GROUP_CHANGED, reinterpret_cast<WPARAM>(edited->group.get()), 0);
    }
}

LRESULT CPlogGroupListWnd::OnDrop(const QByteArray* payload, int row)
{
    // Only the pane's own records move into a group.
    if (!payload || !IsPlogDragPayload(*payload))
        return 0;
    auto* target = m_list->GetRow(row);
    if (!target)
        return 0;
    m_lastEditedRow = row;
    if (parentWidget())
        SendMessage(parentWidget(), UM_PLOG_GROUP_DROP, reinterpret_cast<WPARAM>(target->group.get()), 0);
    return 1;
}

bool CPlogGroupListWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a bare F2 renames; F2 with a modifier passes on to the list.
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            RenameGroup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

LRESULT CPlogGroupListWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_LIST_CLICK: {
        // wParam is the clicked row, and the row's count travels as lParam, which the pane uses
        // for its page count.
        auto* row = m_list->GetRow(int(wParam));
        if (row && parentWidget())
            SendMessage(parentWidget(), UM_PLOG_GROUP_SELECTED, reinterpret_cast<WPARAM>(row->group.get()), row->count);
        return 0;
    }
    case UM_LIST_DBLCLK:
        if (parentWidget())
            SendMessage(parentWidget(), UM_PLOG_ADD_FROM_DBLCLK, 0, LPARAM(wParam));
        return 0;
    case UM_PLOG_GROUP_EDITED:
        OnEditEnded(int(wParam));
        return 0;
    case UM_DROP_ITEM:
        // The drop row is the high word of lParam read as a signed 16-bit value, so 0xFFFF arrives
        // as -1.
        return OnDrop(reinterpret_cast<const QByteArray*>(wParam), qint16(HIWORD(quintptr(lParam))));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_PLOG_GROUP_ADD_RECORD:
            if (parentWidget())
                SendMessage(parentWidget(), UM_PLOG_ADD_FROM_MENU, 0, 0);
            return 1;
        case ID_PLOG_GROUP_ADD: AddGroup(); return 1;
        case ID_PLOG_GROUP_RENAME: RenameGroup(); return 1;
        case ID_PLOG_GROUP_DELETE: DeleteGroup(); return 1;
        default: break;
        }
        break;
    default:
        break;
    }
    // Unhandled messages, and WM_COMMAND ids not listed above, go to the base target.
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
