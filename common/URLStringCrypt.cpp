/*
 * Percent encoding and decoding of text. URLEncode escapes each UTF-8 byte that IsUrlReservedChar
 * flags, spelling it through EscapeUrlByte and ByteToRadixString. Decoding runs through
 * URLDecodeA, which turns each valid %XX into its byte. URLDecode then cuts the bytes at a decoded
 * zero and reads the rest as strict UTF-8.
 */
#include "common/URLStringCrypt.h"

#include <QStringDecoder>

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The printable bytes that are escaped besides those below 33 and from 123 up.
constexpr char kUrlReservedSet[] = "\"<>%\\^[]`+$,@:;/!#?=&";

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

bool IsUrlReservedChar(signed char c)
{
    // As a signed char, every byte from 128 up is negative and lands in the escaped set. Zero is
    // caught here too, before strchr, which would otherwise find the set's terminator.
    if (c < 33 || c >= 123) // negative: every byte from 128 up
        return true;
    return std::strchr(kUrlReservedSet, c) != nullptr;
}

QString ByteToRadixString(unsigned char byte, int radix)
{
    if (radix < 2 || radix > 16)
        return QString();
    QString digits;
    unsigned value = byte;
    do {
        // Digits come out lowest first and are prepended: byte 10 in radix 16 gives "A", padded to
        // "0A", and 255 in radix 2 gives "11111111".
        digits.prepend(QLatin1Char(kHexDigits[value % unsigned(radix)]));
        value /= unsigned(radix);
    } while (value != 0);
    if (digits.size() < 2)
        digits.prepend(u'0');
    return digits;
}

QString EscapeUrlByte(unsigned char byte)
{
    return u'%' + ByteToRadixString(byte, 16);
}

QString URLEncode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QString out;
    // Each byte gives at most three characters, so one reservation covers the worst case.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (IsUrlReservedChar(static_cast<signed char>(c)))
            out += EscapeUrlByte(static_cast<unsigned char>(c));
        else
            out += QLatin1Char(c);
    }
    return out;
}

QByteArray CURLStringCrypt::ToUTF8(const QString& text)
{
    return text.toUtf8();
}

int CURLStringCrypt::ToAnsi(const QString& text, QByteArray& out)
{
    out = text.toUtf8();
    // "ab" gives out of size 2 and a return of 3, the zero byte included.
    return int(out.size()) + 1;
}

unsigned char CURLStringCrypt::HexPairToChar(char high, char low)
{
    // Digits lie below 'A'; clearing bit 5 folds 'a'-'f' onto 'A'-'F'.
    const auto nibble = [](char c) {
        // 'a' (0x61) clears to 0x41, which is 65, and 65 - 55 gives 10; digits just subtract '0'.
        return c < 'A' ? c - '0' : (c & ~0x20) - 55;
    };
    return static_cast<unsigned char>((nibble(high) << 4) | nibble(low));
}

QByteArray CURLStringCrypt::URLDecodeA(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size && text[i] != '\0'; ++i) {
        const char c = text[i];
        // A '%' without two hex digits after it, such as "%4" at the end or "%zz", falls to the
        // else branch and is copied.
        if (c == '%' && i + 2 < size && IsHexDigit(text[i + 1])
            && IsHexDigit(text[i + 2])) {
            out += char(HexPairToChar(text[i + 1], text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void CURLStringCrypt::URLDecode(QByteArrayView text, QString& out)
{
    QByteArray bytes = URLDecodeA(text);
    // The decoded text ends at a decoded zero byte, as a C string would.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    // Any invalid sequence empties the whole result rather than keeping replacement characters.
    if (decoder.hasError())
        decoded.clear();
    out = decoded;
}
