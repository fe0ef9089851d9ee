#pragma once
// The workbook-globals substream: its records and their group order.
#include "excel/workbook/BOF.h"
#include "excel/workbook/CountedText16.h"
#include "excel/workbook/CountedText8.h"
#include "excel/workbook/FieldRecord.h"
#include "excel/workbook/SharedStringPool.h"
#include "excel/workbook/YEOF.h"

#include <vector>

namespace YExcel {

class Workbook {
public:
    class Window1 : public FieldRecord<Window1> {
    public:
        static constexpr std::uint16_t kCode = 0x003D;
        Window1()
        {
            code = kCode;
            SetFixedSize(18);
        }
        std::uint16_t horizontalPosition = 120;
        std::uint16_t verticalPosition = 120;
        std::uint16_t width = 15135;
        std::uint16_t height = 9300;
        std::uint16_t options = 0x0038;
        std::uint16_t activeSheet = 0;
        std::uint16_t firstVisibleTab = 0;
        std::uint16_t selectedSheets = 1;
        std::uint16_t tabBarWidth = 600;

        template <class IO>
        void Fields(IO&& io)
        {
            io(0, horizontalPosition);
            io(2, verticalPosition);
            io(4, width);
            io(6, height);
            io(8, options);
            io(10, activeSheet);
            io(12, firstVisibleTab);
            io(14, selectedSheets);
            io(16, tabBarWidth);
        }
    };

    class Font : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x0031;
        Font();
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
        std::uint32_t Write(std::uint8_t* out) override;
        std::uint32_t DataSize() override;

        std::uint16_t height = 200;
        std::uint16_t options = 0;
        std::uint16_t colourIndex = 0x7FFF;
        std::uint16_t weight = 400;
        std::uint16_t escapement = 0;
        std::uint8_t underline = 0;
        std::uint8_t family = 0;
        std::uint8_t characterSet = 0;
        std::uint8_t reserved = 0;
        CountedText8 name{std::u16string(u"Arial")};
    };

    class XF : public FieldRecord<XF> {
    public:
        static constexpr std::uint16_t kCode = 0x00E0;
        XF()
        {
            code = kCode;
            SetFixedSize(20);
        }
        std::uint16_t fontIndex = 0;
        std::uint16_t formatIndex = 0;
        std::uint16_t protection = 0xFFF5;
        std::uint8_t alignment = 0x20;
        std::uint8_t rotation = 0;
        std::uint8_t indent = 0;
        std::uint8_t usedAttributes = 0;
        std::uint32_t borderLines = 0;
        std::uint32_t borderColours = 0;
        std::uint16_t fillColours = 0x20C0;

        template <class IO>
        void Fields(IO&& io)
        {
            io(0, fontIndex);
            io(2, formatIndex);
            io(4, protection);
            io(6, alignment);
            io(7, rotation);
            io(8, indent);
            io(9, usedAttributes);
            io(10, borderLines);
            io(14, borderColours);
            io(18, fillColours);
        }
    };

    class Style : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x0293;
        Style();
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
        std::uint32_t Write(std::uint8_t* out) override;
        std::uint32_t DataSize() override;
        bool IsBuiltIn() const { return (xfIndex & 0x8000) != 0; }

        std::uint16_t xfIndex = 0x8000;
        std::uint8_t builtInId = 0;
        std::uint8_t outlineLevel = 0xFF;
        CountedText16 name;
    };

    class BoundSheet : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x0085;
        BoundSheet();
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
        std::uint32_t Write(std::uint8_t* out) override;
        std::uint32_t DataSize() override;

        std::uint32_t position = 0;
        std::uint8_t visibility = 0;
        std::uint8_t sheetType = 0;
        CountedText8 name{std::string("Sheet1")};
    };

    class SharedStringTable : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x00FC;
        SharedStringTable();
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
        std::uint32_t Write(std::uint8_t* out) override;
        // Computes the data size and the CONTINUE positions.
        std::uint32_t DataSize() override;

        // The record a piece at a time (the SST, then each CONTINUE), so
        // that a large table never has to be held whole on its way to the
        // file. After DataSize(): PieceCount() pieces, each PieceSize(i)
        // bytes with its header; WritePiece writes them in order from 0.
        std::size_t PieceCount() const { return continuePositions.size() + 1; }
        std::uint32_t PieceSize(std::size_t i) const;
        std::uint32_t WritePiece(std::size_t i, std::uint8_t* out);

        std::uint32_t totalCount = 0;
        std::uint32_t uniqueCount = 0;
        // The strings as read; a save writes those of pool instead when it
        // is set.
        std::vector<CountedText16> strings;
        const SharedStringPool* pool = nullptr;

    private:
        std::uint32_t StringCount() const;
        // String i as its SST bytes (valid until the next call).
        const std::uint8_t* StringBytes(std::uint32_t i, std::uint32_t& length);

        // Where WritePiece goes on: the string and how much of it is
        // written.
        std::uint32_t nextString_ = 0;
        std::uint32_t nextFrom_ = 0;
        std::vector<std::uint8_t> one_;
    };

    class ExtSST : public Record {
    public:
        static constexpr std::uint16_t kCode = 0x00FF;
        ExtSST();
        std::uint32_t Read(const std::uint8_t* source, std::size_t left) override;
        std::uint32_t Write(std::uint8_t* out) override;
        std::uint32_t DataSize() override;

        std::uint16_t stringsPerBucket = 0;
        std::vector<std::uint32_t> streamPositions;
        std::vector<std::uint16_t> pieceOffsets;
        std::vector<std::uint16_t> reserved;
    };

    Workbook();

    // The group in stream order: BOF, WINDOW1, FONT..., XF..., STYLE...,
    // BOUNDSHEET..., SST, EOF. The EXTSST is neither counted nor written.
    std::uint32_t RecordSize();
    std::uint32_t Write(std::uint8_t* out);
    // The group a piece at a time, as a stream written while it is made
    // takes it: the records before the SST together, each piece of the
    // SST, the EOF. After RecordSize(): PieceSize(i) measures piece i,
    // WritePiece writes the pieces in order from 0.
    std::size_t PieceCount() const { return sst.PieceCount() + 2; }
    std::uint32_t PieceSize(std::size_t i);
    std::uint32_t WritePiece(std::size_t i, std::uint8_t* out);

    BOF bof;
    Window1 window1;
    std::vector<Font> fonts;
    std::vector<XF> xfs;
    std::vector<Style> styles;
    std::vector<BoundSheet> boundSheets;
    SharedStringTable sst;
    ExtSST extSST;
    YEOF eof;

private:
    // The records before the SST.
    template <class F>
    void ForEachHeadRecord(F&& f);
};

} // namespace YExcel
