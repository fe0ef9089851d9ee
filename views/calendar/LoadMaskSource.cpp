/*
 * Batches the exception (Mask) rows of a pane load. LoadFor groups the series' keys by mask record
 * type and reads them with bound queries of at most 400 keys. It files each row's start and end
 * days under (type, RepeatFK). LoadMasks then appends the spans filed under one record's (type,
 * stored key). Rows only accumulate, so LoadFor must run for a load's series before their
 * LoadMasks calls.
 */
#include "views/calendar/LoadMaskSource.h"

#include "data/BaseData.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"

#include <algorithm>

void CLoadMaskSource::LoadFor(CTrellaneDoc& doc, const std::vector<const CBaseData*>& series)
{
    // Keys are grouped by kind so that each query binds a single DataType.
    QHash<int, QStringList> keysByKind;
    for (const CBaseData* record : series) {
        // Null records, records of a type with no mask kind (0) and records without a key are left
        // out, as LoadMasks also skips them.
        const int recordType = record ? MaskRecordTypeOf(*record) : 0;
        if (recordType != 0 && !record->GetGUIDKey().isEmpty())
            keysByKind[recordType] << StoredKey(record->GetGUIDKey());
    }
    constexpr qsizetype kKeysPerQuery = 400;
    for (auto kind = keysByKind.begin(); kind != keysByKind.end(); ++kind) {
        QStringList& keys = kind.value();
        // A series listed twice would otherwise be bound twice and its rows filed twice.
        keys.removeDuplicates();
        for (qsizetype first = 0; first < keys.size(); first += kKeysPerQuery) {
            // For example, 950 keys give three queries of 400, 400 and 150 keys.
            const qsizetype count = std::min(kKeysPerQuery, keys.size() - first);
            QString sql = QStringLiteral("Select RepeatFK, StartDay, EndDay From Mask Where IsDelete = 0 And "
                                         "DataType = ? And RepeatFK In (?");
            // The first placeholder is the DataType and the second the chunk's first key; the loop
            // adds one more placeholder for each further key, so placeholders and params stay in
            // step.
            CSqlParams params = {kind.key(), keys[first]};
            for (qsizetype i = first + 1; i < first + count; ++i) {
                sql += QStringLiteral(", ?");
                params.append(keys[i]);
            }
            sql += u')';
            // A failed read is logged by the connection; the occurrences
            // then show.
            CQDRecordsetPtr rs = doc.GetGeneralDatabase().Select(sql, params);
            if (!rs)
                continue;
            for (; !rs->IsEOF(); rs->MoveNext()) {
                // Rows are filed by the RepeatFK as read, so LoadMasks finds them only when
                // StoredKey of the record's key yields that same text.
                m_rows[qMakePair(kind.key(), rs->GetString("RepeatFK"))].push_back(
                    {rs->GetDate("StartDay"), rs->GetDate("EndDay")});
            }
        }
    }
}

void CLoadMaskSource::LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const
{
    const int recordType = MaskRecordTypeOf(record);
    // out is appended to, never cleared.
    if (recordType == 0 || record.GetGUIDKey().isEmpty())
        return;
    const auto found = m_rows.constFind(qMakePair(recordType, StoredKey(record.GetGUIDKey())));
    if (found != m_rows.constEnd())
        out.insert(out.end(), found->begin(), found->end());
}
