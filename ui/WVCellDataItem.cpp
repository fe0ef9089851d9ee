/*
 * Holds one month-grid entry's display fields and its payload, and turns them into the line text,
 * the tooltip and the painted line; the view sets the fields and Rect, then calls Draw.
 */
#include "ui/WVCellDataItem.h"

#include <QPainter>

#include "data/DataType.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/DocServices.h"
#include "ui/ItemData.h"

CWVCellDataItem::CWVCellDataItem() = default;
CWVCellDataItem::~CWVCellDataItem() = default;

void CWVCellDataItem::SetData(std::unique_ptr<CItemData> data)
{
    Data = std::move(data);
}

std::unique_ptr<CItemData> CWVCellDataItem::TakeData()
{
    return std::move(Data);
}

QString CWVCellDataItem::GetTooltipText() const
{
    QString text;
    IDocServices* services = IDocServices::Current();
    if (Data && Data->Record && services)
        services->GetDataTooltipText(Data->Record, text);
    return text;
}

bool CWVCellDataItem::ShowsWholeDay() const
{
    // Seconds are not checked, and tasks and daily records never count as whole-day.
    return (DataType == DT_SCHEDULE || DataType == DT_GOOGLESCHEDULE) && Start.GetHour() == 0
           && Start.GetMinute() == 0 && End.GetHour() == 23 && End.GetMinute() == 59;
}

QString CWVCellDataItem::GetLineText() const
{
    if ((DataType == DT_SCHEDULE || DataType == DT_GOOGLESCHEDULE) && !ShowsWholeDay())
        return Start.Format("%H:%M") + QStringLiteral("  ") + Text;
    return Text;
}

void CWVCellDataItem::Draw(QPainter& painter) const
{
    if (Rect.isEmpty())
        return;
    painter.fillRect(Rect, ColorFromRef(Selected ? kSelectedColor : Color));
    QRect textRect = Rect;
    if (IconIndex >= 0) {
        // A line exactly as high as the icon takes it at its top.
        const int offset = Rect.height() == kIconSize ? 0 : 2;
        // Icon i is read from x = 431 + 14 i, so icon 2 starts at 459.
        const QRect cell(kIconX + kIconSize * IconIndex, kIconY, kIconSize, kIconSize);
        // An 18-pixel line draws the icon 2 pixels below its top; the text then starts 16 pixels
        // right, past the 14-pixel icon.
        CSkinContext::Current().Atlas().DrawCell(painter, QPoint(Rect.left(), Rect.top() + offset), cell);
        textRect.setLeft(Rect.left() + 16);
    }
    painter.setPen(ColorFromRef(kBlackColor));
    DrawTextFitted(painter, GetLineText(), textRect, Qt::AlignLeft | Qt::AlignVCenter);
}
