#pragma once
// The merge object the document uses until the exchange code registers its
// own: no other file is ever merged, and of the duplicate rules only the
// one of roles exists.
#include "data/DocMerge.h"

class CBuiltinMerge : public CDocMerge
{
public:
    explicit CBuiltinMerge(CTrellaneDoc& doc) : m_doc(doc) {}

    // Asks nothing, opens no file; 0.
    int MergeDatabase(const QString& path, CQDDatabase* target, int silent, int mask) override;
    // The kinds 5000, 5010, 5020, 5030, 5034, 5040, 5050, 5060 and 5120, in
    // this order; only roles have a rule here.
    void RemoveAllDuplicateData() override;
    // Roles (5034): for each live role A in query order, every later live
    // role with equal Content has its weekly links moved to A
    // (MoveRoleLinks) and is soft-deleted (RemoveData). Any other kind: one
    // log line, nothing changed.
    void RemoveDuplicateData(int dataType) override;

private:
    CTrellaneDoc& m_doc;
};
