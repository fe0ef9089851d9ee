#pragma once
// Little-endian reads and writes of 1-, 2-, 4- and 8-byte values, the byte
// order of every workbook record and of the compound file.
//
// Two kinds of buffer: a raw pointer (the caller sizes it) and a byte vector.
// Vector reads are bounded: a byte at or past the end reads as 0, so a short
// record yields zeros in its missing fields. Vector writes past the end are
// dropped; writers size their data first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace YExcel {

namespace detail {
template <class T>
using Bits = std::make_unsigned_t<std::conditional_t<std::is_same_v<T, double>, std::uint64_t,
    std::conditional_t<std::is_same_v<T, float>, std::uint32_t,
    std::conditional_t<std::is_same_v<T, char16_t>, std::uint16_t, T>>>>;

template <class T>
inline Bits<T> ToBits(T value)
{
    Bits<T> bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <class T>
inline T FromBits(Bits<T> bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace detail

// bytes == 0 means the natural width of T. Writing into more bytes than the
// width fills them with 0 (unsigned) or the sign (signed).
template <class T>
inline void ReadLE(const std::uint8_t* src, T& value, std::size_t pos, std::size_t bytes = 0)
{
    using B = detail::Bits<T>;
    if (bytes == 0 || bytes > sizeof(T))
        bytes = bytes == 0 ? sizeof(T) : bytes;
    B bits = 0;
    for (std::size_t k = 0; k < bytes && k < sizeof(B); ++k)
        bits |= B(B(src[pos + k]) << (8 * k));
    value = detail::FromBits<T>(bits);
}

template <class T>
inline void ReadLE(const std::vector<std::uint8_t>& src, T& value, std::size_t pos, std::size_t bytes = 0)
{
    using B = detail::Bits<T>;
    if (bytes == 0)
        bytes = sizeof(T);
    B bits = 0;
    for (std::size_t k = 0; k < bytes && k < sizeof(B); ++k) {
        const std::size_t at = pos + k;
        if (at < pos || at >= src.size())
            break;
        bits |= B(B(src[at]) << (8 * k));
    }
    value = detail::FromBits<T>(bits);
}

template <class T>
inline void WriteLE(std::uint8_t* dst, T value, std::size_t pos, std::size_t bytes = 0)
{
    if (bytes == 0)
        bytes = sizeof(T);
    const auto bits = detail::ToBits<T>(value);
    const bool negative = std::is_signed_v<T> && std::is_integral_v<T> && value < T(0);
    for (std::size_t k = 0; k < bytes; ++k)
        dst[pos + k] = k < sizeof(T) ? std::uint8_t(bits >> (8 * k)) : (negative ? 0xFF : 0x00);
}

template <class T>
inline void WriteLE(std::vector<std::uint8_t>& dst, T value, std::size_t pos, std::size_t bytes = 0)
{
    if (bytes == 0)
        bytes = sizeof(T);
    if (pos > dst.size() || dst.size() - pos < bytes)
        return;
    WriteLE(dst.data(), value, pos, bytes);
}

// Array forms: element i at pos + i x sizeof(T) (2 for 16-bit units, 1 for
// bytes); count elements. Vector reads are bounded like the scalar reads.
template <class T>
inline void ReadLE(const std::vector<std::uint8_t>& src, std::vector<T>& dest, std::size_t pos, std::size_t count)
{
    dest.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        ReadLE(src, dest[i], pos + i * sizeof(T));
}

template <class T>
inline void ReadLE(const std::uint8_t* src, std::vector<T>& dest, std::size_t pos, std::size_t count)
{
    dest.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        ReadLE(src, dest[i], pos + i * sizeof(T));
}

template <class T>
inline void WriteLE(std::uint8_t* dst, const std::vector<T>& src, std::size_t pos, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < src.size(); ++i)
        WriteLE(dst, src[i], pos + i * sizeof(T));
}

template <class T>
inline void WriteLE(std::vector<std::uint8_t>& dst, const std::vector<T>& src, std::size_t pos, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < src.size(); ++i)
        WriteLE(dst, src[i], pos + i * sizeof(T));
}

} // namespace YExcel
