#pragma once
// The colour index and the skin context.
//
// The colour index (0-22, ini value "BGColor", default 11) chooses the colour
// row of the skin atlas. Each row has a 1-pixel dialog caption column at
// x = 201 + index (y 650, 25 high) and a 35-pixel frame block at
// x0 = 201 + 35 * index (y 488-649). Caption-button and menu-bar art has a
// second block used from index 12 on.
//
// CSkinContext is what the kit's widgets draw with: the atlas and the main
// frame's colour choice. The application installs one (Install); a test
// installs its own with the probe atlas.
#include "platform/WinTypes.h"

class CSkinAtlas;

inline constexpr int kColorRowCount = 23;
inline constexpr int kDefaultColorIndex = 11;

// The colour index stored in the settings: "BGColor" of section "Configure"
// of KVE.ini in the data folder (default "11"), read once per run and again
// when reload is set. Text that is not a number reads as 0 (leading digits
// count, as atoi does); a value outside 0-22 counts as 11.
int GetBGColorIndex(BOOL reload);

// 0-22 stay; anything else becomes 11.
constexpr int NormalizeColorIndex(int index)
{
    return (index >= 0 && index < kColorRowCount) ? index : kDefaultColorIndex;
}

class CSkinContext
{
public:
    // atlas: the atlas to draw with (not owned); nullptr means the program's
    // atlas, GetImageBitmap(FALSE), asked on every use so that a failed load
    // is tried again.
    explicit CSkinContext(CSkinAtlas* atlas = nullptr);

    CSkinAtlas& Atlas() const;

    // The main frame's colour choice. Until the shell sets one there is none.
    void SetFrameColorIndex(int index);
    void ClearFrameColorIndex();
    bool HasFrameColorIndex() const { return m_frameIndex >= 0; }
    int FrameColorIndex() const { return m_frameIndex; }  // -1 when none

    // The index a dialog starts with: the frame's choice, else GetBGColorIndex(FALSE).
    int DialogColorIndex() const;
    // The index a windowless skin button takes for its background column:
    // the frame's choice, else 13.
    int ButtonItemColorIndex() const;

    // Block arithmetic (the index is normalised first).
    static constexpr int FrameBlockX(int index) { return 201 + 35 * NormalizeColorIndex(index); }
    static constexpr int CaptionStripX(int index) { return 201 + NormalizeColorIndex(index); }
    static constexpr int kCaptionStripY = 650;
    static constexpr int kCaptionStripHeight = 25;
    // The menu-bar background column: x = 203 + 35 * index, y 495.
    static constexpr int MenuBackColumnX(int index) { return FrameBlockX(index) + 2; }
    static constexpr int kMenuBackColumnY = 495;
    // The tool-bar background (6 wide, y 518) and tab-strip background (1 x 48, y 557) columns.
    static constexpr int BarBackColumnX(int index) { return FrameBlockX(index) + 13; }
    static constexpr int kToolBarBackY = 518;
    static constexpr int kTabStripBackY = 557;
    // True from index 12 on: caption-button and menu-bar art of the second block.
    static constexpr bool IsSecondBlock(int index) { return NormalizeColorIndex(index) >= 12; }

    // The installed context (a default one, on the program's atlas, until
    // Install is called).
    static CSkinContext& Current();
    // Installs context (not owned); nullptr puts the default back.
    static void Install(CSkinContext* context);

private:
    CSkinAtlas* m_atlas;
    int m_frameIndex = -1;
};
