#pragma once
// Fonts. The look was designed with Windows face names ("돋움" is string
// 10005); they are mapped to the installed Korean fonts through QFont
// substitutions: NanumGothic first, then Noto Sans CJK KR, then any family
// that covers Korean. The Latin face "Tahoma" (string 10006) maps to an
// installed sans (DejaVu Sans, Liberation Sans), then to the Korean families
// for Hangul. Sizes are pixels, as the look gives them.
#include <QFont>

// The font with the face name of string-table entry stringId, heightPx pixels
// high (QFont::setPixelSize), weight 300/400/700/900 as Light/Normal/Bold/Black
// (other values to the nearest of these). The substitutions are installed on
// first use; when no Korean family is installed at all the font falls back to
// Qt's default family and one line is logged.
QFont CreateResourceFont(int stringId, int heightPx, int weight);

// The program's font, put on every child of the skinned dialogs. The
// application sets it at start-up (SetAppFont); until then it is
// CreateResourceFont(10005, 12, 400).
const QFont& theAppFont();
void SetAppFont(const QFont& font);

// Installs the face-name substitutions (idempotent). Returns the family that
// "돋움" resolves to, "" when no installed family covers Korean.
QString InstallKoreanFontSubstitutions();
