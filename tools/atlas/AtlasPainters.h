#pragma once
// The painters of the atlas cells, one factory per kind of art. Every painter
// draws one state cell in logical coordinates; the same code draws the 1x and
// the 2x atlas.
#include <QString>

#include "tools/atlas/AtlasTable.h"

namespace atlas {

// Small pictures drawn inside buttons.
enum class Glyph
{
    Plus,
    Pencil,
    Cross,
    Trash,
    Grid,
    List,
    ArrowLeft,
    Copy,
    IntoWeek,
    Sheet,
    FileIn,
    FileOut,
    FileDelete,
    ChevronsRight,
    ChevronsLeft,
    Person,
    Tasks,
    Calendar,
    Note,
    Search,
    Printer,
    Phone,
    Envelope,
    Book,
};

// Push buttons of the dialogs; states normal, pressed, hot.
Painter TextButton(const QString& label, bool primary);
Painter IconButton(Glyph glyph);
// Two kinds share one strip of four cells: cell 0 shows the glyph off, the
// others on. firstCell is the strip cell of this kind's normal state.
Painter ToggleStrip(Glyph glyph, int firstCell);
// The about box's home-page link; normal, pressed, hot.
Painter LinkButton(const QString& label);

// Caption buttons: cells normal, active, active, active-pressed (dialogs read
// cells 1 and 2 as pressed and hot, the menu bar as hover and pressed).
enum class CaptionGlyph
{
    Minimize,
    Maximize,
    Close,
    Restore
};
Painter CaptionButton(CaptionGlyph glyph, bool secondBlock);

// Main-frame bars; states normal, hover, pressed, pressed + hover.
Painter MenuButton(const QString& label, bool secondBlock);
Painter ToolBarButton(const QString& label, Glyph glyph, bool secondBlock);
Painter TabButton(const QString& label);

// Date header: previous/next arrows (states as the bars) and big day digits
// (the state is the digit; kind 0 weekday, 1 Sunday or day off, 2 Saturday).
enum class ArrowStyle
{
    Plain,      // the usual header
    Alternate,  // the range header's alternate images
    Week        // the week header (blue)
};
Painter DateArrow(bool next, ArrowStyle style);
Painter DayDigit(int dayKind);

// Task list icons; the state is the status (0-6) or the priority (0-9).
Painter StatusIcon(bool selected);
Painter PriorityIcon(bool selected);
Painter AttachmentIcon();
// The task status pop-up's choices (state = status 0-6): icon and name.
Painter StatusChoice();
// The small arrow before the status a carried task will take.
Painter StatusToSetArrow();
// A pane's name on the band left of a week pane.
Painter SidePaneLabel(const QString& label);
// The picture of a list header column without a title: a small check box
// (the column that toggles every row).
Painter HeaderCheckBox();
// The grey invitation in the free last row of a numbered entry list.
Painter NewEntryHint(const QString& text);

Painter AppIcon();
Painter AlarmBell();
// 24 frames; frame n shows the head at (23 - n) * 15 degrees clockwise from
// the top, so playing 23, 22, ... 0 turns it clockwise.
Painter BusyFrame();
Painter AboutPicture();

// Month view: the kind icons of the grid's entry lines (state 0 primary task,
// 1 appointment, 2 daily record), the "more" mark of an overflowing day, the
// view's title and the picture in its top-right corner.
Painter MonthKindIcon();
Painter MoreMark();
Painter MonthViewTitle();
// A view's title: its English name over the Korean one, after a page icon.
Painter ViewTitle(const QString& name, const QString& label);
// The header tab of a pane, and the rule under the day view's date header.
Painter PaneHeader(const QString& label);
Painter DayViewStrip();
// The Outlook import dialog: the title band above its check boxes and the
// panel of notes under them.
Painter OutlookImportTitle();
Painter OutlookImportPanel();
Painter ViewCornerPicture();
// Weekly planning sheet: a row label tag (light, or white on the sheet's dark
// role band) and the picture above the sheet.
Painter SheetLabel(const QString& label, bool onDarkBand);
Painter SheetBanner();
// The record-group picture of the group list: an open folder, empty or
// holding pages.
Painter GroupPicture(bool filled);

// The colour rows.
enum class FramePiece
{
    TopLeft,
    Top,
    TopRight,
    Left,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
Painter FrameBlockPiece(FramePiece piece);
Painter MenuBackColumn();
Painter ToolBarBackColumn();
Painter TabStripBackColumn();
Painter DialogCaptionStrip();

} // namespace atlas
