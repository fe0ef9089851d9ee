#pragma once
// A change that failed while the document's deferred-change mode was on:
// instead of a message to the user, the operation leaves one of these for the
// mobile-sync merge, which takes the whole list at once and applies it later.
#include <memory>

#include "data/BaseData.h"

struct DeferredChange
{
    enum Kind : int {
        KindInsert = 0,   // NewData
        KindDelete = 1,   // DeleteData or UpdateData
        KindRemove = 2,   // a soft delete
    };

    DeferredChange(int changeKind, CBaseData* recordCopy) : kind(changeKind), record(recordCopy) {}

    int kind;
    // The change's own copy of the record (CreateDataCopy); deleted with the
    // entry. Null only when no copy could be made.
    std::unique_ptr<CBaseData> record;
};
