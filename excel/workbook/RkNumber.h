#pragma once
// RK numbers: the compact 32-bit form of a cell number. Bit 0 divides the
// value by 100; bit 1 says bits 2-31 are a signed 30-bit integer, else they
// are the top 30 bits of an IEEE double whose low 34 bits are 0.
#include <cstdint>

namespace YExcel {

constexpr std::int32_t kRkIntegerMin = -(1 << 29);
constexpr std::int32_t kRkIntegerMax = (1 << 29) - 1;

bool IsRkInteger(std::uint32_t rk);
// The integer; with the divide flag, the quotient truncated toward zero.
std::int32_t DecodeRkInteger(std::uint32_t rk);
// The value as a double, either form; the divide flag divides by 100.
double DecodeRkDouble(std::uint32_t rk);
// The caller keeps n within 30 signed bits (FitsRkInteger).
std::uint32_t EncodeRkInteger(std::int32_t n);
bool FitsRkInteger(std::int64_t n);
// Whether v has at most two decimals (v x 100 truncated, x 100, equals
// v x 10,000 truncated); false when those products leave 64 bits.
bool FitsRkHundredths(double v);
std::uint32_t EncodeRkDouble(double v);
// Whether v can be stored as an RK and read back bit for bit.
bool IsExactRkDouble(double v);

} // namespace YExcel
