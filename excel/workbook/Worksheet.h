#pragma once
// A worksheet substream: BOF, INDEX, DIMENSIONS, the cell table (row blocks
// of up to 32 rows), WINDOW2, EOF.
#include "excel/workbook/BOF.h"
#include "excel/workbook/FieldRecord.h"
#include "excel/workbook/YEOF.h"

#include <deque>
#include <memory>
#include <vector>

namespace YExcel {

// A text cell of a large sheet: its place and the number of its shared
// string, nothing more.
struct PlacedText {
    std::uint32_t key;    // row x 256 + column
    std::uint32_t string; // number in the shared strings
};

class Worksheet {
public:
    static constexpr std::uint32_t kRowsPerBlock = 32;
    // A BIFF8 sheet has 65,536 rows, so at most 2,048 row blocks.
    static constexpr std::int64_t kMaxRowBlocks = 2048;

    class Index : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x020B;
        Index();
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
        std::uint32_t Write(std::uint8_t* out) override;
        std::uint32_t DataSize() override;

        std::uint32_t reserved1 = 0;
        std::uint32_t firstRow = 0;
        std::uint32_t lastRowPlusOne = 0;
        std::uint32_t reserved2 = 0;
        std::vector<std::uint32_t> dbcellPositions{0};
    };

    class Dimensions : public FieldRecord<Dimensions> {
    public:
        static constexpr std::uint16_t kCode = 0x0200;
        Dimensions()
        {
            code = kCode;
            SetFixedSize(14);
        }
        std::uint32_t firstRow = 0;
        std::uint32_t lastRowPlusOne = 0;
        std::uint16_t firstColumn = 0;
        std::uint16_t lastColumnPlusOne = 0;
        std::uint16_t reserved = 0;

        template <class IO>
        void Fields(IO&& io)
        {
            io(0, firstRow);
            io(4, lastRowPlusOne);
            io(8, firstColumn);
            io(10, lastColumnPlusOne);
            io(12, reserved);
        }
    };

    class Window2 : public FieldRecord<Window2> {
    public:
        static constexpr std::uint16_t kCode = 0x023E;
        static constexpr std::uint16_t kSelected = 0x0200;
        Window2()
        {
            code = kCode;
            SetFixedSize(18);
        }
        std::uint16_t options = 0x06B6;
        std::uint16_t firstVisibleRow = 0;
        std::uint16_t firstVisibleColumn = 0;
        std::uint16_t gridlineColour = 64;
        std::uint16_t reserved1 = 0;
        std::uint16_t pageBreakZoom = 0;
        std::uint16_t normalZoom = 0;
        std::uint32_t reserved2 = 0;

        template <class IO>
        void Fields(IO&& io)
        {
            io(0, options);
            io(2, firstVisibleRow);
            io(4, firstVisibleColumn);
            io(6, gridlineColour);
            io(8, reserved1);
            io(10, pageBreakZoom);
            io(12, normalZoom);
            io(14, reserved2);
        }
    };

    class CellTable {
    public:
        class RowBlock {
        public:
            class Row : public FieldRecord<Row> {
            public:
                static constexpr std::uint16_t kCode = 0x0208;
                Row()
                {
                    code = kCode;
                    SetFixedSize(16);
                }
                std::uint16_t rowIndex = 0;
                std::uint16_t firstColumn = 0;
                std::uint16_t lastColumnPlusOne = 0;
                std::uint16_t height = 255;
                std::uint16_t reserved1 = 0;
                std::uint16_t reserved2 = 0;
                std::uint32_t flags = 0;

                template <class IO>
                void Fields(IO&& io)
                {
                    io(0, rowIndex);
                    io(2, firstColumn);
                    io(4, lastColumnPlusOne);
                    io(6, height);
                    io(8, reserved1);
                    io(10, reserved2);
                    io(12, flags);
                }
            };

            class DBCell : public Record {
            public:
                static constexpr std::uint16_t kCode = 0x00D7;
                DBCell();
                std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
                std::uint32_t Write(std::uint8_t* out) override;
                std::uint32_t DataSize() override;

                std::uint32_t firstRowOffset = 0;
                std::vector<std::uint16_t> offsets;
            };

            // One cell record of a kind chosen at run time. The held record
            // is one of the eight cell classes (CellRecords.h).
            class CellBlock {
            public:
                class Blank;
                class BoolErr;
                class LabelSST;
                class Label;
                class MulBlank;
                class MulRK;
                class Number;
                class RK;
                class Formula;

                CellBlock();
                ~CellBlock();
                CellBlock(CellBlock&&) noexcept;
                CellBlock& operator=(CellBlock&&) noexcept;

                // Whether code is one of the cell records (LABEL and RSTRING
                // are read, never written by this library).
                static bool IsCellCode(std::uint16_t code);
                // Makes a block holding a new record of that kind.
                static CellBlock Make(std::uint16_t kind);

                // Reads the record at source; 0 for an identifier that is
                // not a cell record or a record that runs past left.
                std::uint32_t Read(const std::uint8_t* source, std::size_t left);
                std::uint32_t Write(std::uint8_t* out);
                std::uint32_t RecordSize();
                std::uint16_t RowIndex() const;
                std::uint16_t ColIndex() const;

                std::int16_t kind = -1;
                std::unique_ptr<Record> record;

                template <class T>
                T* As() const { return static_cast<T*>(record.get()); }
            };

            RowBlock() = default;
            RowBlock(const RowBlock&) = delete;
            RowBlock& operator=(const RowBlock&) = delete;
            RowBlock(RowBlock&&) noexcept = default;
            RowBlock& operator=(RowBlock&&) noexcept = default;

            std::uint32_t RecordSize();
            std::uint32_t Write(std::uint8_t* out);

            std::vector<Row> rows;
            std::vector<CellBlock> cellBlocks;
            DBCell dbcell;
        };

        std::uint32_t RecordSize();
        std::uint32_t Write(std::uint8_t* out);

        std::vector<RowBlock> rowBlocks;
        // Set instead of rowBlocks for a sheet of placed texts, sorted by
        // key, each key once: their row blocks are written straight from
        // them. blockCount is the number of 32-row blocks (DBCELLs) written.
        const std::deque<PlacedText>* placed = nullptr;
        std::uint32_t blockCount = 0;
        std::uint16_t columns = 0; // the sheet's, for the ROW records
        // Writes the blocks of the placed texts at out (or only measures
        // them when out is null); streamPosition is where they begin in the
        // stream, and dbcellPositions, when given, receives each DBCELL's
        // position. Returns their size.
        std::uint32_t WritePlaced(std::uint8_t* out, std::uint32_t streamPosition,
                                  std::vector<std::uint32_t>* dbcellPositions) const;

        // The row blocks one at a time: block k measured (out null) or
        // written; those of placed texts are taken in order from 0.
        std::size_t BlockCount() const { return placed ? blockCount : rowBlocks.size(); }
        std::uint32_t WriteBlock(std::size_t k, std::uint8_t* out);

    private:
        using PlacedAt = std::deque<PlacedText>::const_iterator;
        // One block of placed texts from cell on; cell moves past it when
        // the block is written.
        std::uint32_t WritePlacedBlock(std::uint8_t* out, std::uint32_t block, PlacedAt& cell,
                                       std::uint32_t streamPosition, std::vector<std::uint32_t>* dbcellPositions) const;
        PlacedAt nextCell_;
    };

    Worksheet();
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;
    Worksheet(Worksheet&&) noexcept = default;
    Worksheet& operator=(Worksheet&&) noexcept = default;

    // The group in stream order.
    std::uint32_t RecordSize();
    std::uint32_t Write(std::uint8_t* out);
    // The group a piece at a time, as a stream written while it is made
    // takes it: BOF, INDEX and DIMENSIONS together, each row block, WINDOW2
    // and EOF together. PieceSize(i) measures piece i, WritePiece writes
    // the pieces in order from 0.
    std::size_t PieceCount() const { return cellTable.BlockCount() + 2; }
    std::uint32_t PieceSize(std::size_t i);
    std::uint32_t WritePiece(std::size_t i, std::uint8_t* out);

    BOF bof;
    Index index;
    Dimensions dimensions;
    CellTable cellTable;
    Window2 window2;
    YEOF eof;
};

} // namespace YExcel
