/*
 * Draws a window-less button from its atlas cells and turns clicks into commands posted to its
 * owner.
 */
#include "ui/SkinButtonItem.h"

#include <QPainter>
#include <QWidget>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"

CSkinButtonItem::CSkinButtonItem(QWidget* owner)
    : Owner(owner)
{
}

void CSkinButtonItem::SetSourceRects(const QRect& normal)
{
    // A normal cell at (100, 0) and 20 wide puts hover at x 120, pressed at 140 and pressed-hover
    // at 160.
    for (int i = 0; i < 4; ++i)
        SourceRects[i] = normal.translated(i * normal.width(), 0);
}

int CSkinButtonItem::Click(int offset)
{
    if (!Enabled)
        return 0;
    // The mask keeps the id within WM_COMMAND's low word: ID 1396 with offset 1 posts 1397.
    return PostMessage(Owner, WM_COMMAND, WPARAM((ID + UINT(offset)) & 0xFFFF), 0);
}

void CSkinButtonItem::Draw(QPainter* painter) const
{
    if (!painter)
        return;
    const CSkinContext& skin = CSkinContext::Current();
    const CSkinAtlas& atlas = skin.Atlas();
    if (Background) {
        const int index = skin.ButtonItemColorIndex();
        atlas.DrawStretched(*painter, Rect,
                            QRect(CSkinContext::MenuBackColumnX(index), CSkinContext::kMenuBackColumnY,
                                  1, Rect.height()));
    }
    // Only the cell's corner comes from SourceRects; the drawn area takes Rect's size.
    const QRect source(GetSourceRect().topLeft(), Rect.size());
    atlas.DrawCell(*painter, Rect.topLeft(), source);
}

void CSkinButtonItem::Redraw() const
{
    if (Owner)
        Owner->update(Rect);
}
