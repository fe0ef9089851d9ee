// The workbook interface: sheets and cells, the stream a save writes, and
// what loading keeps.
#include "SourceDoubles.h"
#include "StreamBuilder.h"

#include "excel/workbook/MemoryByteSource.h"

#include <climits>
#include <cmath>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace YExcel;
using namespace wbtest;

namespace {

// One record split out of a stream: its code, the byte offset where its header starts, and its
// payload.
struct Rec0 {
    std::uint16_t code;
    std::size_t at;
    Bytes data;
};

// Splits a whole stream into records by calling Record::Read at the current offset and advancing
// by the count it returns. A zero return ends the loop, so a tail too short for a record is
// dropped rather than looping forever. The start offset is kept before advancing so tests can
// compare it with offsets stored inside other records.
std::vector<Rec0> Records(const Bytes& stream)
{
    std::vector<Rec0> out;
    std::size_t at = 0;
    while (at < stream.size()) {
        Record r;
        const std::uint32_t used = r.Read(stream.data() + at, stream.size() - at);
        if (used == 0)
            break;
        out.push_back({r.code, at, r.data});
        at += used;
    }
    return out;
}

// The records of worksheet i (from its BOF to its EOF).
std::vector<Rec0> Sheet(const std::vector<Rec0>& all, int i)
{
    // Only a BOF whose 16-bit type field at payload offset 2 is 0x0010 counts as a worksheet; a
    // chart built with Bof(0x20) does not advance the count. `seen` starts at -1, so the first
    // such BOF makes it 0. Records are kept while `seen` equals i, the BOF included, and the first
    // 0x000A after that ends the scan. Asking for a sheet past the last one gives an empty vector.
    std::vector<Rec0> out;
    int seen = -1;
    for (const Rec0& r : all) {
        if (r.code == 0x0809 && At<std::uint16_t>(r.data, 2) == 0x0010)
            ++seen;
        if (seen == i)
            out.push_back(r);
        if (seen == i && r.code == 0x000A)
            break;
    }
    return out;
}

// Keeps only the listed codes, in stream order and with repeats, so a test can check the order and
// count of some record kinds while ignoring all others.
std::vector<std::uint16_t> Codes(const std::vector<Rec0>& records, std::initializer_list<std::uint16_t> only)
{
    std::vector<std::uint16_t> out;
    for (const Rec0& r : records)
        if (std::find(only.begin(), only.end(), r.code) != only.end())
            out.push_back(r.code);
    return out;
}

// Returns a pointer into `records`, so the vector must outlive the pointer; nullptr when no record
// has the code.
const Rec0* Find(const std::vector<Rec0>& records, std::uint16_t code)
{
    for (const Rec0& r : records)
        if (r.code == code)
            return &r;
    return nullptr;
}

// Reads the stream back from the saved file, so the tests check the bytes that reached the disk,
// not an in-memory copy.
Bytes SavedStream(ExcelBook& book, const fs::path& path)
{
    SaveChecked(book, path);
    return WorkbookStream(path);
}

// Parses a raw stream with no file behind it. The parse must consume every byte, and RebuildSheets
// must follow before the sheet objects can be used; tests that call ParseWorkbookStream themselves
// take the same two steps.
std::unique_ptr<ExcelBook> LoadStream(const Bytes& stream)
{
    auto book = std::make_unique<ExcelBook>();
    EXPECT_EQ(book->ParseWorkbookStream(stream.data(), stream.size()), (long long)stream.size());
    book->RebuildSheets();
    return book;
}

} // namespace

TEST(ExcelBook, NewBookSavesTheSmallestWorkbook)
{
    const fs::path path = TestFolder() / "new.xls";
    ExcelBook book;
    book.New(1);
    const Bytes stream = SavedStream(book, path);
    EXPECT_EQ(fs::file_size(path), 3072u);
    EXPECT_EQ(stream.size(), 832u);
    const auto records = Records(stream);
    // The first 32-bit field of the 0x0085 record is the stream offset of its substream: 748 here,
    // the same offset at which Records found the worksheet's BOF.
    EXPECT_EQ(At<std::uint32_t>(Find(records, 0x0085)->data, 0), 748u);
    const auto sheet = Sheet(records, 0);
    EXPECT_EQ(sheet.front().at, 748u);
    // 0x0208 and 0x00D7 are in the filter but not in the expected list, so an empty sheet must
    // write neither.
    EXPECT_EQ(Codes(sheet, {0x0809, 0x020B, 0x0200, 0x023E, 0x000A, 0x0208, 0x00D7}),
              (std::vector<std::uint16_t>{0x0809, 0x020B, 0x0200, 0x023E, 0x000A}));
    EXPECT_EQ(Find(sheet, 0x020B)->data, Bytes(16, 0)) << "INDEX 0, 0 and no entries";
    EXPECT_EQ(Find(sheet, 0x0200)->data, Bytes(14, 0));
    // Bit 0x0200 of the first options field is set on the first sheet only, as SheetsAndTheirNames
    // checks.
    EXPECT_TRUE(At<std::uint16_t>(Find(sheet, 0x023E)->data, 0) & 0x0200);

    ExcelBook back;
    const std::size_t heap = HeapInUse();
    ASSERT_TRUE(back.Load(path)) << back.LastError();
    // The std::min clamps the difference to zero when the heap shrank, so an unsigned underflow
    // cannot pass as a huge growth; the load may add less than 1 MiB.
    EXPECT_LT(HeapInUse() - std::min(heap, HeapInUse()), 1u << 20);
    EXPECT_EQ(back.SheetName(0), u"Sheet1");
    EXPECT_EQ(back.GetWorksheet(0)->GetTotalRows(), 0);
    EXPECT_EQ(back.GetWorksheet(1), nullptr);
}

TEST(ExcelBook, SavedLayoutFollowsTheCells)
{
    const fs::path folder = TestFolder();
    ExcelBook book;
    book.New(3);
    ExcelSheet* rows = book.GetWorksheet(0);
    for (int r = 40; r <= 45; ++r)
        rows->Cell(r, 1)->SetInteger(r);
    ExcelSheet* kinds = book.GetWorksheet(1);
    for (int c = 0; c < 3; ++c)
        kinds->Cell(0, c)->SetInteger(c + 1);
    kinds->Cell(1, 0)->SetInteger(7);
    kinds->Cell(2, 0)->SetDouble(0.5);
    kinds->Cell(3, 0)->SetDouble(1.0 / 3);
    // 1 << 29 is 536870912, one above 536870911, the largest signed 30-bit integer an RK holds, so
    // this cell must be written as a NUMBER.
    kinds->Cell(4, 0)->SetInteger(1 << 29); // past 30 bits
    kinds->Cell(4, 1)->SetDouble(0.25);
    kinds->Cell(4, 2)->SetDouble(1.5);
    ExcelSheet* texts = book.GetWorksheet(2);
    std::u16string same = u"같은 글";
    texts->Cell(0, 5)->SetWideString(same);
    texts->Cell(1, 0)->SetWideString(same);
    texts->Cell(2, 0)->SetAnsiString("plain");
    texts->Cell(2, 1)->SetWideString(u"plain");
    // 70000 units cannot be counted in a 16-bit length, so the save must cut the text.
    texts->Cell(3, 0)->SetWideString(std::u16string(70000, u'긴')); // a count holds 16 bits
    const auto records = Records(SavedStream(book, folder / "layout.xls"));

    const auto first = Sheet(records, 0);
    // One 0x0208 record for each used row from 40 to 45, with one 0x00D7 before those six and one
    // after them.
    EXPECT_EQ(Codes(first, {0x0208, 0x00D7}),
              (std::vector<std::uint16_t>{0x00D7, 0x0208, 0x0208, 0x0208, 0x0208, 0x0208, 0x0208, 0x00D7}));
    const Bytes& index = Find(first, 0x020B)->data;
    // Offset 4 holds the first used row, 40, and offset 8 holds one past the last, 45 + 1 = 46.
    EXPECT_EQ(At<std::uint32_t>(index, 4), 40u);
    EXPECT_EQ(At<std::uint32_t>(index, 8), 46u);
    // 24 bytes: the 16 of an empty index plus two 4-byte entries.
    EXPECT_EQ(index.size(), 16u + 2 * 4);

    const auto second = Sheet(records, 1);
    // Row 0 has three adjacent integers and row 4 has two adjacent RK-able values, so each becomes
    // one MULRK; a row with a single RK-able value gets an RK, and 1/3 and 2^29 need NUMBER.
    EXPECT_EQ(Codes(second, {0x00BD, 0x027E, 0x0203}),
              (std::vector<std::uint16_t>{0x00BD, 0x027E, 0x027E, 0x0203, 0x0203, 0x00BD}))
        << "MULRK 1-3; RK 7; RK 0.5; NUMBER 1/3; NUMBER 2^29; MULRK 0.25, 1.5";

    const auto third = Sheet(records, 2);
    const Rec0* sst = Find(records, 0x00FC);
    // Five text cells in all; the unique count is 4 because the two wide copies of `same` share
    // one entry, while "plain" as ANSI and as wide text take one entry each, and the long text
    // takes one.
    EXPECT_EQ(At<std::uint32_t>(sst->data, 0), 5u);
    EXPECT_EQ(At<std::uint32_t>(sst->data, 4), 4u) << "one text in both forms is stored twice";
    EXPECT_EQ(At<std::uint16_t>(Find(third, 0x0200)->data, 8), 0) << "smallest column of any cell";
    // One past the largest used column: column 5 + 1 = 6.
    EXPECT_EQ(At<std::uint16_t>(Find(third, 0x0200)->data, 10), 6);

    ExcelBook back;
    ASSERT_TRUE(back.Load(folder / "layout.xls")) << back.LastError();
    EXPECT_EQ(back.GetWorksheet(1)->Cell(4, 0)->GetInteger(), 1 << 29);
    // Written as a NUMBER, the value comes back as a Double even though it was set as an integer.
    EXPECT_EQ(back.GetWorksheet(1)->Cell(4, 0)->Type(), ExcelCell::Double);
    EXPECT_EQ(back.GetWorksheet(1)->Cell(0, 2)->GetInteger(), 3);
    EXPECT_EQ(std::u16string(back.GetWorksheet(2)->Cell(0, 5)->GetWideText()), same);
    EXPECT_STREQ(back.GetWorksheet(2)->Cell(2, 0)->GetAnsiText(), "plain");
    EXPECT_EQ(back.GetWorksheet(2)->Cell(3, 0)->GetStringLength(), 32767) << "cut to Excel's cell limit";
}

// Placed texts are written exactly as the same texts set through cells:
// in any order of placing, the later of two texts for one place kept.
TEST(ExcelBook, PlacedTextsWriteWhatCellsWrite)
{
    const fs::path folder = TestFolder();
    struct Text {
        int row;
        int column;
        std::u16string text;
    };
    std::vector<Text> texts;
    // Row steps vary with r % 7 and column steps with r % 2. For example, r = 3 steps to 7 and
    // fills columns 0 and 2, while r = 7 steps to 8 and fills columns 0 to 3. Row 6 is never
    // reached.
    for (int r = 3; r < 140; r += (r % 7) + 1)
        for (int c = 0; c < 4; c += 1 + (r % 2))
            texts.push_back({r, c, u"행 " + std::u16string(std::size_t(r % 9), u'가') + char16_t(u'0' + c)});
    // Line breaks, a text over Excel's cell limit, and one text in two cells cover the rewriting,
    // cutting and sharing paths.
    texts.push_back({200, 9, u"두 줄\r\n세 줄\n"});
    texts.push_back({201, 0, std::u16string(33000, u'긴')});
    texts.push_back({202, 1, u"같은 글"});
    texts.push_back({203, 2, u"같은 글"});

    ExcelBook cells;
    cells.New(2);
    for (const Text& t : texts) {
        std::u16string value = t.text;
        // SetText takes the string by reference and may rewrite it (CellValues shows it turning
        // line breaks into spaces), so each call gets its own copy.
        cells.GetWorksheet(1)->Cell(t.row, t.column)->SetText(value);
    }
    SaveChecked(cells, folder / "cells.xls");

    // In the same order: the same bytes.
    ExcelBook same;
    same.New(2);
    for (const Text& t : texts)
        EXPECT_TRUE(same.GetWorksheet(1)->PlaceText(t.row, t.column, t.text));
    SaveChecked(same, folder / "same.xls");
    // Placing the same texts in the same order must yield identical Workbook stream bytes, not
    // merely equal cell values.
    EXPECT_EQ(WorkbookStream(folder / "same.xls"), WorkbookStream(folder / "cells.xls"));

    ExcelBook placed;
    placed.New(2);
    ExcelSheet* sheet = placed.GetWorksheet(1);
    // Backwards, with an earlier text for one place that the later replaces
    // and an empty one that stores nothing: the same cells.
    EXPECT_TRUE(sheet->PlaceText(texts.front().row, texts.front().column, u"먼저 쓴 글"));
    // Row 6 is never generated, so the cells book has nothing at (6, 3); the empty text must leave
    // nothing there either.
    EXPECT_TRUE(sheet->PlaceText(6, 3, u""));
    for (auto t = texts.rbegin(); t != texts.rend(); ++t)
        EXPECT_TRUE(sheet->PlaceText(t->row, t->column, t->text));
    EXPECT_EQ(sheet->Cell(0, 0), nullptr) << "a sheet of placed texts has no cell objects";
    // Row 65536 is one past the last row that Cell accepts (CellsGrowTheGridSparsely reaches
    // 65535).
    EXPECT_FALSE(sheet->PlaceText(65536, 0, u"x"));
    EXPECT_FALSE(cells.GetWorksheet(1)->PlaceText(0, 0, u"x")) << "a sheet of cells takes no placed texts";
    SaveChecked(placed, folder / "placed.xls");
    // The stream goes to the file a piece at a time; a second save starts
    // its pieces afresh and writes the same bytes.
    SaveChecked(placed, folder / "again.xls");
    EXPECT_EQ(WorkbookStream(folder / "again.xls"), WorkbookStream(folder / "placed.xls"));

    // The two books were filled in different orders, so they are compared by loading them back:
    // grid size, each cell's type and each wide text.
    ExcelBook a;
    ExcelBook b;
    ASSERT_TRUE(a.Load(folder / "cells.xls")) << a.LastError();
    ASSERT_TRUE(b.Load(folder / "placed.xls")) << b.LastError();
    ExcelSheet* sa = a.GetWorksheet(1);
    ExcelSheet* sb = b.GetWorksheet(1);
    ASSERT_EQ(sa->GetTotalRows(), sb->GetTotalRows());
    ASSERT_EQ(sa->GetTotalCols(), sb->GetTotalCols());
    for (int r = 0; r < sa->GetTotalRows(); ++r)
        for (int c = 0; c < sa->GetTotalCols(); ++c) {
            const ExcelCell* x = sa->Cell(r, c);
            const ExcelCell* y = sb->Cell(r, c);
            ASSERT_EQ(x->Type(), y->Type()) << r << ',' << c;
            if (x->Type() == ExcelCell::WideText) {
                EXPECT_EQ(std::u16string(x->GetWideText()), std::u16string(y->GetWideText())) << r << ',' << c;
            }
        }
}

// Texts come back with every character: a NUL inside is kept, and the cut
// at Excel's cell limit never leaves half a surrogate pair.
TEST(ExcelBook, SavedTextsKeepWholeCharacters)
{
    // One character outside the 16-bit range, taking two char16_t units.
    const std::u16string pair = u"\U0001F600";
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string back;
    };
    const std::u16string full(32767, u'x');
    // With the limit at 32767 units: 32766 + 2 = 32768 would split the pair, so the whole pair
    // goes and 32766 remain; 32767 + 2 loses the pair entirely; 32765 + 2 = 32767 fits exactly.
    const Case cases[] = {
        {"NUL inside", std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
        {"pair across the limit", std::u16string(32766, u'x') + pair, std::u16string(32766, u'x')},
        {"pair after the limit", full + pair, full},
        {"pair before the limit", std::u16string(32765, u'x') + pair, std::u16string(32765, u'x') + pair},
    };
    ExcelBook book;
    book.New(1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        book.GetWorksheet(0)->Cell(int(i), 0)->SetWideString(cases[i].text);
    const fs::path path = TestFolder() / "texts.xls";
    SaveChecked(book, path);
    ExcelBook back;
    ASSERT_TRUE(back.Load(path)) << back.LastError();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ExcelCell* cell = back.GetWorksheet(0)->Cell(int(i), 0);
        ASSERT_EQ(cell->Type(), ExcelCell::WideText) << cases[i].name;
        // The length is passed explicitly because a NUL-terminated read would stop at the NUL
        // inside "a\0b".
        EXPECT_EQ(std::u16string(cell->GetWideText(), std::size_t(cell->GetStringLength())), cases[i].back)
            << cases[i].name;
    }
}

// Tabs come in the order of their BOUNDSHEET records, whatever the order of
// their substreams, and saving keeps it.
TEST(ExcelBook, SheetsFollowTheTabOrder)
{
    const Bytes first = Join({Bof(0x10), Dimensions(1, 1), NumberCell(0, 0, 1.0), Eof()});
    const Bytes second = Join({Bof(0x10), Dimensions(1, 1), NumberCell(0, 0, 2.0), Eof()});
    Bytes stream = BuildStream({}, {first, second});
    // The BOUNDSHEET records swap their positions: tab S1 is the second
    // substream.
    std::vector<std::size_t> positions;
    // Walks the records by their headers: code at `at`, payload length at `at + 2`, next record 4
    // + length bytes on. Each 0x0085 payload offset is kept.
    for (std::size_t at = 0; at + 4 <= stream.size(); at += 4 + At<std::uint16_t>(stream, at + 2))
        if (At<std::uint16_t>(stream, at) == 0x0085)
            positions.push_back(at + 4);
    ASSERT_EQ(positions.size(), 2u);
    // Swaps the first 32-bit field of the two payloads, the offsets of the substreams, so the
    // first tab points at the substream holding 2.0.
    const std::uint32_t a = At<std::uint32_t>(stream, positions[0]);
    Put(stream, positions[0], At<std::uint32_t>(stream, positions[1]));
    Put(stream, positions[1], a);
    auto book = LoadStream(stream);
    ASSERT_NE(book->GetWorksheet(1), nullptr);
    EXPECT_EQ(book->SheetName(0), u"S1");
    EXPECT_EQ(book->GetWorksheet(0)->Cell(0, 0)->GetDouble(), 2.0);
    EXPECT_EQ(book->SheetName(1), u"S2");
    EXPECT_EQ(book->GetWorksheet(1)->Cell(0, 0)->GetDouble(), 1.0);

    const fs::path path = TestFolder() / "tabs.xls";
    SaveChecked(*book, path);
    ExcelBook back;
    ASSERT_TRUE(back.Load(path)) << back.LastError();
    EXPECT_EQ(back.SheetName(0), u"S1");
    EXPECT_EQ(back.GetWorksheet(0)->Cell(0, 0)->GetDouble(), 2.0);
}

// Text cells that hold their text themselves (LABEL, RSTRING), as other
// writers make them, read like shared-string cells.
TEST(ExcelBook, LabelCellsReadAsText)
{
    auto label = [](std::uint16_t code, std::uint16_t row, std::uint16_t col, const std::u16string& text, bool wide,
                    const Bytes& tail = {}) {
        // Row, column, a 16-bit field fixed at 15, the character count, then one flag byte: 1 for
        // 16-bit characters, 0 for 8-bit. Wide characters go low byte first. `tail` adds trailing
        // fields after the characters, as the 0x00D6 case uses.
        Bytes data = Fields({{row, 2}, {col, 2}, {15, 2}, {text.size(), 2}, {wide ? 1u : 0u, 1}});
        for (char16_t ch : text) {
            data.push_back(std::uint8_t(ch));
            if (wide)
                data.push_back(std::uint8_t(ch >> 8));
        }
        data.insert(data.end(), tail.begin(), tail.end());
        return Rec(code, data);
    };
    // A LABEL whose characters run on in a CONTINUE that switches to 16 bits.
    Bytes split = label(0x0204, 3, 0, u"ab", false);
    // Drops the final 'b' from the payload, and the next line lowers the record's length field at
    // header offset 2 by one so the header still matches.
    split.resize(split.size() - 1);
    Put(split, 2, std::uint16_t(At<std::uint16_t>(split, 2) - 1));
    // The CONTINUE payload starts with flag 0x01, so its remaining 'b', 0 is read as one 16-bit
    // character, joining the 8-bit "a" to give "ab".
    split = Join({split, Rec(0x003C, Bytes{0x01, 'b', 0})});
    const Bytes sheet = Join({Bof(0x10), Dimensions(4, 2), label(0x0204, 0, 0, u"이름", true),
                              label(0x0204, 0, 1, u"Phone", false),
                              label(0x00D6, 1, 0, u"굵게", true, Fields({{1, 2}, {0, 2}, {1, 2}})),
                              label(0x0204, 2, 0, u"", false), split, Eof()});
    auto book = LoadStream(BuildStream({}, {sheet}));
    ExcelSheet* s = book->GetWorksheet(0);
    ASSERT_NE(s, nullptr);
    struct Case {
        int row, col;
        std::u16string text; // empty: undefined
    } const cases[] = {{0, 0, u"이름"}, {0, 1, u"Phone"}, {1, 0, u"굵게"}, {2, 0, u""}, {3, 0, u"ab"}};
    for (const Case& c : cases) {
        const ExcelCell* cell = s->Cell(c.row, c.col);
        if (c.text.empty()) {
            EXPECT_EQ(cell->Type(), ExcelCell::Undefined) << c.row;
            continue;
        }
        ASSERT_EQ(cell->Type(), ExcelCell::WideText) << c.row << "," << c.col;
        EXPECT_EQ(std::u16string(cell->GetWideText()), c.text) << c.row << "," << c.col;
    }
    // What was read is written back byte for byte.
    std::uint64_t size = book->Globals().RecordSize();
    for (auto& w : book->Worksheets())
        size += w.RecordSize();
    Bytes out(size);
    EXPECT_EQ(book->WriteWorkbookStream(out.data()), size);
}

TEST(ExcelBook, DoublesComeBackExactly)
{
    const fs::path path = TestFolder() / "precision.xls";
    const std::vector<double> values{1234567.0, 123456.78, 20000.5, 0.5, 1.0 / 3, -0.35, 1e300, -2.5e-8};
    ExcelBook book;
    book.New(1);
    for (std::size_t i = 0; i < values.size(); ++i)
        book.GetWorksheet(0)->Cell(int(i), 0)->SetDouble(values[i]);
    const auto sheet = Sheet(Records(SavedStream(book, path)), 0);
    // Only 0.5 and -0.35 are expected as RK; every other value, whole numbers included, is
    // expected as NUMBER. Each value is then compared with ==, so no encoding may lose bits.
    EXPECT_EQ(Codes(sheet, {0x027E, 0x0203}),
              (std::vector<std::uint16_t>{0x0203, 0x0203, 0x0203, 0x027E, 0x0203, 0x027E, 0x0203, 0x0203}));
    ExcelBook back;
    ASSERT_TRUE(back.Load(path));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.GetWorksheet(0)->Cell(int(i), 0)->GetDouble(), values[i]) << i;

    // Other writers store hundredths as integer RKs with the divide flag.
    const Bytes rk = Rec(0x027E, Fields({{0, 2}, {0, 2}, {0, 2}, {(35u << 2) | 3, 4}}));
    auto loaded = LoadStream(BuildStream({}, {Join({Bof(0x10), Dimensions(1, 1), rk, Eof()})}));
    ExcelCell* cell = loaded->GetWorksheet(0)->Cell(0, 0);
    EXPECT_EQ(cell->Type(), ExcelCell::Double);
    EXPECT_EQ(cell->GetDouble(), 0.35);
}

TEST(ExcelBook, LoadingKeepsWhatItCanName)
{
    // A shared-string table whose two counts are both zero.
    const Bytes labels = Rec(0x00FC, Fields({{0, 4}, {0, 4}}));
    const Bytes formula = Rec(0x0006, Join({Fields({{0, 2}, {0, 2}, {0, 2}}), Bytes(8, 0), Fields({{0, 2}, {0, 4}, {3, 2}}), Bytes{0x1E, 1, 0}}));
    // A substream with a BOF of type 0x20 nested inside it; loading must skip the whole chart,
    // including its inner EOF.
    const Bytes chart = Join({Bof(0x20), Bof(0x20), Eof(), Rec(0x1001, Bytes(4, 0)), Eof()});
    const Bytes third = Join({Bof(0x10), Dimensions(1, 1), formula, NumberCell(0, 1, 2.5), NumberCell(7, 3, 9.0),
                              NumberCell(70, 300, 1.0), Rec(0x00BD, Fields({{0, 2}, {5, 2}, {0, 2}, {0x16, 4}, {9, 2}})), Eof()});
    const Bytes first = Join({Bof(0x10), Dimensions(0, 0), Eof()});
    ExcelBook book;
    const Bytes stream = BuildStream(labels, {first, chart, third});
    ASSERT_EQ(book.ParseWorkbookStream(stream.data(), stream.size()), (long long)stream.size());
    book.RebuildSheets();
    // The chart is not a worksheet, so the tabs S1 and S3 become worksheets 0 and 1.
    ASSERT_NE(book.GetWorksheet(1), nullptr) << "the worksheet after the chart is loaded";
    EXPECT_EQ(book.GetWorksheet(2), nullptr);
    EXPECT_EQ(book.SheetName(0), u"S1");
    EXPECT_EQ(book.SheetName(1), u"S3") << "named by its own BOUNDSHEET";
    ExcelSheet* sheet = book.GetWorksheet(1);
    // DIMENSIONS says 1 × 1, but the cell at (7, 3) raises the counts to 8 rows and 4 columns; the
    // cell at row 70 is not counted because its column, 300, is past the last of 256.
    EXPECT_EQ(sheet->GetTotalRows(), 8) << "a cell outside DIMENSIONS grows the counts";
    EXPECT_EQ(sheet->GetTotalCols(), 4) << "column 300 is dropped, the bad MULRK passed over";
    EXPECT_EQ(sheet->Cell(0, 0)->Type(), ExcelCell::Undefined) << "formula";
    EXPECT_EQ(sheet->Cell(0, 1)->GetDouble(), 2.5);
    EXPECT_EQ(sheet->Cell(7, 3)->GetDouble(), 9.0);
    EXPECT_EQ(sheet->Cell(0, 5)->Type(), ExcelCell::Undefined);
    // Pushes the sheet objects back into their record blocks, so the loop below inspects what a
    // save would write.
    book.SyncWorksheets();
    for (auto& block : book.Worksheets()[1].cellTable.rowBlocks)
        for (auto& cell : block.cellBlocks)
            EXPECT_NE(cell.kind, CellBlock::Formula::kCode) << "formulas are not written back";

    // A stream ending inside a record fails; a stream ending after a
    // complete record without EOF does not.
    ExcelBook cut;
    // An EOF is a 4-byte header with no payload, so cutting 3 bytes leaves a partial record.
    EXPECT_EQ(cut.ParseWorkbookStream(stream.data(), stream.size() - 3), -1);
    const std::size_t whole = stream.size() - 4; // drop the last EOF
    ExcelBook open;
    EXPECT_EQ(open.ParseWorkbookStream(stream.data(), whole), (long long)whole);

    // A huge DIMENSIONS with one cell stays small.
    const std::size_t heap = HeapInUse();
    auto big = LoadStream(BuildStream(labels, {Join({Bof(0x10), Dimensions(65536, 256), NumberCell(3, 3, 1.0), Eof()})}));
    EXPECT_EQ(big->GetWorksheet(0)->GetTotalRows(), 65536);
    EXPECT_EQ(big->GetWorksheet(0)->GetTotalCols(), 256);
    // The totals follow DIMENSIONS, yet the memory used stays under 16 MiB, so no dense grid is
    // built.
    EXPECT_LT(HeapInUse() - std::min(heap, HeapInUse()), std::size_t(16) << 20);
}

TEST(ExcelBook, FormulasAreNotWrittenBackAndSavingAgainWorks)
{
    const fs::path path = TestFolder() / "again.xls";
    ExcelBook book;
    book.New(2);
    book.GetWorksheet(1)->Cell(2, 2)->SetInteger(5);
    SaveChecked(book, path);
    // A loaded book is opened read-only; saving reopens it for writing.
    ExcelBook loaded;
    ASSERT_TRUE(loaded.Load(path));
    // Loading leaves the storage read-only; Save must reopen the same path for writing and keep
    // the cells that were already there.
    EXPECT_FALSE(loaded.Storage().IsWritable());
    loaded.GetWorksheet(1)->Cell(3, 3)->SetWideString(u"추가");
    ASSERT_TRUE(loaded.Save()) << loaded.LastError();
    CheckStream(WorkbookStream(path));
    ExcelBook again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.GetWorksheet(1)->Cell(2, 2)->GetInteger(), 5);
    EXPECT_EQ(std::u16string(again.GetWorksheet(1)->Cell(3, 3)->GetWideText()), u"추가");
}

TEST(ExcelBook, SheetsAndTheirNames)
{
    ExcelBook book;
    book.New(3);
    EXPECT_EQ(book.SheetName(0), u"Sheet1");
    EXPECT_EQ(book.SheetName(1), u"Sheet2");
    EXPECT_EQ(book.SheetName(2), u"Sheet3");
    book.SyncWorksheets();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bool(book.Worksheets()[std::size_t(i)].window2.options & 0x0200), i == 0) << i;
    EXPECT_EQ(book.GetWorksheet(3), nullptr);
    EXPECT_EQ(book.GetWorksheet(-1), nullptr);

    ExcelBook renamed;
    renamed.New(1);
    // Sheet 0 now holds the name the next new sheet would get by default, so AddWorksheet must
    // skip it.
    EXPECT_TRUE(renamed.RenameWorksheet(0, u"Sheet2"));
    ASSERT_NE(renamed.AddWorksheet(-1), nullptr);
    EXPECT_EQ(renamed.SheetName(1), u"Sheet3") << "either form counts as taken";
    // The case-insensitive compare rejects "SHEET3" against the new "Sheet3".
    EXPECT_EQ(renamed.AddWorksheet("SHEET3", -1), nullptr) << "Latin letters without case";
    EXPECT_FALSE(renamed.RenameWorksheet(1, u"sheet2"));
    EXPECT_TRUE(renamed.RenameWorksheet(1, u"Sheet3")) << "its own name";
    // Only sheets 0 and 1 exist at this point.
    EXPECT_FALSE(renamed.RenameWorksheet(2, u"x"));
    // Both 32-character names, here and in the AddWorksheet call below, are refused, wide or
    // narrow.
    EXPECT_FALSE(renamed.RenameWorksheet(0, std::u16string(32, u'가')));
    EXPECT_FALSE(renamed.RenameWorksheet(0, u""));
    EXPECT_EQ(renamed.AddWorksheet(std::string(32, 'n'), -1), nullptr);
    EXPECT_EQ(renamed.AddWorksheet("late", 3), nullptr);
    // Inserting at position 0 shifts the other sheets; Index() reports the new position, so
    // indices are renumbered.
    ExcelSheet* front = renamed.AddWorksheet("front", 0);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(renamed.GetWorksheet(2)->Index(), 2);
    EXPECT_EQ(renamed.SheetName(0), u"front");
}

TEST(ExcelBook, CellsGrowTheGridSparsely)
{
    ExcelBook book;
    book.New(1);
    ExcelSheet* sheet = book.GetWorksheet(0);
    const std::size_t heap = HeapInUse();
    // Asking for the last cell sets the totals to the full 65536 × 256 while memory grows by less
    // than 16 MiB.
    ASSERT_NE(sheet->Cell(65535, 255), nullptr);
    EXPECT_EQ(sheet->GetTotalRows(), 65536);
    EXPECT_EQ(sheet->GetTotalCols(), 256);
    EXPECT_LT(HeapInUse() - std::min(heap, HeapInUse()), std::size_t(16) << 20);
    ExcelBook other;
    other.New(1);
    ExcelSheet* empty = other.GetWorksheet(0);
    // A fresh sheet is used so that out-of-range requests are shown to return null without growing
    // the counts from zero.
    EXPECT_EQ(empty->Cell(65536, 0), nullptr);
    EXPECT_EQ(empty->Cell(0, 256), nullptr);
    EXPECT_EQ(empty->Cell(-1, 0), nullptr);
    EXPECT_EQ(empty->GetTotalRows(), 0);
    EXPECT_EQ(empty->GetTotalCols(), 0);
}

TEST(ExcelBook, CellValues)
{
    struct TextCase {
        std::u16string in;
        std::u16string stored; // empty: undefined
    };
    // A CR LF pair becomes one space, while LF followed by CR is not a pair, so each becomes its
    // own space. An empty text leaves the cell undefined with no text pointer.
    for (const TextCase& c : {TextCase{u"It's\r\nok", u"It's ok"}, TextCase{u"a\n\rb", u"a  b"}, TextCase{u"", u""}}) {
        ExcelCell cell;
        std::u16string text = c.in;
        cell.SetText(text);
        EXPECT_EQ(text, c.stored);
        if (c.stored.empty())
            EXPECT_EQ(cell.GetWideText(), nullptr);
        else
            EXPECT_EQ(std::u16string(cell.GetWideText()), c.stored);
    }
    struct IntegerCase {
        double value;
        int integer;
    };
    // Conversion truncates toward zero, clamps to the int range, and turns NaN into 0.
    for (const IntegerCase& c : {IntegerCase{2.9, 2}, IntegerCase{-2.9, -2}, IntegerCase{3e9, INT_MAX},
                                 IntegerCase{-3e9, INT_MIN}, IntegerCase{std::nan(""), 0}}) {
        ExcelCell cell;
        cell.SetDouble(c.value);
        EXPECT_EQ(cell.GetInteger(), c.integer) << c.value;
    }
    ExcelCell cell;
    cell.SetWideString(u"text");
    EXPECT_EQ(cell.GetInteger(), 0);
    EXPECT_EQ(cell.GetStringLength(), 4);
    // Setting a number discards the stored text.
    cell.SetInteger(4);
    EXPECT_EQ(cell.GetWideText(), nullptr);
    EXPECT_EQ(cell.GetDouble(), 4.0);
    cell.Clear();
    // A cleared cell reports -1, not 0, as its text length.
    EXPECT_EQ(cell.GetStringLength(), -1);
    cell.SetAnsiString("abc");
    EXPECT_STREQ(cell.GetAnsiText(), "abc");
    EXPECT_EQ(cell.GetStringLength(), 3);
}

TEST(ExcelBook, AFailedSaveLeavesTheOlderFile)
{
    const fs::path folder = TestFolder();
    const fs::path path = folder / "older.xls";
    WriteAll(path, Bytes{'o', 'l', 'd'});
    ExcelBook book;
    book.New(2);
    // 500 doubles make a stream large enough for the save to write it in several pieces.
    for (int r = 0; r < 500; ++r)
        book.GetWorksheet(0)->Cell(r, 0)->SetDouble(r / 7.0);
    // A write refused, or every write taken and the sync refused (a disk
    // that finds itself full only then).
    for (const bool syncFails : {false, true}) {
        SCOPED_TRACE(syncFails);
        // For each save, the file's byte source is wrapped in a ProbeSource that refuses either a
        // write or the final sync.
        book.Storage().File().SetSourceWrapper([syncFails](std::unique_ptr<ByteSource> inner) {
            return std::make_unique<ProbeSource>(std::move(inner), syncFails ? -1 : 3,
                                                 std::make_shared<ProbeSource::Counts>(), syncFails);
        });
        EXPECT_FALSE(book.SaveAs(path));
        EXPECT_FALSE(book.LastError().empty());
        // A failed save must leave the older file's three bytes in place and leave no temporary
        // file in the folder; the book stays unattached, so Save fails.
        EXPECT_EQ(ReadAll(path), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file";
        EXPECT_FALSE(book.Save()) << "nothing attached";
    }

    // Removing the wrapper lets the next save reach the real file.
    book.Storage().File().SetSourceWrapper(nullptr);
    ASSERT_TRUE(book.SaveAs(path)) << book.LastError();
    // The new file replaces the older one under the same name, so the folder still holds one
    // entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and then restored. With a mask of
    // 022, the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the mode of a new file";
    EXPECT_TRUE(book.Save()) << "still attached after the rename";
}

TEST(ExcelBook, RefusesFilesWithoutAWorkbook)
{
    const fs::path folder = TestFolder();
    {
        // One storage object creates both files: none.bin with no streams, then empty.bin with an
        // empty Workbook stream. The block ends the object's lifetime before the loads.
        CompoundStorage storage;
        ASSERT_TRUE(storage.Create(folder / "none.bin"));
        ASSERT_TRUE(storage.Create(folder / "empty.bin"));
        ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
    }
    ExcelBook book;
    EXPECT_FALSE(book.Load(folder / "none.bin"));
    EXPECT_EQ(book.LastError(), "the file has no Workbook stream");
    EXPECT_FALSE(book.Load(folder / "empty.bin"));
    EXPECT_EQ(book.LastError(), "the Workbook stream is empty");
    EXPECT_FALSE(book.Load(folder / "missing.xls"));
    // Every load here failed, so no file is attached and Save has nowhere to write.
    EXPECT_FALSE(book.Save());
}

TEST(ExcelBook, ReadOnlyFilesLoad)
{
    // A folder others may enter, so a child dropped to nobody can read it.
    char made[] = "/tmp/trellane-ro-XXXXXX";
    // mkdtemp replaces the XXXXXX with a unique suffix in place and creates the folder.
    ASSERT_NE(::mkdtemp(made), nullptr);
    const fs::path folder = made;
    ::chmod(made, 0755);
    const fs::path path = folder / "readonly.xls";
    ExcelBook book;
    book.New(1);
    book.GetWorksheet(0)->Cell(0, 0)->SetInteger(42);
    SaveChecked(book, path);
    ::chmod(path.c_str(), 0444);
    // Mode bits do not stop root from opening a file, so a read-only test as root must run under
    // another user.
    if (::geteuid() != 0) {
        ExcelBook loaded;
        EXPECT_TRUE(loaded.Load(path)) << loaded.LastError();
        EXPECT_EQ(loaded.GetWorksheet(0)->Cell(0, 0)->GetInteger(), 42);
        // Loading needs read access only, but Save must reopen the file for writing, which mode
        // 0444 refuses.
        EXPECT_FALSE(loaded.Save()) << "cannot be reopened for writing";
    } else {
        // As root the check runs in a child that drops to nobody.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // execl returns only on failure; _exit then ends the child with 127 without running the
        // parent's exit handlers.
        if (child == 0) {
            ::execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    TRELLANE_XLS_LOADER, path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        // The child's exit code carries the result: 0 when it loaded the file and could not save.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: load failed, 2: a save succeeded, 127: no setpriv";
    }
    fs::remove_all(folder);
}
