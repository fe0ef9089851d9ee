#pragma once
// What the weekly planning view decides and stores without widgets: the
// rows of the sheet, which plan belongs to which week, the copy of a plan
// for another week, and the store paths that put a plan in place of others.
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

#include "platform/OleDateTime.h"

class CRecordPtrList;
class CTrellaneDoc;
class CWeeklyVellicor;

namespace weeklyplan {

// Sheet row kinds: 0-3 the four renewal areas, 4 the band above the roles,
// 5 a role, 6 the band under a role, 7 a goal.
enum RowKind { RowPhysical = 0, RowSocial, RowMental, RowSpiritual, RowRoleBand, RowRole, RowGoalBand, RowGoal };

struct SheetRow {
    int kind = RowGoal;
    QString text;
    bool operator==(const SheetRow& o) const { return kind == o.kind && text == o.text; }
};

constexpr int kMinGoalRows = 3;  // goal rows of a role block, filled or empty
constexpr int kMinRoleBlocks = 5;

// The fixed sheet of a plan (or of none): the four areas, the band, one
// block per live link with a role (its live goals, padded to three with at
// least one empty row), then empty blocks up to five with at least one.
QVector<SheetRow> BuildSheetRows(const CWeeklyVellicor* plan);

// The plan overlaps the seven days from its StartDate with [first, last].
bool BelongsToRange(const CWeeklyVellicor& plan, const COleDateTime& first, const COleDateTime& last);
// StartDate on first's day and StartDate + 6 days on last's day.
bool IsPlanOfWeek(const CWeeklyVellicor& plan, const COleDateTime& first, const COleDateTime& last);
// The first listed plan of that week (IsPlanOfWeek), or null.
CWeeklyVellicor* FindPlanOfWeek(const QList<CWeeklyVellicor*>& plans, const COleDateTime& first,
                                const COleDateTime& last);
// The plans of a record list.
QList<CWeeklyVellicor*> PlansOf(const CRecordPtrList& records);

// A copy of source for the week [first, last], stamped now: its own key,
// links and goals left empty so that storing gives each a fresh one, deleted
// links and goals left out, every role referenced and never stored again.
std::unique_ptr<CWeeklyVellicor> CopyForWeek(const CWeeklyVellicor& source, const COleDateTime& first,
                                             const COleDateTime& last, const COleDateTime& now);

// Inserts plan and then soft-deletes each of `replaced` (null entries and
// plan itself skipped, each once), all in one transaction on the document's
// general connection. 0; -1 with nothing changed (the document has shown
// its message).
int StoreReplacing(CTrellaneDoc& doc, CWeeklyVellicor& plan, const QList<CWeeklyVellicor*>& replaced);

} // namespace weeklyplan
