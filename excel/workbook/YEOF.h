#pragma once
// Closes a substream.
#include "excel/workbook/Record.h"

namespace YExcel {

class YEOF : public Record {
public:
    static constexpr std::uint16_t kCode = 0x000A;
    YEOF()
    {
        code = kCode;
        SetFixedSize(0);
    }
};

} // namespace YExcel
