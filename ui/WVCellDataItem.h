#pragma once
// One entry of a month-grid day: a piece of a record shown on that day (a
// primary task, an appointment, a Google appointment or a daily record) as
// one coloured line with its kind icon and text. The entry owns the payload
// the view attaches to it (a copy of the record and the entry's id).
#include <QRect>
#include <QString>

#include <memory>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "platform/gui/ColorUtil.h"

class CItemData;
class QPainter;

class CWVCellDataItem
{
public:
    // Fill of the entry the user clicked, whatever its own colour.
    static constexpr COLORREF kSelectedColor = MakeColorRef(249, 230, 163);
    // The kind icons lie side by side in the skin atlas, 14 x 14 each.
    static constexpr int kIconX = 431;
    static constexpr int kIconY = 710;
    static constexpr int kIconSize = 14;

    CWVCellDataItem();
    ~CWVCellDataItem();
    CWVCellDataItem(const CWVCellDataItem&) = delete;
    CWVCellDataItem& operator=(const CWVCellDataItem&) = delete;

    // The kind icon: its index in the atlas row, -1 for none.
    void SetUserValue(int iconIndex) { IconIndex = iconIndex; }
    int GetUserValue() const { return IconIndex; }

    // Attaches the payload (a previous one is deleted); the entry owns it.
    void SetData(std::unique_ptr<CItemData> data);
    CItemData* GetData() const { return Data.get(); }
    // Hands the payload to the caller; the entry has none afterwards.
    std::unique_ptr<CItemData> TakeData();

    void SetColor(COLORREF color) { Color = color; }
    COLORREF GetColor() const { return Color; }
    void SetId(int id) { Id = id; }
    int GetId() const { return Id; }
    void SetDataType(int dataType) { DataType = dataType; }
    int GetDataType() const { return DataType; }
    void SetStart(const COleDateTime& start) { Start = start; }
    const COleDateTime& GetStart() const { return Start; }
    void SetEnd(const COleDateTime& end) { End = end; }
    const COleDateTime& GetEnd() const { return End; }
    void SetText(const QString& text) { Text = text; }
    const QString& GetText() const { return Text; }
    void SetSelected(bool selected) { Selected = selected; }
    bool IsSelected() const { return Selected; }
    // The line in grid client coordinates, set by the cell's layout.
    void SetRect(const QRect& rect) { Rect = rect; }
    const QRect& GetRect() const { return Rect; }

    // The record summary the document writes for the payload's record; ""
    // without a payload, a record or a document.
    QString GetTooltipText() const;

    // The text the line shows: an appointment that does not run from 00:00 to
    // 23:59 starts with its start time and two blanks ("14:00  text"); every
    // other entry shows its text alone.
    QString GetLineText() const;
    // An appointment piece from 00:00 to 23:59: shown without a time.
    bool ShowsWholeDay() const;

    // Draws the line in Rect: the fill, the kind icon, the text in black cut
    // with an ellipsis. The painter's font is used.
    void Draw(QPainter& painter) const;

private:
    int IconIndex = -1;
    std::unique_ptr<CItemData> Data;
    COLORREF Color = kWhiteColor;
    int Id = -1;
    int DataType = 0;
    COleDateTime Start;
    COleDateTime End;
    QString Text;
    bool Selected = false;
    QRect Rect;
};
