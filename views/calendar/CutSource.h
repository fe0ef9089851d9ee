#pragma once
// A record cut into the record clipboard and pasted elsewhere leaves its
// place once the new record is stored: one occurrence of a repeating task or
// appointment is hidden by an exception row (the series stays), any other
// record is soft-deleted. Daily records are moved in place by their panes
// and never come here.
class CBaseData;
class CTrellaneDoc;

// The clipboard copy keeps the source's key and, for a repeating record, the
// occurrence as CreateTime. True when the source left its place.
bool ReleaseCutSource(CTrellaneDoc& doc, const CBaseData& cut);
