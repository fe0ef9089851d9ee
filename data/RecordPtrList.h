#pragma once
// The owning list of records that every query fills and whoever holds it
// empties: destroying the list deletes its records.
#include <vector>

#include <QtGlobal>

#include "platform/WinTypes.h"

class CBaseData;

// A position in a record list or child list: 0 names no entry, n the entry at
// index n - 1, so "while (pos)" loops read as with a linked list. Removing an
// entry moves the positions of the entries behind it one forward: a loop that
// removes while it walks must step back (or use RemoveIf).
using RecordPos = qsizetype;

class CRecordPtrList
{
public:
    CRecordPtrList() = default;
    ~CRecordPtrList();
    CRecordPtrList(const CRecordPtrList&) = delete;
    CRecordPtrList& operator=(const CRecordPtrList&) = delete;
    CRecordPtrList(CRecordPtrList&& other) noexcept;
    CRecordPtrList& operator=(CRecordPtrList&& other) noexcept;

    qsizetype GetCount() const { return qsizetype(m_records.size()); }
    bool IsEmpty() const { return m_records.empty(); }

    // Iteration over all entries, null ones included.
    RecordPos GetHeadPosition() const { return m_records.empty() ? 0 : 1; }
    RecordPos GetTailPosition() const { return GetCount(); }
    // The entry at pos; pos then names the next entry (0 after the last).
    CBaseData* GetNext(RecordPos& pos) const;
    // The entry at pos; pos then names the previous entry (0 before the first).
    CBaseData* GetPrev(RecordPos& pos) const;
    // The entry at pos, null for 0 or a position past the end.
    CBaseData* GetAt(RecordPos pos) const;
    // Replaces the entry at pos without deleting the old record.
    void SetAt(RecordPos pos, CBaseData* record);
    CBaseData* GetHead() const { return m_records.empty() ? nullptr : m_records.front(); }
    CBaseData* GetTail() const { return m_records.empty() ? nullptr : m_records.back(); }
    // The position of the entry at index (from 0), or 0.
    RecordPos FindIndex(qsizetype index) const;

    RecordPos AddHead(CBaseData* record);
    RecordPos AddTail(CBaseData* record);
    // Appends the other list's entries in order. Both lists then hold them:
    // the caller passes ownership by emptying the other list with
    // RemoveAll(FALSE).
    void AddTail(const CRecordPtrList& other);
    // Moves all entries of the other list to the end of this one.
    void TakeAll(CRecordPtrList& other);

    // With bDelete, deletes every record; then removes all entries.
    void RemoveAll(BOOL bDelete = TRUE);
    // Nothing for position 0; else deletes the record when asked and removes
    // the entry.
    void RemoveAt(RecordPos pos, BOOL bDelete = TRUE);
    // Removes (and with bDelete deletes) every entry for which pred is true.
    template <class Pred>
    void RemoveIf(Pred pred, BOOL bDelete = TRUE);

    // Position of the first record whose GUIDKey equals the record's key
    // (exact, case-sensitive), or 0, also for a null record.
    RecordPos FindByKey(const CBaseData* record) const;
    void RemoveByKey(const CBaseData* record, BOOL bDelete = TRUE);

    // Range-for over the entries.
    std::vector<CBaseData*>::const_iterator begin() const { return m_records.begin(); }
    std::vector<CBaseData*>::const_iterator end() const { return m_records.end(); }

private:
    static void DeleteRecord(CBaseData* record);

    std::vector<CBaseData*> m_records;
};

template <class Pred>
void CRecordPtrList::RemoveIf(Pred pred, BOOL bDelete)
{
    std::vector<CBaseData*> kept;
    kept.reserve(m_records.size());
    for (CBaseData* record : m_records) {
        if (pred(record)) {
            if (bDelete)
                DeleteRecord(record);
        } else {
            kept.push_back(record);
        }
    }
    m_records.swap(kept);
}
