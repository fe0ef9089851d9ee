#pragma once
// The record tip: a borderless pale-yellow window near the mouse with the
// summary lines of one record, hidden as soon as the mouse leaves the item it
// belongs to (checked every 10 ms) or moves onto the tip itself. The grid
// controls show it for their cells.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CBaseData;

class CQDToolTipCtrl : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kWrapWidth = 500;

    // owner: the main frame (the tip stays a window of its own).
    explicit CQDToolTipCtrl(QWidget* owner = nullptr);
    ~CQDToolTipCtrl() override;

    // Kept for the callers that create the tip first: it starts hidden.
    void CreateTip();

    // The item's rectangle in screen coordinates: the tip stays while the
    // mouse is inside it.
    void SetHotRect(const QRect& screenRect) { HotRect = screenRect; }
    QRect GetHotRect() const { return HotRect; }
    // The item the tip belongs to (compared by HideIfItem) and the record it
    // describes.
    void SetItem(const void* item, CBaseData* record);
    BOOL IsShown() const { return Shown; }
    QString GetText() const { return Text; }

    // Shows the record's summary below and right of the mouse, inside the
    // work area. Nothing without an item.
    void ShowTip();
    // The same with a text the owner has already shaped (an empty text hides
    // the tip).
    void ShowTipText(const QString& text);
    void Hide();
    // Hides only when item is not null and is the current item.
    void HideIfItem(const void* item);
    void StartTrackTimer();

    // Where a tip of the given size goes for the cursor at cursor: 10 right
    // and 20 below it, moved up to end at the work area's bottom and kept
    // inside it horizontally.
    static QRect PlaceTip(const QPoint& cursor, const QSize& size, const QRect& workArea);

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnTimer(UINT id) override;

private:
    QRect WindowRect;
    QRect HotRect;
    QString Text;
    COLORREF BackColor;
    const void* Item = nullptr;
    CBaseData* Record = nullptr;
    BOOL Shown = FALSE;
    // The modal window open when the tip was shown: one opened since (a
    // record's dialog over its list) hides the tip though the mouse stays.
    QPointer<QWidget> ModalAtShow;
};
