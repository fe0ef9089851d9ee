/*
 * Holds a record's child records as a vector of owned pointers and gives two views of it. One
 * counts only live children: GetCount, GetAt and DeleteAt skip null and deleted entries. The other
 * counts raw entries: iteration positions, RemoveChildren(n) and GetChildAt. Positions are
 * 1-based, with 0 meaning none or done.
 */
#include "data/DataList.h"

#include "data/MiddleStep.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WeeklyVellicor.h"

CDataList::CDataList(int listKind, CBaseData* listOwner)
    : ListKind(listKind), m_listOwner(listOwner)
{
}

CDataList::~CDataList()
{
    RemoveChildren(-1);
}

void CDataList::AddData(const CRecordPtrList& list)
{
    for (CBaseData* record : list)
        m_children.push_back(record);
}

RecordPos CDataList::AddDataPos(CBaseData* child)
{
    m_children.push_back(child);
    // The size after the push is the new child's 1-based position, so the first child gets 1.
    return RecordPos(m_children.size());
}

CBaseData* CDataList::GetNextData(RecordPos& pos) const
{
    // A position of 0 or past the end stops iteration: pos becomes 0 and null is returned.
    if (pos <= 0 || pos > RecordPos(m_children.size())) {
        pos = 0;
        return nullptr;
    }
    CBaseData* child = m_children[size_t(pos - 1)];
    // With 3 children, pos 3 returns the third child and sets pos to 0, which ends the loop.
    pos = pos < RecordPos(m_children.size()) ? pos + 1 : 0;
    return child;
}

int CDataList::GetCount() const
{
    int count = 0;
    for (const CBaseData* child : m_children) {
        if (child && child->IsDelete == 0)
            ++count;
    }
    return count;
}

CBaseData* CDataList::GetAt(int n) const
{
    if (n < 0)
        return nullptr;
    for (CBaseData* child : m_children) {
        // n counts down only on live children. For [live, deleted, live] and n 1, the third entry
        // is returned.
        if (child && child->IsDelete == 0 && n-- == 0)
            return child;
    }
    return nullptr;
}

void CDataList::DeleteAt(int n)
{
    if (CBaseData* child = GetAt(n))
        child->IsDelete = 1;
}

void CDataList::RemoveChildren(int n)
{
    if (n == -1) {
        // Detach first: a child's destructor must not see a half-emptied list.
        std::vector<CBaseData*> children;
        children.swap(m_children);
        for (CBaseData* child : children)
            delete child;
        return;
    }
    if (n < 0)
        return;
    // n counts every non-null entry, deleted ones included. The entry is erased before it is
    // deleted, and the loop returns at once because the iterator is invalid after the erase.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (*it && n-- == 0) {
            CBaseData* child = *it;
            m_children.erase(it);
            delete child;
            return;
        }
    }
}

void CDataList::CopyChildren(const CDataList& source)
{
    // Without this guard, RemoveChildren(-1) would delete the source's children before they are
    // copied.
    if (&source == this)
        return;
    RemoveChildren(-1);
    for (const CBaseData* child : source.m_children) {
        CBaseData* copy = nullptr;
        // The copy class is chosen by ListKind. A child of an unexpected class, or any child under
        // another kind, gets no copy and is dropped. Middle-step copies get no Owner set.
        switch (ListKind) {
        case DT_WEEKLYVELLICOR:
            if (const auto* link = dynamic_cast<const CWLLink*>(child)) {
                auto* newLink = new CWLLink(*link);
                // The cast gives null when the list has no owner or the owner is of another class.
                newLink->Owner = dynamic_cast<CWeeklyVellicor*>(m_listOwner);
                copy = newLink;
            }
            break;
        case DT_WLLINK:
            if (const auto* goal = dynamic_cast<const CWLGoal*>(child)) {
                auto* newGoal = new CWLGoal(*goal);
                newGoal->Owner = dynamic_cast<CWLLink*>(m_listOwner);
                copy = newGoal;
            }
            break;
        case DT_GOAL:
            if (const auto* step = dynamic_cast<const CMiddleStep*>(child))
                copy = new CMiddleStep(*step);
            break;
        default:
            break;
        }
        if (copy)
            m_children.push_back(copy);
    }
}

CBaseData* CDataList::GetChildAt(int index) const
{
    // The index counts raw entries, deleted and null ones included.
    if (index < 0 || index >= int(m_children.size()))
        return nullptr;
    return m_children[size_t(index)];
}
