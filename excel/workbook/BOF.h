#pragma once
// Opens the workbook globals and every sheet substream.
#include "excel/workbook/FieldRecord.h"

namespace YExcel {

class BOF : public FieldRecord<BOF> {
public:
    static constexpr std::uint16_t kCode = 0x0809;
    static constexpr std::uint16_t kGlobals = 0x0005;
    static constexpr std::uint16_t kWorksheet = 0x0010;

    BOF()
    {
        code = kCode;
        SetFixedSize(16);
    }
    // The values a new workbook stores in its globals and worksheets.
    void SetDefaults(std::uint16_t type)
    {
        version = 0x0600;
        streamType = type;
        buildId = 0x19A0;
        buildYear = 1997;
        history = 0x0000C0C9;
        lowestVersion = 0x00000306;
    }

    std::uint16_t version = 0;
    std::uint16_t streamType = 0;
    std::uint16_t buildId = 0;
    std::uint16_t buildYear = 0;
    std::uint32_t history = 0;
    std::uint32_t lowestVersion = 0;

    template <class IO>
    void Fields(IO&& io)
    {
        io(0, version);
        io(2, streamType);
        io(4, buildId);
        io(6, buildYear);
        io(8, history);
        io(12, lowestVersion);
    }
};

} // namespace YExcel
