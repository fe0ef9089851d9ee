/*
 * Implements the owning record list over a vector of raw pointers, with 1-based positions so that
 * 0 can mean no entry. Destruction and move assignment delete the records held, and moves hand the
 * vector over and leave the source empty. Removal deletes through DeleteRecord only when bDelete
 * is set, and AddTail of another list shares its pointers until that list is emptied without
 * deleting.
 */
#include "data/RecordPtrList.h"

#include <utility>

#include "data/BaseData.h"

CRecordPtrList::~CRecordPtrList()
{
    RemoveAll(TRUE);
}

// The moved-from list is left empty, so its destructor deletes nothing.
CRecordPtrList::CRecordPtrList(CRecordPtrList&& other) noexcept
    : m_records(std::exchange(other.m_records, {}))
{
}

CRecordPtrList& CRecordPtrList::operator=(CRecordPtrList&& other) noexcept
{
    if (this != &other) {
        // This list's own records are deleted before the other's are taken over, and a self-move
        // is skipped so the records are not deleted under it.
        RemoveAll(TRUE);
        m_records = std::exchange(other.m_records, {});
    }
    return *this;
}

void CRecordPtrList::DeleteRecord(CBaseData* record)
{
    delete record;
}

CBaseData* CRecordPtrList::GetNext(RecordPos& pos) const
{
    CBaseData* record = GetAt(pos);
    // Example with 3 entries: pos 3 returns the last entry and becomes 0, and pos 0 or 4 returns
    // null and becomes 0, which ends a while (pos) loop.
    pos = (pos > 0 && pos < GetCount()) ? pos + 1 : 0;
    return record;
}

CBaseData* CRecordPtrList::GetPrev(RecordPos& pos) const
{
    CBaseData* record = GetAt(pos);
    pos = (pos > 1 && pos <= GetCount()) ? pos - 1 : 0;
    return record;
}

CBaseData* CRecordPtrList::GetAt(RecordPos pos) const
{
    if (pos <= 0 || pos > GetCount())
        return nullptr;
    return m_records[size_t(pos - 1)];
}

void CRecordPtrList::SetAt(RecordPos pos, CBaseData* record)
{
    if (pos > 0 && pos <= GetCount())
        m_records[size_t(pos - 1)] = record;
}

RecordPos CRecordPtrList::FindIndex(qsizetype index) const
{
    return (index >= 0 && index < GetCount()) ? index + 1 : 0;
}

RecordPos CRecordPtrList::AddHead(CBaseData* record)
{
    m_records.insert(m_records.begin(), record);
    // Every existing position grows by one, so a position held from before the call now names the
    // entry in front of its old one.
    return 1;
}

RecordPos CRecordPtrList::AddTail(CBaseData* record)
{
    m_records.push_back(record);
    return GetCount();
}

void CRecordPtrList::AddTail(const CRecordPtrList& other)
{
    if (&other == this) {
        // Appending a list to itself doubles it, as a copy of the entries.
        const std::vector<CBaseData*> copy = m_records;
        m_records.insert(m_records.end(), copy.begin(), copy.end());
        return;
    }
    m_records.insert(m_records.end(), other.m_records.begin(), other.m_records.end());
}

void CRecordPtrList::TakeAll(CRecordPtrList& other)
{
    if (&other == this)
        return;
    m_records.insert(m_records.end(), other.m_records.begin(), other.m_records.end());
    // The other list is cleared without deleting, because its records now belong to this one.
    other.m_records.clear();
}

void CRecordPtrList::RemoveAll(BOOL bDelete)
{
    // Detach first, so a record whose destructor reaches this list sees it empty.
    std::vector<CBaseData*> records;
    records.swap(m_records);
    if (bDelete) {
        for (CBaseData* record : records)
            DeleteRecord(record);
    }
}

void CRecordPtrList::RemoveAt(RecordPos pos, BOOL bDelete)
{
    if (pos <= 0 || pos > GetCount())
        return;
    CBaseData* record = m_records[size_t(pos - 1)];
    m_records.erase(m_records.begin() + (pos - 1));
    if (bDelete)
        DeleteRecord(record);
}

RecordPos CRecordPtrList::FindByKey(const CBaseData* record) const
{
    if (!record)
        return 0;
    const QString key = record->GetGUIDKey();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const CBaseData* entry = m_records[i];
        if (entry && entry->GetGUIDKey() == key)
            return RecordPos(i + 1);
    }
    return 0;
}

void CRecordPtrList::RemoveByKey(const CBaseData* record, BOOL bDelete)
{
    RemoveAt(FindByKey(record), bDelete);
}
