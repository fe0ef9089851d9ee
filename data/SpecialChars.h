#pragma once
// Stored text form of 26 voiced katakana. The data files hold each of them
// as a seven-character token "$#4%NN#" (NN = 01 to 26, two digits):
//
//   01 U+30AC  02 U+30AE  03 U+30B0  04 U+30B2  05 U+30B4  06 U+30B6
//   07 U+30B8  08 U+30BA  09 U+30BC  10 U+30BE  11 U+30C0  12 U+30C2
//   13 U+30C5  14 U+30C7  15 U+30C9  16 U+30D0  17 U+30D1  18 U+30D3
//   19 U+30D4  20 U+30D6  21 U+30D7  22 U+30D9  23 U+30DA  24 U+30DC
//   25 U+30DD  26 U+30F4
//
// Direction 0 turns the characters into tokens (before text is stored or
// compared with stored text); direction 1 turns tokens back (after reading).
// Anything else is left as it is: "$#4%1#" (one digit) or "$#4%27#" is no
// token. Text without the marker "$#4%" (direction 1) or without any of the
// characters (direction 0) is returned without work.
#include <QString>

QString ConvertSpecialChars(const QString& text, int direction);
// The same, in place; returns the number of replacements made.
int ConvertSpecialCharsInPlace(QString& text, int direction);
// A key (or other text) in the form it is stored in: what a statement binds
// to compare it with a stored column.
inline QString StoredKey(const QString& key)
{
    return ConvertSpecialChars(key, 0);
}
// True when the text holds one of the 26 characters.
bool HasSpecialChars(const QString& text);
