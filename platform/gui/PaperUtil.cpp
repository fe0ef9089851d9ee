#include "platform/gui/PaperUtil.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>

QPageSize PageSizeForPaper(int widthMm, int heightMm)
{
    if (widthMm <= 0 || heightMm <= 0)
        return QPageSize(QPageSize::A4);
    // The locale gives whole millimetres: Letter reads 216 x 279.
    const QPageSize::PageSizeId id =
        QPageSize::id(QSizeF(widthMm, heightMm), QPageSize::Millimeter, QPageSize::FuzzyMatch);
    return id == QPageSize::Custom ? QPageSize(QPageSize::A4) : QPageSize(id);
}

QPageSize LocalePageSize()
{
#if defined(_NL_PAPER_WIDTH) && defined(_NL_PAPER_HEIGHT)
    // glibc answers these two items with the number itself in place of a
    // string pointer; the category follows LC_PAPER (or LANG, LC_ALL).
    locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (!paper)
        return QPageSize(QPageSize::A4);
    const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, paper)));
    const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
    freelocale(paper);
    return PageSizeForPaper(width, height);
#else
    return QPageSize(QPageSize::A4);
#endif
}
