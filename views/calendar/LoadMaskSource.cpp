#include "views/calendar/LoadMaskSource.h"

#include "data/BaseData.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"

void CLoadMaskSource::Load(CTrellaneDoc& doc, std::initializer_list<int> kinds)
{
    QString marks;
    CSqlParams params;
    for (int kind : kinds) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        params.append(kind);
    }
    if (params.isEmpty())
        return;
    // A failed read is logged by the connection.
    CQDRecordsetPtr rs = doc.GetGeneralDatabase().Select(
        QStringLiteral("Select RepeatFK, DataType, StartDay, EndDay From Mask Where IsDelete = 0 And DataType In (")
            + marks + u')',
        params);
    if (!rs)
        return;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        m_rows[qMakePair(rs->GetInt("DataType"), rs->GetString("RepeatFK"))].push_back(
            {rs->GetDate("StartDay"), rs->GetDate("EndDay")});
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
