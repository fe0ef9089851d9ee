#pragma once
// The child records of a weekly sheet (its role links), of a role link (its
// goals) and of a goal (its middle steps). The list owns its children.
// A deleted child is only marked (IsDelete 1) and stays in the list, so that
// the deletion is stored with the parent; counting and indexing skip it.
#include <vector>

#include "data/RecordPtrList.h"

class CBaseData;

class CDataList
{
public:
    // listKind is the owner's DataType: 5030 (children CWLLink), 5033
    // (children CWLGoal) or 5050 (children CMiddleStep). listOwner is the
    // record that carries the list; copied children get it as their Owner.
    explicit CDataList(int listKind, CBaseData* listOwner = nullptr);
    ~CDataList();
    CDataList(const CDataList&) = delete;
    CDataList& operator=(const CDataList&) = delete;

    // Appends all records of the list as children. The caller then releases
    // them from that list with RemoveAll(FALSE).
    void AddData(const CRecordPtrList& list);
    // Appends one child and returns its position.
    RecordPos AddDataPos(CBaseData* child);

    // Iteration over all children, deleted ones included.
    RecordPos GetHeadPosition() const { return m_children.empty() ? 0 : 1; }
    CBaseData* GetNextData(RecordPos& pos) const;

    // Number of live (not deleted) children.
    int GetCount() const;
    // The n-th live child (from 0), or null when there are fewer.
    CBaseData* GetAt(int n) const;
    // Marks the n-th live child deleted; it stays in the list.
    void DeleteAt(int n);
    // n = -1: deletes every child. n >= 0: deletes and removes the n-th
    // non-null entry, counted over all children, deleted ones included.
    void RemoveChildren(int n = -1);
    // Replaces the children with new copies of the source's children, deleted
    // ones included; each copy's Owner is this list's owner.
    void CopyChildren(const CDataList& source);

    // All entries, deleted children included.
    int GetChildCount() const { return int(m_children.size()); }
    CBaseData* GetChildAt(int index) const;

    int ListKind;

private:
    CBaseData* m_listOwner;
    std::vector<CBaseData*> m_children;
};
