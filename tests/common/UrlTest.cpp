/*
 * Checks URL percent-encoding and decoding and their byte helpers. Encoding keeps letters, digits
 * and -_.()*' as they are and turns every other character into upper-case hex escapes of its UTF-8
 * bytes. Decoding must yield valid UTF-8 or nothing, and may read only the bytes of the view it is
 * given.
 */
#include <gtest/gtest.h>

#include "common/URLStringCrypt.h"

TEST(Url, Encode)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a b/c"), QStringLiteral("a%20b%2Fc")},
        {QStringLiteral("x-y_z.(1)*'"), QStringLiteral("x-y_z.(1)*'")},
        {QStringLiteral("~"), QStringLiteral("%7E")},
        {QStringLiteral("가"), QStringLiteral("%EA%B0%80")},
        {QStringLiteral("AZaz09"), QStringLiteral("AZaz09")},
        {QStringLiteral("\"<>%\\^[]`+$,@:;/!#?=&"),
         QStringLiteral("%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26")},
        {QStringLiteral("{|}\x7f\t"), QStringLiteral("%7B%7C%7D%7F%09")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(URLEncode(in), out) << in.toStdString();
}

TEST(Url, ByteHelpers)
{
    // At least two digits are produced, zero-padded, so 7 in base 10 is 07 while 5 in base 2 needs
    // three; radix 17 gives an empty string.
    EXPECT_EQ(ByteToRadixString(0x0A, 16), QStringLiteral("0A"));
    EXPECT_EQ(ByteToRadixString(255, 16), QStringLiteral("FF"));
    EXPECT_EQ(ByteToRadixString(5, 2), QStringLiteral("101"));
    EXPECT_EQ(ByteToRadixString(7, 10), QStringLiteral("07"));
    EXPECT_EQ(ByteToRadixString(7, 17), QString());
    EXPECT_EQ(EscapeUrlByte(0), QStringLiteral("%00"));
    // 0xEA as a signed char is negative and counts as reserved, so bytes of multibyte characters
    // get escaped.
    EXPECT_TRUE(IsUrlReservedChar(static_cast<signed char>(0xEA)));
    EXPECT_FALSE(IsUrlReservedChar('_'));
    // Hex digits are read in either case: 'e' then 'C' give 0xEC.
    EXPECT_EQ(CURLStringCrypt::HexPairToChar('e', 'C'), 0xEC);
    QByteArray ansi;
    // The count returned is one more than the number of bytes stored in ansi.
    EXPECT_EQ(CURLStringCrypt::ToAnsi(QStringLiteral("일"), ansi), 4);
    EXPECT_EQ(ansi, QByteArray("\xEC\x9D\xBC"));
}

TEST(Url, Decode)
{
    // A + is kept rather than made a space. A % not followed by two hex digits stays literal and
    // decoding resumes at the next byte, so %%41 gives %A. A decoded zero byte ends the result.
    const std::pair<const char*, QString> cases[] = {
        {"%EC%9D%BC", QStringLiteral("일")},
        {"%2f", QStringLiteral("/")},
        {"%2F", QStringLiteral("/")},
        {"a+b", QStringLiteral("a+b")},
        {"50%", QStringLiteral("50%")},
        {"%zz", QStringLiteral("%zz")},
        {"%4", QStringLiteral("%4")},
        {"%%41", QStringLiteral("%A")},
        {"a%00b", QStringLiteral("a")},
        {"", QString()},
        // Bytes that are not UTF-8 give nothing at all.
        {"ok%EC%9D", QString()},
        {"%FF", QString()},
        {"%C0%AF", QString()},    // overlong "/"
        {"%ED%A0%80", QString()}, // a surrogate
    };
    for (const auto& [in, out] : cases) {
        // Presetting decoded shows that URLDecode overwrites it in every case, empty results
        // included.
        QString decoded = QStringLiteral("old");
        CURLStringCrypt::URLDecode(in, decoded);
        EXPECT_EQ(decoded, out) << in;
    }
}

TEST(Url, DecodeStaysInsideItsInput)
{
    // A view over the front of a longer buffer: the escape straddling its
    // end must not be completed from the bytes beyond it.
    const char buffer[] = "ab%4142";
    // Four bytes end inside the escape %4, which stays literal; five bytes hold the whole %41.
    EXPECT_EQ(CURLStringCrypt::URLDecodeA(QByteArrayView(buffer, 4)), QByteArray("ab%4"));
    EXPECT_EQ(CURLStringCrypt::URLDecodeA(QByteArrayView(buffer, 5)), QByteArray("abA"));
    // As with URLDecode, + stays as it is while %2B becomes +.
    EXPECT_EQ(CURLStringCrypt::URLDecodeA("a+b%2B"), QByteArray("a+b+"));
}
