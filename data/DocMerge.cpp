#include "data/DocMerge.h"

#include "common/LogWriter.h"

namespace {

// Serves until the exchange code registers its merge: it merges no file and
// removes no duplicate, so the data layer needs nothing from later folders.
class CNoMerge : public CDocMerge
{
public:
    int MergeDatabase(const QString&, CQDDatabase*, int, int) override { return 0; }
    void RemoveAllDuplicateData() override { RemoveDuplicateData(0); }
    void RemoveDuplicateData(int dataType) override
    {
        theLog.Log("CDocMerge::RemoveDuplicateData", __LINE__, 1, "No merge registered; DataType [%d] kept",
                   dataType);
    }
};

DocMergeFactory& Registered()
{
    static DocMergeFactory factory;
    return factory;
}

} // namespace

CDocMerge::~CDocMerge() = default;

void RegisterDocMergeFactory(DocMergeFactory factory)
{
    Registered() = std::move(factory);
}

DocMergeFactory GetDocMergeFactory()
{
    if (Registered())
        return Registered();
    return [](CTrellaneDoc&) -> std::unique_ptr<CDocMerge> { return std::make_unique<CNoMerge>(); };
}
