#include "data/DocMerge.h"

#include "data/BuiltinMerge.h"

namespace {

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
    return [](CTrellaneDoc& doc) -> std::unique_ptr<CDocMerge> { return std::make_unique<CBuiltinMerge>(doc); };
}
