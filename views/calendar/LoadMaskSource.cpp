#include "views/calendar/LoadMaskSource.h"

#include <QSet>

#include "data/BaseData.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"

namespace {

// Keys a query: well under the bound-value limit of any SQLite build.
constexpr int kKeysPerQuery = 500;

} // namespace

void CLoadMaskSource::Load(CTrellaneDoc& doc, const std::vector<const CBaseData*>& series)
{
    QSet<QString> seen;
    QStringList keys;
    for (const CBaseData* record : series) {
        if (!record || MaskRecordTypeOf(*record) == 0 || record->GetGUIDKey().isEmpty())
            continue;
        const QString key = StoredKey(record->GetGUIDKey());
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    }
    for (qsizetype first = 0; first < keys.size(); first += kKeysPerQuery) {
        const qsizetype count = qMin<qsizetype>(kKeysPerQuery, keys.size() - first);
        QString marks;
        CSqlParams params;
        for (qsizetype i = 0; i < count; ++i) {
            marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
            params.append(keys[first + i]);
        }
        // A failed read is logged by the connection.
        CQDRecordsetPtr rs = doc.GetGeneralDatabase().Select(
            QStringLiteral("Select RepeatFK, DataType, StartDay, EndDay From Mask Where IsDelete = 0 And RepeatFK In (")
                + marks + u')',
            params);
        if (!rs)
            continue;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            m_rows[qMakePair(rs->GetInt("DataType"), rs->GetString("RepeatFK"))].push_back(
                {rs->GetDate("StartDay"), rs->GetDate("EndDay")});
        }
    }
}

void CLoadMaskSource::LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const
{
    const int recordType = MaskRecordTypeOf(record);
    if (recordType == 0 || record.GetGUIDKey().isEmpty())
        return;
    const auto found = m_rows.constFind(qMakePair(recordType, StoredKey(record.GetGUIDKey())));
    if (found != m_rows.constEnd())
        out.insert(out.end(), found->begin(), found->end());
}
