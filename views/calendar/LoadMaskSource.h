#pragma once
// The exception rows (Mask) of every series one pane load expands, read
// with as few bound queries as the keys allow instead of one query a
// series. Matching is the document's own: live rows whose RepeatFK is the
// series' key and whose kind is the series' kind.
#include <QHash>
#include <QPair>
#include <QString>

#include <vector>

#include "data/MaskSource.h"

class CTrellaneDoc;

class CLoadMaskSource final : public CMaskSource
{
public:
    // Reads the rows of these series; a failed read leaves their
    // occurrences shown.
    void Load(CTrellaneDoc& doc, const std::vector<const CBaseData*>& series);

    void LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const override;

private:
    QHash<QPair<int, QString>, std::vector<MaskSpan>> m_rows;
};
