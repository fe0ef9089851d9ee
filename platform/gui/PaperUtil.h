#pragma once
// The paper of the user's locale: what a page is laid out on when no
// printer tells (no print queue, PDF output).
#include <QPageSize>

// The locale's paper size (LC_PAPER), A4 when the locale does not say or
// names a size that is not a standard one within a millimetre.
QPageSize LocalePageSize();
// The same for a paper of widthMm x heightMm (0 when unknown).
QPageSize PageSizeForPaper(int widthMm, int heightMm);
