#pragma once
// One day of the month grid: its rectangles, its colour and the entries shown
// on it, in the order they were added. The cell owns its entries; it lays them
// out as lines under the day header, draws those that fit and marks the
// overflow with a "more" mark in its bottom-right corner.
//
// Rectangles are in grid client coordinates and follow platform/gui/RectUtil.h
// (right and bottom edges outside).
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "platform/gui/ColorUtil.h"
#include "views/calendar/WVCellDataItem.h"

class CItemData;
class QPainter;

// Kinds a cell clears by (RemoveAllItems).
enum MonthViewKindMask : int {
    MONTHVIEW_SCHEDULE = 1,  // appointments and Google appointments
    MONTHVIEW_TASK = 2,      // primary tasks
    MONTHVIEW_PLOG = 4,      // daily records
    MONTHVIEW_ALL = 7,
};

class CWVCellData
{
public:
    // Height of an entry line, and of the day header above the first line:
    // the value the layout was drawn for.
    static constexpr int kLineHeight = 17;
    // The "more" mark in the skin atlas.
    static constexpr int kMoreX = 656;
    static constexpr int kMoreY = 0;
    static constexpr int kMoreSize = 16;

    explicit CWVCellData(int index = 0);
    ~CWVCellData();
    CWVCellData(const CWVCellData&) = delete;
    CWVCellData& operator=(const CWVCellData&) = delete;

    // Appends an entry with these values, the cell's colour, no payload, not
    // selected, and makes it the selected entry. Returns it (its id is -1
    // until the grid numbers it).
    CWVCellDataItem* AddItem(const COleDateTime& start, const COleDateTime& end, const QString& text,
                             int dataType, int iconIndex);
    // Deletes every entry of the kinds in kindMask (MonthViewKindMask) together
    // with its payload; entries of other kinds stay. TRUE when one went.
    BOOL RemoveAllItems(int kindMask);
    // Takes the entry with that id out and deletes it; its payload goes to
    // *data when given (and is deleted otherwise). TRUE when found.
    BOOL RemoveItem(int id, std::unique_ptr<CItemData>* data = nullptr);
    // Payload or colour of the entry with that id; nothing when there is none.
    void SetItemData(int id, std::unique_ptr<CItemData> data);
    void SetItemColor(int id, COLORREF color);
    CWVCellDataItem* FindItem(int id) const;

    // The cell's colour, which every entry of the cell takes, own colours
    // included.
    void SetBackColor(COLORREF color);
    COLORREF GetBackColor() const { return BackColor; }

    // Walks the entries in order, clearing the selected flag of each one
    // visited (the hit one included), until one whose line holds the point.
    // Entries the last layout left undrawn below the cell's bottom are never
    // hit. With select, the hit entry (or none) becomes the selected entry.
    BOOL HitTest(int x, int y, BOOL select);
    // The entry whose line holds the point, changing nothing; null for none.
    CWVCellDataItem* ItemAt(const QPoint& point) const;

    CWVCellDataItem* GetSelectedItem() const { return SelectedItem; }
    void SetSelectedItem(CWVCellDataItem* item) { SelectedItem = item; }
    // Clears the selected flag of every entry.
    void ClearItemSelection();

    int GetItemCount() const { return int(Items.size()); }
    CWVCellDataItem* GetItem(int position) const;

    int GetIndex() const { return Index; }
    void SetIndex(int index) { Index = index; }
    const COleDateTime& GetDate() const { return Date; }
    void SetDate(const COleDateTime& date) { Date = date; }
    bool IsSelected() const { return Selected; }
    void SetSelected(bool selected) { Selected = selected; }
    bool IsMoreClicked() const { return MoreClicked; }
    void SetMoreClicked(bool clicked) { MoreClicked = clicked; }
    const QRect& GetCellRect() const { return CellRect; }
    void SetCellRect(const QRect& rect) { CellRect = rect; }
    const QRect& GetHeaderRect() const { return HeaderRect; }
    void SetHeaderRect(const QRect& rect) { HeaderRect = rect; }
    // Where the "more" mark was last laid out; empty until then and while the
    // entries fit.
    const QRect& GetMoreRect() const { return MoreRect; }

    // Gives every entry its line: the first below the day header, 3 pixels in
    // from the sides; each next one kLineHeight + 1 lower. An entry of this
    // day whose line reaches the cell's bottom is not shown and marks the
    // cell as overflowing, which places the "more" mark.
    void LayoutItems();
    // Whether the last layout found more entries than fit.
    bool IsOverflowing() const { return Overflowing; }
    // Lays the entries out and draws those that fit and the "more" mark.
    void Draw(QPainter& painter);

private:
    bool IsShown(const CWVCellDataItem& item) const;

    std::vector<std::unique_ptr<CWVCellDataItem>> Items;
    CWVCellDataItem* SelectedItem = nullptr;
    COLORREF BackColor = kWhiteColor;
    int Index = 0;
    bool Selected = false;
    bool MoreClicked = false;
    QRect CellRect;
    QRect HeaderRect;
    QRect MoreRect;
    COleDateTime Date;
    bool Overflowing = false;
    std::vector<CWVCellDataItem*> Shown; // drawn by the last layout
};
