#pragma once
// The exception rows (Mask) of every series one pane load expands, read
// with one bound query for the whole load (a few hundred series a query)
// instead of one query a series.
// Matching is the document's own: live rows whose RepeatFK is the series'
// key and whose kind is the series' kind.
#include <QHash>
#include <QPair>
#include <QString>

#include <vector>

#include "data/MaskSource.h"

class CTrellaneDoc;

class CLoadMaskSource final : public CMaskSource
{
public:
    // Adds the live rows of these repeating records (their keys, bound a
    // few hundred a query): the rows of series outside the load, years of
    // them, are never read. A failed read leaves the occurrences shown.
    void LoadFor(CTrellaneDoc& doc, const std::vector<const CBaseData*>& series);

    void LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const override;

private:
    QHash<QPair<int, QString>, std::vector<MaskSpan>> m_rows;
};
