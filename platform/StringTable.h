#pragma once
// The program's Korean texts by string id. The ids are generated from
// resources/strings.txt into StringIds.h.
#include <QString>

#include "StringIds.h"

// The text of a string id; "" for an id the table does not hold.
QString StringTableText(int id);
