#pragma once
// A record whose data is a list of little-endian fields. The derived class
// lists them once in Fields(io); reading and writing both go through it, so
// the two can never disagree on an offset.
#include "excel/workbook/LittleEndian.h"
#include "excel/workbook/Record.h"

namespace YExcel {

struct FieldReader {
    const std::vector<std::uint8_t>& data;
    static constexpr bool reading = true;
    template <class T>
    void operator()(std::size_t pos, T& value) const { ReadLE(data, value, pos); }
};

struct FieldWriter {
    std::vector<std::uint8_t>& data;
    static constexpr bool reading = false;
    template <class T>
    void operator()(std::size_t pos, T& value) const { WriteLE(data, value, pos); }
};

template <class Derived>
class FieldRecord : public Record {
public:
    std::uint32_t Read(const std::uint8_t* source, std::size_t left) override
    {
        const std::uint32_t consumed = Record::Read(source, left);
        if (consumed == 0)
            return 0;
        static_cast<Derived*>(this)->Fields(FieldReader{data});
        return consumed;
    }

    std::uint32_t Write(std::uint8_t* out) override
    {
        PrepareData();
        static_cast<Derived*>(this)->Fields(FieldWriter{data});
        return Record::Write(out);
    }
};

} // namespace YExcel
