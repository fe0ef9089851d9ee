/*
 * Encodes and decodes RK cell numbers. The encoder decides whether a value needs the divide-by-100
 * flag, and IsExactRkDouble combines both checks to tell whether a double survives the round trip.
 */
#include "excel/workbook/RkNumber.h"

#include <cmath>
#include <cstring>

namespace YExcel {

namespace {
// Truncation toward zero into 64 bits; false when the value does not fit.
bool Truncate(double v, std::int64_t& out)
{
    // The ±9.2e18 limit stays inside the 64-bit range, so the cast below is defined.
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        return false;
    out = std::int64_t(v);
    return true;
}
} // namespace

bool IsRkInteger(std::uint32_t rk)
{
    return (rk & 0x02) != 0;
}

std::int32_t DecodeRkInteger(std::uint32_t rk)
{
    const std::int32_t value = std::int32_t(rk) >> 2; // arithmetic shift keeps the sign
    return (rk & 0x01) ? value / 100 : value;
}

double DecodeRkDouble(std::uint32_t rk)
{
    double value;
    if (IsRkInteger(rk)) {
        value = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

bool FitsRkInteger(std::int64_t n)
{
    return n >= kRkIntegerMin && n <= kRkIntegerMax;
}

std::uint32_t EncodeRkInteger(std::int32_t n)
{
    // For example, -3 becomes 0xFFFFFFF4 | 2 = 0xFFFFFFF6, which decodes back to -3.
    return (std::uint32_t(n) << 2) | 0x02;
}

bool FitsRkHundredths(double v)
{
    std::int64_t hundred = 0, tenThousand = 0;
    if (!Truncate(v * 100.0, hundred) || !Truncate(v * 10000.0, tenThousand))
        return false;
    if (hundred > INT64_MAX / 100 || hundred < INT64_MIN / 100)
        return false;
    // For example, 1.25 gives 125 x 100 = 12,500, which matches, so the result is true; 1.234
    // gives 123 x 100 = 12,300 against about 12,340, so the result is false.
    return hundred * 100 == tenThousand;
}

std::uint32_t EncodeRkDouble(double v)
{
    std::int64_t whole = 0, hundred = 0;
    bool divide = false;
    // For example, 1.5 gives whole 1 and hundred 150; since 100 differs from 150, 150.0 is stored
    // with the divide flag. By contrast, 3.0 gives 300 on both sides and is stored as is.
    if (Truncate(v, whole) && Truncate(v * 100.0, hundred) && whole <= INT64_MAX / 100 && whole >= INT64_MIN / 100)
        divide = whole * 100 != hundred;
    const double stored = divide ? v * 100.0 : v;
    std::uint64_t bits;
    std::memcpy(&bits, &stored, sizeof bits);
    return (std::uint32_t(bits >> 32) & 0xFFFFFFFCu) | (divide ? 0x01u : 0u);
}

bool IsExactRkDouble(double v)
{
    if (!FitsRkHundredths(v))
        return false;
    const double back = DecodeRkDouble(EncodeRkDouble(v));
    // Bits are compared, not values, so any loss in the dropped low 34 bits fails the test.
    return std::memcmp(&back, &v, sizeof v) == 0;
}

} // namespace YExcel
