#pragma once
// The colours of the 23 colour rows and the shared art.
//
// Every row takes its hue from its name; the lightness of each band is solved
// for a fixed relative luminance, so all rows read alike: rows 0-11 have
// light bands under dark labels, rows 12-22 deep bands under light labels.
// Dialog caption strips are light in every row (they carry a black title).
#include <QColor>
#include <QString>

namespace atlas {

struct RowColors
{
    QColor band;       // main-frame caption band and side frame
    QColor outline;    // the frame's outer line
    QColor toolBar;    // tool-bar band
    QColor tabBand;    // tab-strip band
    QColor strip;      // dialog caption strip
    QColor stripLine;  // the strip's bottom line
};

inline constexpr int kSecondBlockFirstRow = 12;

bool IsSecondBlock(int colorIndex);
RowColors ColorsOfRow(int colorIndex);
// The colour-row names, as the settings page lists them.
QString RowName(int colorIndex);

// Labels on the bands of a block (menus, tool-bar buttons).
QColor BandLabelColor(bool secondBlock);
// A neutral colour close to the bands of a block, for the edges of art that
// sits on them.
QColor BandMatte(bool secondBlock);

// WCAG relative luminance and contrast ratio.
double RelativeLuminance(const QColor& c);
double ContrastRatio(const QColor& a, const QColor& b);

// Shared neutrals of the flat style.
namespace ui {
inline const QColor kInk(34, 40, 48);           // dark labels
inline const QColor kInkSoft(88, 96, 108);      // secondary labels
inline const QColor kPaper(255, 255, 255);
inline const QColor kFace(247, 248, 250);       // button face
inline const QColor kFaceHot(234, 242, 252);
inline const QColor kFacePressed(212, 226, 245);
inline const QColor kBorder(176, 184, 195);
inline const QColor kBorderHot(96, 138, 198);
inline const QColor kBorderPressed(72, 112, 172);
inline const QColor kAccent(58, 106, 172);      // primary buttons
inline const QColor kAccentHot(74, 124, 192);
inline const QColor kAccentPressed(44, 86, 146);
inline const QColor kGreen(40, 140, 84);
inline const QColor kRedInk(204, 64, 64);       // never pure red
inline const QColor kOrange(222, 136, 36);
inline const QColor kBlue(58, 112, 190);
inline const QColor kGrey(140, 148, 158);
} // namespace ui

} // namespace atlas
