#pragma once
// Colours. The program keeps its colours as COLORREF values (0x00BBGGRR, the
// numbers the look was designed in); ColorFromRef is the one place that turns
// such a value into a QColor. Never swap the bytes by hand.
#include <QColor>

#include "platform/WinTypes.h"

// A COLORREF from its red, green and blue parts (each 0-255).
constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    return COLORREF(red & 0xFF) | (COLORREF(green & 0xFF) << 8) | (COLORREF(blue & 0xFF) << 16);
}

constexpr int RedOf(COLORREF c) { return int(c & 0xFF); }
constexpr int GreenOf(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(COLORREF c) { return int((c >> 16) & 0xFF); }

// 0x00BBGGRR -> an opaque QColor (the top byte is ignored).
QColor ColorFromRef(COLORREF colour);

// The colours of the skinned kit, by what they paint.
// Keys of the skin atlas (pixels of these colours are transparent).
inline constexpr COLORREF kSkinKeyColor = 0x0000FF;       // pure red: every cell's key
inline constexpr COLORREF kBusyKeyColor = 0xD1D9E1;       // RGB(225,217,209): busy frames
inline constexpr COLORREF kBellKeyColor = 0xF2F3F3;       // RGB(243,243,242): the alarm bell
inline constexpr COLORREF kStripCopyKeyColor = 0xCC0020;  // RGB(32,0,204): never in the atlas, so a copy with it is opaque

inline constexpr COLORREF kWhiteColor = 0xFFFFFF;
inline constexpr COLORREF kBlackColor = 0x000000;
inline constexpr COLORREF kDialogBackColor = 0xFFFFFF;    // client area of a skinned dialog
inline constexpr COLORREF kDialogTitleColor = 0x000000;   // caption text
inline constexpr COLORREF kDialogFrameColor = 0xAFAFAF;   // 1-pixel frame and size grip
inline constexpr COLORREF kFocusFrameColor = 0x646464;    // dotted focus frame of image buttons
inline constexpr COLORREF kCueTextColor = 0x969696;       // grey cue text of an empty edit
inline constexpr COLORREF kTabGradientTop = 0xFFFFFF;     // tab control strip, top
inline constexpr COLORREF kTabGradientBottom = 0xF2F2F0;  // tab control strip, bottom: RGB(240,242,242)
inline constexpr COLORREF kGroupBoxFrameColor = 0xB99D7F; // RGB(127,157,185)
inline constexpr COLORREF kNoticeRedColor = 0x0000E6;     // RGB(230,0,0): the warning line of a notice
inline constexpr COLORREF kWaitBackColor = 0xFAFAFA;      // wait box background
inline constexpr COLORREF kToolTipBackColor = 0xE1FFFF;   // RGB(255,255,225): record tip
inline constexpr COLORREF kGridTextColor = 0x556B7D;      // RGB(125,107,85): list text, date header text
inline constexpr COLORREF kGridSelectionColor = 0xA3E6F9; // RGB(249,230,163): selected list cells
inline constexpr COLORREF kAboutTextColor = MakeColorRef(30, 30, 30);
inline constexpr COLORREF kAlarmOutlineColor = MakeColorRef(150, 150, 150);
inline constexpr COLORREF kAlarmGradientTop = MakeColorRef(232, 232, 232);
inline constexpr COLORREF kAlarmCaptionColor = MakeColorRef(70, 70, 70);
inline constexpr COLORREF kAlarmTextColor = MakeColorRef(100, 100, 100);
