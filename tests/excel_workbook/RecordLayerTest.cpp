// The record layer: headers, CONTINUE joining and splitting, counted texts
// and little-endian reads.
#include "WorkbookTestUtil.h"

#include "excel/workbook/CountedText16.h"
#include "excel/workbook/CountedText8.h"
#include "excel/workbook/Workbook.h"

using namespace YExcel;
using namespace wbtest;

namespace {

// One record piece: a 2-byte code, a 2-byte data size, then that many fill bytes, so Piece(0x003C,
// 5, 2) is 9 bytes.
Bytes Piece(std::uint16_t code, std::size_t size, std::uint8_t fill)
{
    Bytes out(4 + size, fill);
    Put(out, 0, code);
    Put(out, 2, std::uint16_t(size));
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A plain record whose data the test sets.
struct RawRecord : Record {
    // SetDataSize tells the base the data size, so RecordSize and Write see size bytes of 0x5A
    // under code 0x1234.
    RawRecord(std::size_t size)
    {
        code = 0x1234;
        data.assign(size, 0x5A);
        SetDataSize(std::uint32_t(size));
    }
};

} // namespace

TEST(RecordLayer, SplitsBySizeAndRecordSizeMatchesWrite)
{
    struct Case {
        std::size_t size;
        std::uint32_t recordSize;
        std::vector<std::uint16_t> pieces;
    };
    // A piece holds at most 8224 data bytes. 8225 splits as 8224 + 1 and needs a second header,
    // 8233 in all. 20000 splits as 8224 + 8224 + 3552 under three headers, 20012. An empty record
    // still writes its 4-byte header.
    for (const Case& c : {Case{0, 4, {0}}, Case{8224, 8228, {8224}}, Case{8225, 8233, {8224, 1}},
                          Case{20000, 20012, {8224, 8224, 3552}}}) {
        RawRecord record(c.size);
        ASSERT_EQ(record.RecordSize(), c.recordSize) << c.size;
        // The 16 trailing 0xEE bytes catch any write past the record size.
        Bytes out(c.recordSize + 16, 0xEE);
        ASSERT_EQ(record.Write(out.data()), c.recordSize);
        std::size_t at = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // Only the first piece carries the record's own code. Every later piece is headed
            // 0x003C.
            EXPECT_EQ(At<std::uint16_t>(out, at), i == 0 ? 0x1234 : 0x003C);
            EXPECT_EQ(At<std::uint16_t>(out, at + 2), c.pieces[i]);
            at += 4 + c.pieces[i];
        }
        EXPECT_EQ(out[c.recordSize], 0xEE) << "wrote past its record size";
    }
}

TEST(RecordLayer, JoinsContinuePiecesAndWritesThemBack)
{
    const Bytes stream = Concat({Piece(0x00FC, 10, 1), Piece(0x003C, 5, 2), Piece(0x003C, 3, 3), Piece(0x000A, 0, 0)});
    Record record;
    // Reads 14 + 9 + 7 = 30 bytes and stops at the 0x000A record, which is no CONTINUE.
    ASSERT_EQ(record.Read(stream.data(), stream.size()), 30u);
    EXPECT_EQ(record.data.size(), 18u);
    // These are offsets into the 18 joined data bytes where each CONTINUE's data began: 10, then
    // 10 + 5. Write splits at them again, so the original bytes come back.
    EXPECT_EQ(record.continuePositions, (std::vector<std::uint32_t>{10, 15}));
    EXPECT_EQ(record.RecordSize(), 30u);
    Bytes out(30);
    ASSERT_EQ(record.Write(out.data()), 30u);
    EXPECT_EQ(out, Bytes(stream.begin(), stream.begin() + 30));
}

TEST(RecordLayer, ReadFailsWhenARecordRunsPastTheBuffer)
{
    const Bytes whole = Concat({Piece(0x00FC, 10, 1), Piece(0x003C, 5, 2)});
    Record record;
    // whole is 23 bytes. A length of 3 cuts the first header, 13 cuts its data, and 22 cuts the
    // CONTINUE's data.
    EXPECT_EQ(record.Read(whole.data(), 3), 0u) << "header cut";
    EXPECT_EQ(record.Read(whole.data(), 13), 0u) << "data cut";
    EXPECT_EQ(record.Read(whole.data(), whole.size() - 1), 0u) << "CONTINUE data cut";
    // At 16 only 2 bytes of the next header are present, so the first record alone, 14 bytes, is
    // read.
    EXPECT_EQ(record.Read(whole.data(), 16), 14u) << "a partial CONTINUE header is no CONTINUE";
    // Span measures a record together with its CONTINUE pieces, and gives 0 unless all of them
    // fit.
    EXPECT_EQ(Record::Span(whole.data(), whole.size() - 1), 0u);
    EXPECT_EQ(Record::Span(whole.data(), whole.size()), whole.size());
}

TEST(RecordLayer, CountedTextsWriteTheirStoredForms)
{
    Bytes out(32, 0xEE);
    CountedText16 empty8;
    empty8.SetNarrow("");
    // CountedText16 writes a 2-byte count and an option byte. Even an empty text keeps that byte:
    // 0 for 8-bit, 1 for 16-bit.
    ASSERT_EQ(empty8.Write(out.data()), 3u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0, 0, 0}));
    CountedText16 empty16;
    empty16.SetWide(u"");
    ASSERT_EQ(empty16.Write(out.data()), 3u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{0, 0, 1}));

    CountedText8 narrow(std::string("Sheet1"));
    // CountedText8 has a 1-byte count: 2 header bytes plus 6 characters. As 16-bit characters it
    // takes 2 + 12 = 14 bytes.
    EXPECT_EQ(narrow.DataSize(), 8u);
    ASSERT_EQ(narrow.Write(out.data()), 8u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{6, 0, 'S', 'h', 'e', 'e', 't', '1'}));
    CountedText8 wide(std::u16string(u"Sheet1"));
    ASSERT_EQ(wide.Write(out.data()), 14u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{6, 1, 'S', 0}));
    EXPECT_EQ(out[13], 0);
    CountedText8 back;
    ASSERT_EQ(back.Read(out.data(), 14), 14u);
    EXPECT_EQ(back.Text(), u"Sheet1");
    EXPECT_EQ(back.Read(out.data(), 13), 0u) << "characters past the end";
    out[0] = 200; // an unsigned count above 127
    // Read as 200 with the 16-bit option, the count asks for 400 bytes, more than the buffer's 32,
    // so Read returns 0.
    EXPECT_EQ(back.Read(out.data(), out.size()), 0u);
}

TEST(RecordLayer, RichTextRunsAreSkippedAndNotWrittenBack)
{
    // count 3, option 0x09 (16-bit, runs), 2 runs, "가나다", 8 bytes of runs.
    Bytes in{3, 0, 0x09, 2, 0, 0x00, 0xAC, 0x98, 0xB0, 0xE4, 0xB2, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF};
    CountedText16 text;
    // The total is 2 count + 1 option + 2 run count + 6 character bytes + 8 run bytes = 19. The
    // trailing 0xFF is left unread, and with 18 bytes the read fails.
    ASSERT_EQ(text.Read(in.data(), in.size()), 2u + 1 + 2 + 2 * 3 + 8);
    EXPECT_EQ(text.Text(), u"가나다");
    EXPECT_EQ(text.Read(in.data(), 18), 0u) << "runs past the end";
    ASSERT_EQ(text.Read(in.data(), in.size()), 19u);
    Bytes out(text.DataSize());
    // Write keeps only the 16-bit flag (option 0x01) and drops the run count and runs: 3 + 6 = 9
    // bytes.
    ASSERT_EQ(text.Write(out.data()), 9u);
    EXPECT_EQ(out, (Bytes{3, 0, 0x01, 0x00, 0xAC, 0x98, 0xB0, 0xE4, 0xB2}));
}

TEST(RecordLayer, ShortDataReadsZerosAbove)
{
    const Bytes data{0x34, 0x12};
    std::uint32_t value = 0xFFFFFFFF;
    // Two bytes fill the low half, and the upper bytes read as zero rather than keeping value's
    // old 0xFF bytes.
    ReadLE(data, value, 0);
    EXPECT_EQ(value, 0x1234u);
    std::int16_t signedValue = 0;
    Bytes out(4);
    // A 2-byte value written into 4 bytes is sign-extended, so -2 fills 0xFE 0xFF 0xFF 0xFF.
    WriteLE(out.data(), std::int16_t(-2), 0, 4);
    EXPECT_EQ(out, (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    ReadLE(out, signedValue, 0);
    EXPECT_EQ(signedValue, -2);
}
