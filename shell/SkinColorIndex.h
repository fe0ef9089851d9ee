#pragma once
// The colour choice of the main window's bars. The skin has colour columns
// 0-22 only: every index the frame or its bars take is checked against that
// range, and any other value is replaced by the stored setting.
#include "platform/gui/SkinContext.h"

// index when it lies in 0-22, else GetBGColorIndex.
inline int CheckedColorIndex(int index)
{
    return (index >= 0 && index < kColorRowCount) ? index : GetBGColorIndex(FALSE);
}

// The installed skin context's frame colour choice (checked), else the
// stored setting.
inline int FrameColorIndex()
{
    const CSkinContext& skin = CSkinContext::Current();
    return skin.HasFrameColorIndex() ? CheckedColorIndex(skin.FrameColorIndex()) : GetBGColorIndex(FALSE);
}
