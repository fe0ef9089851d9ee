#pragma once
// Today's day header in the grids (the week grid's column titles and the
// month grid's day numbers): a blue gradient, top to bottom, and the text on
// it, dark enough to read on either end of the gradient (contrast above
// 4.5:1), whatever colour the day's name or number has on other days.
#include "platform/gui/ColorUtil.h"

inline constexpr COLORREF kTodayGradientTop = MakeColorRef(77, 146, 243);
inline constexpr COLORREF kTodayGradientBottom = MakeColorRef(136, 185, 255);
inline constexpr COLORREF kTodayTextColor = MakeColorRef(0, 20, 60);
