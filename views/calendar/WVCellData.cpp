/*
 * One day cell of the month grid. It holds the cell's date, which is today until it is set, and
 * owns its entries in the order they were added. It also tracks the selected entry and the entries
 * that fit inside the cell. Draw calls LayoutItems on every paint, and LayoutItems stacks the
 * entries into lines and rebuilds Shown and the "more" mark. HitTest and ItemAt only look at
 * entries in Shown, so their answers follow the last layout. Removals take entries out of Shown
 * and SelectedItem, so neither keeps a pointer to an erased entry.
 */
#include "views/calendar/WVCellData.h"

#include <QPainter>

#include <algorithm>

#include "common/DateUtil.h"
#include "data/DataType.h"
#include "platform/gui/RectUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/ItemData.h"

namespace {

// Maps a data type to its month-view kind bit. Both schedule types share one bit, and any other
// type gives 0.
int KindBit(int dataType)
{
    switch (dataType) {
    case DT_SCHEDULE:
    case DT_GOOGLESCHEDULE:
        return MONTHVIEW_SCHEDULE;
    case DT_PRIMARYTASK:
        return MONTHVIEW_TASK;
    case DT_PLOG:
        return MONTHVIEW_PLOG;
    default:
        return 0;
    }
}

} // namespace

CWVCellData::CWVCellData(int index)
    : Index(index)
{
    // SetDate keeps only today's year, month and day, so IsSameDay comparisons in LayoutItems work
    // on the day alone.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    Date.SetDate(now.GetYear(), now.GetMonth(), now.GetDay());
}

CWVCellData::~CWVCellData() = default;

// A new entry takes the cell's current back colour and becomes the selected entry. The icon index
// is stored as its user value.
CWVCellDataItem* CWVCellData::AddItem(const COleDateTime& start, const COleDateTime& end, const QString& text,
                                      int dataType, int iconIndex)
{
    auto item = std::make_unique<CWVCellDataItem>();
    item->SetStart(start);
    item->SetEnd(end);
    item->SetText(text);
    item->SetDataType(dataType);
    item->SetUserValue(iconIndex);
    item->SetColor(BackColor);
    CWVCellDataItem* added = item.get();
    Items.push_back(std::move(item));
    SelectedItem = added;
    return added;
}

// Returns TRUE if at least one entry was removed. For example, a mask of MONTHVIEW_TASK removes
// only tasks and keeps entries of unknown type, while MONTHVIEW_ALL removes everything.
BOOL CWVCellData::RemoveAllItems(int kindMask)
{
    bool removed = false;
    for (auto it = Items.begin(); it != Items.end();) {
        // An entry of no known kind goes with any clearing that takes every kind.
        const int bit = KindBit((*it)->GetDataType());
        const bool take = bit != 0 ? (kindMask & bit) != 0 : (kindMask & MONTHVIEW_ALL) == MONTHVIEW_ALL;
        if (!take) {
            ++it;
            continue;
        }
        // Clears SelectedItem and drops the entry from Shown before erasing it, so no stale
        // pointer remains until the next layout.
        if (SelectedItem == it->get())
            SelectedItem = nullptr;
        std::erase(Shown, it->get());
        it = Items.erase(it);
        removed = true;
    }
    return removed ? TRUE : FALSE;
}

BOOL CWVCellData::RemoveItem(int id, std::unique_ptr<CItemData>* data)
{
    const auto it = std::find_if(Items.begin(), Items.end(), [id](const auto& item) { return item->GetId() == id; });
    if (it == Items.end())
        return FALSE;
    // The payload is taken out before the erase, which destroys the entry.
    if (data)
        *data = (*it)->TakeData();
    if (SelectedItem == it->get())
        SelectedItem = nullptr;
    std::erase(Shown, it->get());
    Items.erase(it);
    return TRUE;
}

CWVCellDataItem* CWVCellData::FindItem(int id) const
{
    for (const auto& item : Items)
        if (item->GetId() == id)
            return item.get();
    return nullptr;
}

void CWVCellData::SetItemData(int id, std::unique_ptr<CItemData> data)
{
    if (CWVCellDataItem* item = FindItem(id))
        item->SetData(std::move(data));
}

void CWVCellData::SetItemColor(int id, COLORREF color)
{
    if (CWVCellDataItem* item = FindItem(id))
        item->SetColor(color);
}

void CWVCellData::SetBackColor(COLORREF color)
{
    // Recolours every entry, replacing any colour set earlier through SetItemColor.
    BackColor = color;
    for (const auto& item : Items)
        item->SetColor(color);
}

bool CWVCellData::IsShown(const CWVCellDataItem& item) const
{
    return std::find(Shown.begin(), Shown.end(), &item) != Shown.end();
}

// Only entries in Shown count as hits. With select set, SelectedItem becomes the entry that was
// hit, or null on a miss.
BOOL CWVCellData::HitTest(int x, int y, BOOL select)
{
    const QPoint point(x, y);
    CWVCellDataItem* hit = nullptr;
    for (const auto& item : Items) {
        item->SetSelected(false);
        if (IsShown(*item) && PointInRect(item->GetRect(), point)) {
            hit = item.get();
            break;
        }
    }
    if (select)
        SelectedItem = hit;
    return hit ? TRUE : FALSE;
}

CWVCellDataItem* CWVCellData::ItemAt(const QPoint& point) const
{
    for (const auto& item : Items)
        if (IsShown(*item) && PointInRect(item->GetRect(), point))
            return item.get();
    return nullptr;
}

void CWVCellData::ClearItemSelection()
{
    for (const auto& item : Items)
        item->SetSelected(false);
}

CWVCellDataItem* CWVCellData::GetItem(int position) const
{
    // Returns null for any position outside 0 to size - 1.
    return position >= 0 && position < int(Items.size()) ? Items[size_t(position)].get() : nullptr;
}

// Every entry gets a line, even an entry whose start falls on another day, so those entries still
// push later lines down. Each new line starts L + 1 pixels below the top of the previous one.
void CWVCellData::LayoutItems()
{
    constexpr int L = kLineHeight;
    Shown.clear();
    Overflowing = false;
    const int left = CellRect.left() + 3;
    const int right = EdgeRight(CellRect) - 3;
    // The first line is 3 pixels shorter: the day header takes L + 3 pixels.
    int top = CellRect.top() + L + 3;
    QRect line = RectFromEdges(left, top, right, top + L - 3);
    for (const auto& item : Items) {
        item->SetRect(line);
        // Only entries starting on this cell's day can be shown. One of them is shown when the
        // bottom-left point of its line lies inside CellRect; otherwise the cell is marked as
        // overflowing.
        if (IsSameDay(item->GetStart(), Date)) {
            if (PointInRect(CellRect, QPoint(line.left(), EdgeBottom(line))))
                Shown.push_back(item.get());
            else
                Overflowing = true;
        }
        top = line.top() + L + 1;
        line = RectFromEdges(left, top, right, top + L);
    }
    if (Overflowing) {
        // The mark is a kMoreSize square in the cell's bottom-right corner.
        MoreRect = RectFromEdges(EdgeRight(CellRect) - kMoreSize, EdgeBottom(CellRect) - kMoreSize, EdgeRight(CellRect),
                                 EdgeBottom(CellRect));
        // Shown lines beside the mark end before it, so that it covers no text.
        for (CWVCellDataItem* item : Shown) {
            QRect line = item->GetRect();
            if (EdgeBottom(line) > MoreRect.top() && line.top() < EdgeBottom(MoreRect) && EdgeRight(line) > MoreRect.left())
                line = RectFromEdges(line.left(), line.top(), MoreRect.left() - 1, EdgeBottom(line));
            item->SetRect(line);
        }
    } else {
        MoreRect = QRect();
    }
}

void CWVCellData::Draw(QPainter& painter)
{
    // Lays the entries out again on every draw, so Shown and MoreRect always match the current
    // CellRect.
    LayoutItems();
    for (const CWVCellDataItem* item : Shown)
        item->Draw(painter);
    if (Overflowing)
        CSkinContext::Current().Atlas().DrawCell(painter, MoreRect.topLeft(),
                                                 QRect(kMoreX, kMoreY, kMoreSize, kMoreSize));
}
