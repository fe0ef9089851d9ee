#pragma once
// Percent coding of text for request paths and form values, and decoding of
// received text. Despite the class name nothing here enciphers anything.
//
// Encoding works on the UTF-8 bytes of the text: letters, digits and
// ' ( ) * - . _ stay as they are; every other byte, the blank included,
// becomes "%" and two upper-case hex digits (never "+").
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// True for the bytes URLEncode escapes: the control bytes and the blank,
// every byte from 123 up (non-ASCII included, as a signed byte is negative),
// and " < > % \ ^ [ ] ` + $ , @ : ; / ! # ? = &.
bool IsUrlReservedChar(signed char c);
// The byte's value in radix (2 to 16) with upper-case digits, at least two
// digits wide; "" for a radix outside that range.
QString ByteToRadixString(unsigned char byte, int radix);
// "%" and the byte's two upper-case hex digits.
QString EscapeUrlByte(unsigned char byte);
// The text percent-encoded, byte by byte of its UTF-8 form.
QString URLEncode(const QString& text);

class CURLStringCrypt
{
public:
    virtual ~CURLStringCrypt() = default;

    // The text as UTF-8 bytes.
    static QByteArray ToUTF8(const QString& text);
    // The text in the system code page (UTF-8) in out; returns its size
    // counting the terminating zero byte.
    static int ToAnsi(const QString& text, QByteArray& out);
    // The byte of two hex digits (either letter case), high nibble first.
    // Callers check that both are hex digits.
    static unsigned char HexPairToChar(char high, char low);
    // Percent-decodes the bytes: "%" and two hex digits give one byte; any
    // other byte, "+" and a "%" without two hex digits after it included, is
    // copied. Decoding stops at the end of the input or at a zero byte.
    static QByteArray URLDecodeA(QByteArrayView text);
    // Percent-decodes, then reads the bytes as UTF-8 (up to a decoded zero
    // byte) into out; out is "" when the bytes are not valid UTF-8.
    static void URLDecode(QByteArrayView text, QString& out);
};
