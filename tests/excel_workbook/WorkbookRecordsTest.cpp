// Globals, sheet-structure and cell records: sizes, the shared string
// table's split rule, hostile counts, RK numbers and formulas.
#include "StreamBuilder.h"

#include "excel/workbook/RkNumber.h"

#include <cmath>

using namespace YExcel;
using namespace wbtest;

namespace {

// The buffer is sized by RecordSize, so a Write that returns any other count fails the test.
Bytes WriteRecord(Record& record)
{
    Bytes out(record.RecordSize());
    EXPECT_EQ(record.Write(out.data()), out.size());
    return out;
}

// Writes the table with its CONTINUE pieces, then reads it into a fresh table that must consume
// every byte. It returns the texts that table parsed.
std::vector<std::u16string> ReadBack(Workbook::SharedStringTable& sst)
{
    const Bytes bytes = WriteRecord(sst);
    Workbook::SharedStringTable back;
    EXPECT_EQ(back.Read(bytes.data(), bytes.size()), bytes.size());
    std::vector<std::u16string> texts;
    for (auto& s : back.strings)
        texts.push_back(s.Text());
    return texts;
}

} // namespace

TEST(WorkbookRecords, NewGlobalsHaveTheirRecordSizes)
{
    Workbook globals;
    EXPECT_EQ(globals.bof.RecordSize(), 20u);
    EXPECT_EQ(globals.window1.RecordSize(), 22u);
    EXPECT_EQ(Workbook::Font().RecordSize(), 30u);
    EXPECT_EQ(Workbook::XF().RecordSize(), 24u);
    EXPECT_EQ(Workbook::Style().RecordSize(), 8u);
    EXPECT_EQ(Workbook::BoundSheet().RecordSize(), 18u);
    EXPECT_EQ(globals.eof.RecordSize(), 4u);
    // A user-defined style carries its name.
    Workbook::Style named;
    named.xfIndex = 0x0010;
    named.name.SetNarrow("Mine");
    const Bytes bytes = WriteRecord(named);
    Workbook::Style back;
    ASSERT_EQ(back.Read(bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(back.name.Text(), u"Mine");
    // 4 header bytes, 2 of xfIndex, the name's count and option bytes (3), then its 4 8-bit
    // characters: 13.
    EXPECT_EQ(back.RecordSize(), 4u + 2 + 3 + 4);
}

TEST(WorkbookRecords, SharedStringsSplitWhereTheRuleSays)
{
    struct Case {
        const char* name;
        std::vector<CountedText16> strings;
        std::uint32_t dataSize;
        std::vector<std::uint32_t> positions;
    };
    // Each string sits behind a 2-byte count and an option byte. So wide(5) and narrow(10) both
    // take 13 bytes, and after the table's 8 count bytes the first case totals 34.
    auto wide = [](std::size_t n) { CountedText16 t; t.SetWide(std::u16string(n, u'가')); return t; };
    auto narrow = [](std::size_t n) { CountedText16 t; t.SetNarrow(std::string(n, 'x')); return t; };
    // Worked case for wide(10000). The 8 + 3 header bytes leave 8213 of a piece's 8224, an odd
    // number, so the first piece ends after 4106 characters at 8223. The next piece holds an
    // option byte and 4111 characters, ending at 16446. The last 1783 characters follow with their
    // own option byte: 20011 + 2 = 20013.
    const std::vector<Case> cases{
        {"fits one piece", {narrow(10), wide(5)}, 8 + 13 + 13, {}},
        {"10,000 16-bit characters", {wide(10000)}, 20013, {8223, 16446}},
        {"remainder of exactly one 16-bit piece", {wide(8217)}, 16446, {8223}},
        {"remainder of exactly one 8-bit piece", {narrow(16436)}, 16448, {8224}},
        {"fewer than 12 bytes left", {narrow(8203), narrow(20)}, 8214 + 23, {8214}},
    };
    // wide(8217) leaves exactly 4111 characters, filling the second piece with no empty third one.
    // narrow(16436) ends after one full 8224-byte CONTINUE. narrow(8203) ends at 8214 with 10
    // bytes to spare, so the next string starts a new piece.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook::SharedStringTable sst;
        sst.strings = c.strings;
        sst.totalCount = sst.uniqueCount = std::uint32_t(c.strings.size());
        EXPECT_EQ(sst.DataSize(), c.dataSize);
        EXPECT_EQ(sst.continuePositions, c.positions);
        // Each CONTINUE piece adds a 4-byte header on top of the data size.
        EXPECT_EQ(sst.RecordSize(), 4 + c.dataSize + 4 * c.positions.size());
        const Bytes bytes = WriteRecord(sst);
        // Every CONTINUE piece either starts a string or carries the option
        // byte of the string it continues; none holds only that byte.
        std::size_t at = 4 + At<std::uint16_t>(bytes, 2);
        while (at < bytes.size()) {
            EXPECT_EQ(At<std::uint16_t>(bytes, at), 0x003C);
            EXPECT_GT(At<std::uint16_t>(bytes, at + 2), 1);
            at += 4 + At<std::uint16_t>(bytes, at + 2);
        }
        std::vector<std::u16string> expected;
        for (auto& s : c.strings)
            expected.push_back(s.Text());
        EXPECT_EQ(ReadBack(sst), expected);
    }
    // The string that starts a new piece has its count, not an option byte,
    // first in that piece.
    Workbook::SharedStringTable sst;
    sst.strings = cases[4].strings;
    const Bytes bytes = WriteRecord(sst);
    const std::size_t piece = 4 + 8214;
    // piece is the offset of the CONTINUE header. 4 bytes on lies the next string's 2-byte count,
    // 20.
    EXPECT_EQ(At<std::uint16_t>(bytes, piece + 4), 20);
}

TEST(WorkbookRecords, SstStringsMixingWidthsKeepEveryCharacter)
{
    // "abc" as 8-bit characters, then a CONTINUE piece of 16-bit "가나".
    const Bytes first = Rec(0x00FC, Fields({{1, 4}, {1, 4}, {5, 2}, {0, 1}, {'a', 1}, {'b', 1}, {'c', 1}}));
    // The string's 5 characters start as 3 8-bit ones in the SST record. The CONTINUE's first
    // byte, option 1, makes the remaining 2 16-bit, so the cell must come back wide with all 5.
    const Bytes second = Rec(0x003C, Fields({{1, 1}, {0xAC00, 2}, {0xB098, 2}}));
    // The sheet is BOF, DIMENSIONS, one LABELSST pointing cell (0, 0) at string 0, and EOF.
    const Bytes stream = BuildStream(Join({first, second}),
                                     {Join({Bof(0x10), Dimensions(1, 1), Rec(0x00FD, Fields({{0, 2}, {0, 2}, {0, 2}, {0, 4}})), Eof()})});
    ExcelBook book;
    // ParseWorkbookStream returns the bytes it consumed, which must be the whole stream.
    ASSERT_EQ(book.ParseWorkbookStream(stream.data(), stream.size()), (long long)stream.size());
    book.RebuildSheets();
    ExcelCell* cell = book.GetWorksheet(0)->Cell(0, 0);
    EXPECT_EQ(cell->Type(), ExcelCell::WideText);
    EXPECT_EQ(std::u16string(cell->GetWideText()), u"abc가나");
}

TEST(WorkbookRecords, HostileCountsAreBoundedByTheData)
{
    // SST claiming 0xFFFFFFFF strings in 20 bytes of data.
    const Bytes sstBytes = Rec(0x00FC, Join({Fields({{1, 4}, {0xFFFFFFFF, 4}, {9, 2}, {0, 1}}), Bytes(9, 'q')}));
    // The data holds 8 count bytes and a single 12-byte string. Storage sized from the claimed
    // count would show as heap growth far past 8192 bytes.
    const std::size_t before = HeapInUse();
    Workbook::SharedStringTable sst;
    ASSERT_EQ(sst.Read(sstBytes.data(), sstBytes.size()), sstBytes.size());
    // The min keeps the unsigned difference from wrapping if the heap shrank meanwhile.
    EXPECT_LT(HeapInUse() - std::min(before, HeapInUse()), 8192u);
    ASSERT_EQ(sst.strings.size(), 1u);
    EXPECT_EQ(sst.strings[0].Text(), u"qqqqqqqqq");

    struct IndexCase {
        std::uint32_t first, last;
        std::size_t entries;
    };
    // The expected entry counts follow the first and last rows, not the bytes present. The full
    // 32-bit range is held to 2048, and a reversed range gives none. Any first entry is the one
    // stored, 1234.
    for (const IndexCase& c : {IndexCase{0, 0xFFFFFFFF, 2048}, IndexCase{7, 7, 1}, IndexCase{0, 0, 1},
                               IndexCase{100, 3, 0}, IndexCase{0, 65, 3}}) {
        const Bytes bytes = Rec(0x020B, Fields({{0, 4}, {c.first, 4}, {c.last, 4}, {0, 4}, {1234, 4}}));
        Worksheet::Index index;
        ASSERT_EQ(index.Read(bytes.data(), bytes.size()), bytes.size());
        EXPECT_EQ(index.dbcellPositions.size(), c.entries) << c.first << ".." << c.last;
        if (c.entries) {
            EXPECT_EQ(index.dbcellPositions[0], 1234u);
        }
    }
    const Bytes shortDbcell = Rec(0x00D7, Fields({{5, 2}}));
    Worksheet::CellTable::RowBlock::DBCell dbcell;
    // A DBCELL with only 2 data bytes yields no offsets, yet Read still consumes the whole 6-byte
    // record. A 1-byte EXTSST below likewise consumes its 5 bytes.
    ASSERT_EQ(dbcell.Read(shortDbcell.data(), shortDbcell.size()), 6u);
    EXPECT_TRUE(dbcell.offsets.empty());
    const Bytes shortExt = Rec(0x00FF, Fields({{1, 1}}));
    Workbook::ExtSST ext;
    ASSERT_EQ(ext.Read(shortExt.data(), shortExt.size()), 5u);
    EXPECT_TRUE(ext.streamPositions.empty());
}

TEST(WorkbookRecords, RkNumbersEncodeAndDecode)
{
    // An integer RK is the value shifted left two bits with 2 in the low bits: (5 << 2) | 2 =
    // 0x16, and (-7 << 2) | 2 = 0xFFFFFFE6.
    EXPECT_EQ(EncodeRkInteger(5), 0x16u);
    EXPECT_EQ(EncodeRkInteger(-7), 0xFFFFFFE6u);
    EXPECT_EQ(DecodeRkInteger(0x16), 5);
    EXPECT_EQ(DecodeRkInteger(0xFFFFFFE6), -7);
    struct DoubleCase {
        double value;
        std::uint32_t rk;
    };
    // A double RK is the top 32 bits of a double. 2.0 and -3.0 fit as they are, while 1.5 is kept
    // as 150.0, top bits 0x4062C000, with bit 0 set for hundredths.
    for (const DoubleCase& c : {DoubleCase{1.5, 0x4062C001}, DoubleCase{2.0, 0x40000000},
                                DoubleCase{-3.0, 0xC0080000}, DoubleCase{1.25, 0x405F4001}}) {
        EXPECT_EQ(EncodeRkDouble(c.value), c.rk) << c.value;
        EXPECT_EQ(DecodeRkDouble(c.rk), c.value);
    }
    EXPECT_TRUE(FitsRkHundredths(1.25));
    EXPECT_FALSE(FitsRkHundredths(1.255));
    EXPECT_FALSE(FitsRkHundredths(1e300)) << "no overflow";
    EXPECT_FALSE(FitsRkHundredths(std::nan("")));
    // Two decimals are not enough: 30 bits must hold the value exactly.
    for (double v : {1234567.0, 123456.78, 20000.5, 1.0 / 3})
        EXPECT_FALSE(IsExactRkDouble(v)) << v;
    for (double v : {0.5, 0.35, 1.5, -3.0, 100.0})
        EXPECT_TRUE(IsExactRkDouble(v)) << v;
    // An integer RK in hundredths.
    EXPECT_EQ(DecodeRkDouble((35u << 2) | 3), 0.35);
    // The + 1 is done in int64_t so the sum cannot wrap before the check.
    EXPECT_FALSE(FitsRkInteger(std::int64_t(kRkIntegerMax) + 1));
    EXPECT_TRUE(FitsRkInteger(kRkIntegerMin));
}

TEST(WorkbookRecords, MulRkLaysOutItsPairs)
{
    CellBlock::MulRK mulrk;
    mulrk.row = 1;
    mulrk.firstColumn = 2;
    mulrk.lastColumn = 4;
    // Each cell is a 2-byte xf index and a 4-byte RK. Data is row 2 + first column 2 + 3 × 6 +
    // last column 2 = 24 bytes, and the record is 28.
    mulrk.cells = {{0, 0x16}, {0, 0x1A}, {0, 0x1E}};
    const Bytes bytes = WriteRecord(mulrk);
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(At<std::uint16_t>(bytes, 2), 24);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(At<std::uint32_t>(bytes, 4 + 4 + 6 * i + 2), mulrk.cells[i].rk);
    EXPECT_EQ(At<std::uint16_t>(bytes, 4 + 22), 4);
    CellBlock::MulRK back;
    ASSERT_EQ(back.Read(bytes.data(), bytes.size()), 28u);
    // lastColumn 4 agrees with first column 2 and three cells. Patched to 9, the record still
    // reads all 28 bytes but is no longer consistent.
    EXPECT_TRUE(back.Consistent());
    Bytes bad = bytes;
    Put<std::uint16_t>(bad, 4 + 22, 9);
    ASSERT_EQ(back.Read(bad.data(), bad.size()), 28u);
    EXPECT_FALSE(back.Consistent());
}

TEST(WorkbookRecords, FormulasTravelAsTheirBytes)
{
    // The formula's data is row 3, column 1, xf 15, 8 result bytes, four 2-byte fields ending in
    // 5, then 5 more bytes.
    const Bytes formula = Rec(0x0006, Join({Fields({{3, 2}, {1, 2}, {15, 2}}), Bytes{1, 2, 3, 4, 5, 6, 7, 8},
                                            Fields({{0, 2}, {0xBEEF, 2}, {0, 2}, {5, 2}}), Bytes{1, 2, 3, 4, 5}}));
    const Bytes shared = Rec(0x00BC, Join({Fields({{3, 2}, {4, 2}, {1, 1}, {1, 1}, {0, 2}}), Bytes{9, 9, 9}}));
    const Bytes string = Rec(0x0207, Bytes{3, 0, 0, 'a', 'b', 'c', 1, 2, 3, 4, 5});
    const Bytes next = Rec(0x0201, Fields({{4, 2}, {1, 2}, {0, 2}}));

    const Bytes three = Join({formula, shared, string, next});
    CellBlock block;
    // The block takes the formula together with the shared and string records after it, and stops
    // at 0x0201, which is another cell's.
    ASSERT_EQ(block.Read(three.data(), three.size()), formula.size() + shared.size() + string.size());
    EXPECT_EQ(block.kind, 0x0006);
    EXPECT_EQ(block.RecordSize(), formula.size() + shared.size() + string.size());
    Bytes out(block.RecordSize());
    ASSERT_EQ(block.Write(out.data()), out.size());
    EXPECT_EQ(out, Bytes(three.begin(), three.end() - std::ptrdiff_t(next.size())));
    EXPECT_EQ(block.RowIndex(), 3);
    EXPECT_EQ(block.ColIndex(), 1);

    const Bytes alone = Join({formula, next});
    ASSERT_EQ(block.Read(alone.data(), alone.size()), formula.size());
    // followKind is -1 when no follower record comes after the formula.
    EXPECT_EQ(block.As<CellBlock::Formula>()->followKind, -1);
    EXPECT_EQ(block.RecordSize(), formula.size());

    CellBlock::Formula::String raw;
    // 4 header bytes + 11 data bytes. The bytes after "abc" come back unchanged on write.
    ASSERT_EQ(raw.Read(string.data(), string.size()), 15u);
    EXPECT_EQ(WriteRecord(raw), string);

    // A follower that runs past the end fails the whole block.
    const Bytes cut = Join({formula, Bytes(shared.begin(), shared.end() - 1)});
    // A follower cut short by one byte makes Read return 0 for the formula as well.
    EXPECT_EQ(block.Read(cut.data(), cut.size()), 0u);
}
