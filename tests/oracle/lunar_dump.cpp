// Prints our lunar conversions and holiday marks for a range of solar days, one
// line a day, for the oracle script to compare with an independent converter.
//
//   lunar_dump days FROM TO      "YYYY-MM-DD LY LM LD LEAP BACK" per solar day:
//                                the lunar date (leap 0/1) and that lunar date
//                                converted back to solar; "- - - - -" when the
//                                day has no lunar date.
//   lunar_dump holidays FROM TO  "YYYY-MM-DD KIND TEXT" for every day that is a
//                                day off or carries a text.
// Days are given as YYYY-MM-DD.
#include <cstdio>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "common/DateUtil.h"
#include "common/SolarToLunar.h"
#include "data/HolidayTable.h"
#include "platform/OleDateTime.h"

namespace {

bool ParseDay(const char* text, COleDateTime& out)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text, "%d-%d-%d", &y, &m, &d) != 3)
        return false;
    out = COleDateTime(y, m, d, 0, 0, 0);
    return out.GetStatus() == COleDateTime::valid;
}

void PrintDay(const COleDateTime& day)
{
    std::printf("%04d-%02d-%02d", day.GetYear(), day.GetMonth(), day.GetDay());
}

void DumpDays(const COleDateTime& from, const COleDateTime& to)
{
    for (COleDateTime day = from; day <= to; day = AddDays(day, 1)) {
        PrintDay(day);
        int y = -1, m = -1, d = -1;
        BOOL leap = FALSE;
        if (!SolarToLunarYMD(day, y, m, d, leap)) {
            std::printf(" - - - - -\n");
            continue;
        }
        std::printf(" %d %d %d %d", y, m, d, leap ? 1 : 0);
        SolarDate back;
        if (CSolarToLunar::LunarToSolar(y, m, d, leap, back))
            std::printf(" %04d-%02d-%02d\n", back.year, back.month, back.day);
        else
            std::printf(" -\n");
    }
}

void DumpHolidays(const COleDateTime& from, const COleDateTime& to)
{
    CHolidayTable table;
    table.InitHolidays(1);
    for (COleDateTime day = from; day <= to; day = AddDays(day, 1)) {
        int kind = DAYKIND_ORDINARY;
        QString text;
        table.GetLunarDateText(day, kind, &text);
        if (kind == DAYKIND_ORDINARY && text.isEmpty())
            continue;
        PrintDay(day);
        std::printf(" %d %s\n", kind, text.toUtf8().constData());
    }
}

} // namespace

int main(int argc, char** argv)
{
    COleDateTime from, to;
    if (argc != 4 || !ParseDay(argv[2], from) || !ParseDay(argv[3], to)) {
        std::fprintf(stderr, "usage: lunar_dump days|holidays FROM TO (YYYY-MM-DD)\n");
        return 2;
    }
    if (std::strcmp(argv[1], "days") == 0)
        DumpDays(from, to);
    else if (std::strcmp(argv[1], "holidays") == 0)
        DumpHolidays(from, to);
    else {
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
