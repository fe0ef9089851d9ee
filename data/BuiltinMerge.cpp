/*
 * Does nothing on a merge, and removes only duplicate roles: later roles with equal Content give
 * their weekly links to the first one and are soft-deleted.
 */
#include "data/BuiltinMerge.h"

#include "common/LogWriter.h"
#include "data/DataType.h"
#include "data/TrellaneDoc.h"
#include "data/WLRole.h"

int CBuiltinMerge::MergeDatabase(const QString& path, CQDDatabase* target, int silent, int mask)
{
    Q_UNUSED(path);
    Q_UNUSED(target);
    Q_UNUSED(silent);
    Q_UNUSED(mask);
    return 0;
}

void CBuiltinMerge::RemoveAllDuplicateData()
{
    for (int dataType : {DT_PRIMARYTASK, DT_SCHEDULE, DT_PLOG, DT_WEEKLYVELLICOR, DT_WLROLE, DT_MAINTASK, DT_GOAL,
                         DT_MISSION, DT_ADDRESSBOOK})
        RemoveDuplicateData(dataType);
}

void CBuiltinMerge::RemoveDuplicateData(int dataType)
{
    // Every kind except roles only logs and returns.
    if (dataType != DT_WLROLE) {
        theLog.Log("CMergeDB::RemoveDuplicateData", __LINE__, 1, "No duplicate rule for DataType [%d]", dataType);
        return;
    }
    CRecordPtrList roles;
    // A nonzero return from GetData is a failed read, and then nothing is changed.
    if (m_doc.GetData(DT_WLROLE, roles, nullptr, CQueryCondition()) != 0)
        return;

    // A copy, so removed roles can be nulled out here. With roles X, Y and Z sharing Content, Y
    // and Z both go to X.
    std::vector<CBaseData*> left(roles.begin(), roles.end());
    for (size_t a = 0; a < left.size(); ++a) {
        auto* kept = static_cast<CWLRole*>(left[a]);
        if (!kept)
            continue;
        for (size_t b = a + 1; b < left.size(); ++b) {
            auto* other = static_cast<CWLRole*>(left[b]);
            if (!other || other->Content != kept->Content)
                continue;
            // The kept role takes over the weekly links of its copy.
            m_doc.MoveRoleLinks(other, kept);
            m_doc.RemoveData(other, TRUE);
            // A removed role is never compared again or kept as a later survivor.
            left[b] = nullptr;
        }
    }
}
