/*
 * Reads the live exception spans of one repeating record from the Mask table of the general-data
 * file. Rows are matched by the record's stored key and its mask kind.
 */
#include "data/DocMaskSource.h"

#include "data/BaseData.h"
#include "data/SpecialChars.h"
#include "data/TrellaneDoc.h"

void CDocMaskSource::LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const
{
    const int recordType = MaskRecordTypeOf(record);
    // A record with no mask kind (0) or no key adds nothing to out.
    if (recordType == 0 || record.GetGUIDKey().isEmpty())
        return;
    // A failed read is logged by the connection; the occurrences then show.
    CQDRecordsetPtr rs = m_doc.GetGeneralDatabase().Select(
        QStringLiteral("Select StartDay, EndDay From Mask Where RepeatFK = ? And IsDelete = 0 And DataType = ?"),
        {StoredKey(record.GetGUIDKey()), recordType});
    if (!rs)
        return;
    for (; !rs->IsEOF(); rs->MoveNext())
        out.push_back({rs->GetDate("StartDay"), rs->GetDate("EndDay")});
}
