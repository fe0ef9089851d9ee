#pragma once
// The exception rows of a repeating record as the document stores them: one
// bound query per record, live rows only.
#include "data/MaskSource.h"

class CTrellaneDoc;

class CDocMaskSource final : public CMaskSource
{
public:
    explicit CDocMaskSource(CTrellaneDoc& doc) : m_doc(doc) {}

    void LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const override;

private:
    CTrellaneDoc& m_doc;
};
