#pragma once

#include <QtGlobal>

// a / b rounded towards minus infinity (C++ division rounds towards zero),
// for splitting times before 1970 into days and seconds.
inline qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
