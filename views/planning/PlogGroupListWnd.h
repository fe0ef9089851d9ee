#pragma once
// The record groups column of the daily-record pane: "전체" (all records,
// not stored) first, the stored groups in the document's order, "기타" last.
// Groups are added, renamed and deleted here in place, but stored by the
// pane: every change goes to the parent as a message.
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CPlogGroup;
class CPhoneHistoryListCtrl;

class CPlogGroupListWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    enum EditMode { EditNone = 0, EditAdd = 1, EditRename = 2 };

    CPlogGroupListWnd(QWidget* parent, UINT id);
    ~CPlogGroupListWnd() override;

    // Reloads every row from the document and selects "전체" (which the pane
    // hears as UM_PLOG_GROUP_SELECTED). 1, or the document's failure code.
    int Reload();
    void Recount();
    // The name of the current row ("" when none).
    QString GetSelectedGroupName() const;
    // Selects the row of the group's name, adding a copy of the group as a
    // row when there is none.
    void SelectGroup(const CPlogGroup& group);
    CPhoneHistoryListCtrl* GetList() const { return m_list; }
    int GetEditMode() const { return m_editMode; }
    UINT GetDlgCtrlID() const { return m_id; }

    // The commands of the group menu (also reached by keys).
    void AddGroup();
    void RenameGroup();
    void DeleteGroup();

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditEnded(int row);
    LRESULT OnDrop(const QByteArray* payload, int row);
    bool IsBuiltIn(const QString& name) const;

    UINT m_id;
    CPhoneHistoryListCtrl* m_list;
    int m_editMode = EditNone;
    int m_lastEditedRow = -1;
    bool m_newGroupPending = false;
    QString m_allLabel;
    QString m_otherLabel;
};

// The payload of records dragged out of the daily-record pane: exactly one
// little-endian 32-bit 5020.
QByteArray PlogDragPayload();
bool IsPlogDragPayload(const QByteArray& payload);
