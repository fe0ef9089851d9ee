#pragma once
// Fresh record keys.
#include <QString>

// A new random GUID as text: with hyphenated set, the 36-character upper-case
// form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" that every stored row uses as its
// key; otherwise the 32 hexadecimal digits alone, in lower case.
QString CreateGuidText(bool hyphenated = true);
