/*
 * Fills a cell from a record and tracks its selection. SetItem decides whether the cell owns a
 * copy or the record itself. RefreshTexts then derives the source text and the second text and
 * marks the attachment state unknown. Wrapping into the display text is left to the body, which
 * compares m_source with what it measured last. SetSelected repaints the cell's row through the
 * grid's body and reports the change to the grid's owner.
 */
#include "ui/GXCell.h"

#include "common/DateUtil.h"
#include "data/BaseData.h"
#include "data/Plog.h"
#include "data/RecordFactory.h"
#include "data/Schedule.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "ui/DocServices.h"
#include "ui/GXBodyWnd.h"
#include "ui/GXSmartListCtrl.h"

namespace {

constexpr int kGXCellTask = 5000;
constexpr int kSchedule = 5010;
constexpr int kGoogleSchedule = 5161;
constexpr int kGXCellPlog = 5020;

// The cell's own copy of a record, or null for kinds a cell does not keep.
CBaseData* CopyOf(const CBaseData* item)
{
    // Tasks and journal entries are copied by the record factory, and the two schedule kinds by
    // the current document services. With no services, or for any other kind, there is no copy and
    // the result is null.
    switch (item->GetDataType()) {
    case kGXCellTask:
    case kGXCellPlog:
        return CreateDataCopy(item->GetDataType(), item);
    case kSchedule:
    case kGoogleSchedule:
        if (IDocServices* doc = IDocServices::Current())
            return doc->CreateDataCopy(item);
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace

GXCell::GXCell(CGXSmartListCtrl* grid, int row, int column)
    : m_grid(grid)
    , m_row(row)
    , m_column(column)
{
}

GXCell::~GXCell() = default;

QString GXCell::TextOf(CBaseData* record)
{
    if (!record)
        return QString();
    switch (record->GetDataType()) {
    case kGXCellTask:
    case kSchedule:
    case kGoogleSchedule:
        if (QString* text = record->GetString(0))
            return *text;
        return QString();
    case kGXCellPlog: {
        const QString* group = record->GetString(1);
        const QString* content = record->GetString(0);
        // A missing field becomes empty: group "Work" with no content gives "[Work] ".
        return QStringLiteral("[%1] %2").arg(group ? *group : QString(), content ? *content : QString());
    }
    default:
        return QString();
    }
}

void GXCell::SetItem(CBaseData* item)
{
    CBaseData* kept = item;
    if (item && m_grid && m_grid->GetStyleFlag(CGXSmartListCtrl::CopyItems))
        kept = CopyOf(item);
    // A null copy also deletes the record held before. Passing the same pointer again keeps it as
    // it is, neither deleted nor owned twice.
    if (kept != m_item.get()) {
        m_item.reset(kept);
    }
    RefreshTexts();
}

void GXCell::RefreshTexts()
{
    m_source = TextOf(m_item.get());
    m_secondText.clear();
    m_hasAttachments = false;
    // Unknown again, so the body asks the document on the next paint of this cell's row.
    m_attachmentKnown = false;
    CBaseData* record = m_item.get();
    if (!record)
        return;
    const int type = record->GetDataType();
    if (type == kSchedule || type == kGoogleSchedule) {
        const auto* schedule = static_cast<const CSchedule*>(record);
        // A timed entry shows its start, e.g. 9:05 becomes "09 : 05". An all-day entry shows one
        // of three table texts, chosen by Category 0, 1 or anything else.
        if (schedule->Allday == 0) {
            const COleDateTime start = schedule->GetStartTime();
            m_secondText = QString::asprintf("%02d : %02d", start.GetHour(), start.GetMinute());
        } else if (schedule->Category == 0) {
            m_secondText = StringTableText(10161);
        } else if (schedule->Category == 1) {
            m_secondText = StringTableText(10162);
        } else {
            m_secondText = StringTableText(10163);
        }
    } else if (type == kGXCellPlog && m_grid && m_grid->GetMode() == 4) {
        m_secondText = FormatDate(record->GetCreateTime());
    }
}

void GXCell::SetSelected(bool selected, bool quiet)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    CGXBodyWnd* body = m_grid ? m_grid->GetBody() : nullptr;
    if (!body)
        return;
    body->RepaintRow(m_row);
    if (quiet)
        return;
    if (selected)
        body->ScrollCellIntoView(this);
    m_grid->Notify(UM_GX_SELECTCLEARED, WPARAM(this), selected ? 1 : 0);
}
