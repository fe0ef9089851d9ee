#pragma once
// What the document asks of the merge code: merging another data file into
// its general-data file and removing duplicate records. One object is made
// for each call and destroyed after it.
//
// The merge code registers its factory (RegisterDocMergeFactory); a document
// may also be given one of its own (CDocContext). Without either a stand-in
// serves that merges nothing (0) and removes nothing (one log line).
#include <QString>

#include <functional>
#include <memory>

class CQDDatabase;
class CTrellaneDoc;

class CDocMerge
{
public:
    virtual ~CDocMerge();

    // Merges the data file at path into target. silent 0 asks the user
    // first and records the merge time; mask selects the record
    // categories (bit n = 1 << n). 1 merged, 0 not merged.
    virtual int MergeDatabase(const QString& path, CQDDatabase* target, int silent, int mask) = 0;
    // RemoveDuplicateData for every kind that has a duplicate rule.
    virtual void RemoveAllDuplicateData() = 0;
    // Soft-deletes the later of each pair of equal live records of a kind,
    // in query order, so the first of a group of equals survives.
    virtual void RemoveDuplicateData(int dataType) = 0;
    // Removes what a restore killed before its end placed beside the data
    // files (run when the document opens): decided before it returns, the
    // files themselves removed beside the caller (WaitForWorkBeside).
    virtual void ClearLeftByKilledRestore() {}
};

using DocMergeFactory = std::function<std::unique_ptr<CDocMerge>(CTrellaneDoc& doc)>;

// Makes factory the process's merge factory (an empty one restores the
// stand-in). Register before documents are made or used from other threads.
void RegisterDocMergeFactory(DocMergeFactory factory);
// The registered factory, or one that makes the stand-in.
DocMergeFactory GetDocMergeFactory();
