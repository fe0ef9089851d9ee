#pragma once
// The cell records a row block holds: blanks, booleans and errors, shared
// string labels, runs of blanks and RK numbers, doubles, single RK numbers,
// and formulas with the records that follow a formula.
#include "excel/workbook/Worksheet.h"

#include <string>

namespace YExcel {

using CellBlock = Worksheet::CellTable::RowBlock::CellBlock;

class CellBlock::Blank : public FieldRecord<Blank> {
public:
    static constexpr std::uint16_t kCode = 0x0201;
    Blank()
    {
        code = kCode;
        SetFixedSize(6);
    }
    std::uint16_t row = 0, column = 0, xf = 0;
    template <class IO>
    void Fields(IO&& io)
    {
        io(0, row);
        io(2, column);
        io(4, xf);
    }
};

class CellBlock::BoolErr : public FieldRecord<BoolErr> {
public:
    static constexpr std::uint16_t kCode = 0x0205;
    BoolErr()
    {
        code = kCode;
        SetFixedSize(8);
    }
    std::uint16_t row = 0, column = 0, xf = 0;
    std::uint8_t value = 0;
    std::uint8_t isError = 0;
    template <class IO>
    void Fields(IO&& io)
    {
        io(0, row);
        io(2, column);
        io(4, xf);
        io(6, value);
        io(7, isError);
    }
};

class CellBlock::LabelSST : public FieldRecord<LabelSST> {
public:
    static constexpr std::uint16_t kCode = 0x00FD;
    LabelSST()
    {
        code = kCode;
        SetFixedSize(10);
    }
    std::uint16_t row = 0, column = 0, xf = 0;
    std::uint32_t index = 0;
    template <class IO>
    void Fields(IO&& io)
    {
        io(0, row);
        io(2, column);
        io(4, xf);
        io(6, index);
    }
};

// A text cell that holds its text itself instead of naming a shared
// string: LABEL, as many writers other than the spreadsheet program write
// text, and RSTRING, the same with formatting runs after the text. The text
// is decoded on reading; the record is written back as it was read.
class CellBlock::Label : public Record {
public:
    static constexpr std::uint16_t kCode = 0x0204;
    static constexpr std::uint16_t kRichCode = 0x00D6;
    explicit Label(std::uint16_t id = kCode) { code = id; }
    std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;

    std::uint16_t row = 0, column = 0, xf = 0;
    // Empty when the text does not fit the record.
    std::u16string text;
};

class CellBlock::Number : public FieldRecord<Number> {
public:
    static constexpr std::uint16_t kCode = 0x0203;
    Number()
    {
        code = kCode;
        SetFixedSize(14);
    }
    std::uint16_t row = 0, column = 0, xf = 0;
    double value = 0.0;
    template <class IO>
    void Fields(IO&& io)
    {
        io(0, row);
        io(2, column);
        io(4, xf);
        io(6, value);
    }
};

class CellBlock::RK : public FieldRecord<RK> {
public:
    static constexpr std::uint16_t kCode = 0x027E;
    RK()
    {
        code = kCode;
        SetFixedSize(10);
    }
    std::uint16_t row = 0, column = 0, xf = 0;
    std::uint32_t value = 0;
    template <class IO>
    void Fields(IO&& io)
    {
        io(0, row);
        io(2, column);
        io(4, xf);
        io(6, value);
    }
};

// Row, first column, one entry per cell, last column in the last two bytes.
// The cell count comes from the data size; a record whose last column
// disagrees with it is not Consistent().
class CellBlock::MulBlank : public Record {
public:
    static constexpr std::uint16_t kCode = 0x00BE;
    MulBlank();
    std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
    std::uint32_t Write(std::uint8_t* out) override;
    std::uint32_t DataSize() override;
    bool Consistent() const;

    std::uint16_t row = 0, firstColumn = 0, lastColumn = 0;
    std::vector<std::uint16_t> xfs;
};

class CellBlock::MulRK : public Record {
public:
    static constexpr std::uint16_t kCode = 0x00BD;
    struct XFRK {
        std::uint16_t xf = 0;
        std::uint32_t rk = 0;
    };
    MulRK();
    std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
    std::uint32_t Write(std::uint8_t* out) override;
    std::uint32_t DataSize() override;
    bool Consistent() const;

    std::uint16_t row = 0, firstColumn = 0, lastColumn = 0;
    std::vector<XFRK> cells;
};

// A formula travels as the bytes it was read with: the library neither
// parses nor evaluates formulas.
class CellBlock::Formula : public Record {
public:
    static constexpr std::uint16_t kCode = 0x0006;

    // Formula bytes after a fixed head of headSize bytes.
    template <class Derived, std::uint16_t Code, std::uint32_t HeadSize>
    class Tail : public Record {
    public:
        Tail() { code = Code; Tail::DataSize(); }
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override
        {
            if (Record::Read(source, left) == 0)
                return 0;
            static_cast<Derived*>(this)->Fields(FieldReader{data});
            formula.assign(data.begin() + std::min<std::size_t>(HeadSize, data.size()), data.end());
            return recordSize;
        }
        std::uint32_t Write(std::uint8_t* out) override
        {
            PrepareData();
            static_cast<Derived*>(this)->Fields(FieldWriter{data});
            std::copy(formula.begin(), formula.end(), data.begin() + HeadSize);
            return Record::Write(out);
        }
        std::uint32_t DataSize() override
        {
            SetDataSize(HeadSize + std::uint32_t(formula.size()));
            return dataSize;
        }
        std::uint16_t firstRow = 0, lastRow = 0;
        std::uint8_t firstColumn = 0, lastColumn = 0;
        std::vector<std::uint8_t> formula;
    };

    class Array : public Tail<Array, 0x0221, 12> {
    public:
        static constexpr std::uint16_t kCode = 0x0221;
        std::uint16_t options = 0;
        std::uint32_t reserved = 0;
        template <class IO>
        void Fields(IO&& io)
        {
            io(0, firstRow);
            io(2, lastRow);
            io(4, firstColumn);
            io(5, lastColumn);
            io(6, options);
            io(8, reserved);
        }
    };

    class ShrFmla : public Tail<ShrFmla, 0x00BC, 8> {
    public:
        static constexpr std::uint16_t kCode = 0x00BC;
        std::uint16_t reserved = 0;
        template <class IO>
        void Fields(IO&& io)
        {
            io(0, firstRow);
            io(2, lastRow);
            io(4, firstColumn);
            io(5, lastColumn);
            io(6, reserved);
        }
    };

    // The same layout as ShrFmla under another identifier.
    class ShrFmla1 : public ShrFmla {
    public:
        static constexpr std::uint16_t kCode = 0x04BC;
        ShrFmla1() { code = kCode; }
    };

    class Table : public FieldRecord<Table> {
    public:
        static constexpr std::uint16_t kCode = 0x0036;
        Table()
        {
            code = kCode;
            SetFixedSize(16);
        }
        std::uint16_t firstRow = 0, lastRow = 0;
        std::uint8_t firstColumn = 0, lastColumn = 0;
        std::uint16_t options = 0;
        std::uint16_t inputRow1 = 0, inputColumn1 = 0, inputRow2 = 0, inputColumn2 = 0;
        template <class IO>
        void Fields(IO&& io)
        {
            io(0, firstRow);
            io(2, lastRow);
            io(4, firstColumn);
            io(5, lastColumn);
            io(6, options);
            io(8, inputRow1);
            io(10, inputColumn1);
            io(12, inputRow2);
            io(14, inputColumn2);
        }
    };

    // The formula's string result, raw.
    class String : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x0207;
        String() { code = kCode; }
    };

    Formula();
    // Reads the FORMULA record, then a following ARRAY, TABLE or shared
    // formula, then a following STRING, all inside source[0, left).
    std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
    std::uint32_t Write(std::uint8_t* out) override;
    std::uint32_t DataSize() override;
    // Its own size plus the follower's and the STRING's.
    std::uint32_t RecordSize() override;

    std::uint16_t row = 0, column = 0, xf = 0;
    std::uint8_t result[8] = {};
    std::uint16_t options = 0;
    std::uint32_t chn = 0; // only its low two bytes are stored
    std::vector<std::uint8_t> formula;

    std::int16_t followKind = -1;
    Array array;
    ShrFmla shrFmla;
    ShrFmla1 shrFmla1;
    Table table;
    String string;

private:
    Record* Follower();
};

} // namespace YExcel
