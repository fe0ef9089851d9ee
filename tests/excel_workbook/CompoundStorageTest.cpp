// The compound file: its exact layout when written, streams of every size
// class, names, damaged files and failed writes.
#include "SourceDoubles.h"
#include "WorkbookTestUtil.h"

#include "excel/workbook/FileByteSource.h"
#include "excel/workbook/MemoryByteSource.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace YExcel;
using namespace wbtest;

namespace {

// FAT markers for a free sector, the end of a chain and a sector that holds the FAT. kNone is the
// directory's "no link" value and shares kFree's bits.
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kNone = 0xFFFFFFFF;

// Fixed bytes from size and seed. i*131 repeats every 256 bytes, but i>>9 rises by one per
// 512-byte sector, so a sector read from the wrong place shows. With seed 1, byte 0 is 7 and byte
// 512 is 8.
Bytes Pattern(std::size_t size, unsigned seed)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = std::uint8_t((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return out;
}

// Creates path with one stream "Workbook" holding each of the given
// contents in turn.
void WriteStreamFile(const fs::path& path, std::initializer_list<Bytes> contents)
{
    CompoundStorage storage;
    ASSERT_TRUE(storage.Create(path));
    ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
    for (const Bytes& c : contents)
        ASSERT_EQ(storage.WriteStream(u"Workbook", c.data(), std::uint32_t(c.size())), 1);
}

// Every sector of the file is in use and no FAT entry names a sector past it.
void ExpectNoGap(const fs::path& path)
{
    // Sector count is file size / 512 minus the header. A 3072-byte file has sectors 0 to 4: those
    // FAT entries must be in use and every later one free.
    CompoundStorage storage;
    ASSERT_TRUE(storage.Open(path, SectorFile::kRead)) << storage.LastError();
    const auto size = fs::file_size(path);
    ASSERT_EQ(size % 512, 0u);
    const std::size_t sectors = size / 512 - 1;
    const auto& fat = storage.Fat();
    for (std::size_t i = 0; i < fat.size(); ++i) {
        if (i < sectors) {
            EXPECT_NE(fat[i], kFree) << "sector " << i << " is a gap";
        }
        else
            EXPECT_EQ(fat[i], kFree) << "FAT entry " << i << " past the file";
    }
}

std::uint32_t FatEntry(const Bytes& file, std::size_t i)
{
    // Reads entry i of the FAT sector at file offset 512, which is sector 0; this is valid for i
    // below 128 in files whose first FAT sector is sector 0.
    return At<std::uint32_t>(file, 512 + 4 * i);
}

} // namespace

TEST(CompoundStorage, NewFileAndItsFirstSmallStreamHaveTheExactLayout)
{
    // A new file is the header, one FAT sector and one directory sector: 1536 bytes.
    const fs::path path = TestFolder() / "new.bin";
    CompoundStorage storage;
    ASSERT_TRUE(storage.Create(path));
    Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 1536u);
    EXPECT_EQ(FatEntry(file, 0), kFat);
    EXPECT_EQ(FatEntry(file, 1), kEnd);
    for (std::size_t i = 2; i < 128; ++i)
        ASSERT_EQ(FatEntry(file, i), kFree) << i;
    // The root entry is the first 128 bytes of sector 1. It has a name length of 22 bytes, type 5,
    // colour 1, no links, and an empty mini stream (start kEnd, size 0).
    const std::size_t root = 1024;
    EXPECT_EQ(At<char16_t>(file, root), u'R');
    EXPECT_EQ(At<std::uint16_t>(file, root + 0x40), 22);
    EXPECT_EQ(file[root + 0x42], 5);
    EXPECT_EQ(file[root + 0x43], 1);
    for (std::size_t link : {0x44, 0x48, 0x4C})
        EXPECT_EQ(At<std::uint32_t>(file, root + link), kNone);
    EXPECT_EQ(At<std::uint32_t>(file, root + 0x74), kEnd);
    EXPECT_EQ(At<std::uint32_t>(file, root + 0x78), 0u);
    EXPECT_EQ(Bytes(file.begin() + root + 128, file.end()), Bytes(384, 0)) << "three zero slots";

    ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
    EXPECT_EQ(storage.Entries().size(), 2u);
    EXPECT_EQ(storage.Entries()[0]->child, 1u);
    EXPECT_EQ(storage.Entries()[1]->left, kNone);
    EXPECT_EQ(storage.Entries()[1]->right, kNone);
    const Bytes data = Pattern(1000, 1);
    ASSERT_EQ(storage.WriteStream(u"Workbook", data.data(), 1000), 1);
    file = ReadAll(path);
    ASSERT_EQ(file.size(), 3072u);
    // After 1000 bytes: sector 0 is the FAT, 1 the directory, 2 then 4 the mini stream chain, and
    // 3 the mini FAT. 1000 bytes need 16 mini sectors of 64 bytes, chained 0 to 15, so the mini
    // stream is 1024 bytes, two sectors.
    const std::vector<std::uint32_t> fat{kFat, kEnd, 4, kEnd, kEnd};
    for (std::size_t i = 0; i < fat.size(); ++i)
        EXPECT_EQ(FatEntry(file, i), fat[i]) << i;
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(At<std::uint32_t>(file, 512 * 4 + 4 * i), i < 15 ? i + 1 : kEnd) << "mini FAT " << i;
    // Header offset 0x3C names the first mini FAT sector, which is 3.
    EXPECT_EQ(At<std::uint32_t>(file, 0x3C), 3u);
    EXPECT_EQ(At<std::uint32_t>(file, root + 0x74), 2u);
    EXPECT_EQ(At<std::uint32_t>(file, root + 0x78), 1024u);
    EXPECT_EQ(At<std::uint32_t>(file, root + 128 + 0x74), 0u);
    EXPECT_EQ(At<std::uint32_t>(file, root + 128 + 0x78), 1000u);

    CompoundStorage reader;
    ASSERT_TRUE(reader.Open(path, SectorFile::kRead));
    std::uint32_t size = 0;
    EXPECT_EQ(reader.GetStreamSize(u"Workbook", size), 1);
    EXPECT_EQ(size, 1000u);
    Bytes back;
    ASSERT_EQ(reader.ReadStream(u"workbook", back), 1) << "lookups ignore Latin case";
    EXPECT_EQ(back, data);
}

TEST(CompoundStorage, StreamsOfEverySizeReadBackWithoutGaps)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;
        std::size_t fileSize; // 0: not checked
    };
    const std::vector<Case> cases{
        {"mini", {4095}, 0},
        {"sectors", {4096}, 0},
        {"shrinks into mini", {5000, 100}, 0},
        {"grows past one FAT sector", {100, 70000}, 0},
        {"needs DIFAT sectors", {7'500'000}, 0},
    };
    const fs::path folder = TestFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / (std::string(c.name) + ".bin");
        CompoundStorage storage;
        ASSERT_TRUE(storage.Create(path));
        ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
        std::uintmax_t lastSize = 0;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const Bytes data = Pattern(c.sizes[i], unsigned(i));
            ASSERT_EQ(storage.WriteStream(u"Workbook", data.data(), std::uint32_t(data.size())), 1);
            const auto fileSize = fs::file_size(path);
            // Only a shrink from a stream of regular sectors (4096 bytes or more) cuts the file:
            // 5000 bytes held 10 sectors.
            if (i > 0 && c.sizes[i] < c.sizes[i - 1] && c.sizes[i - 1] >= 4096) {
                // The freed sectors are cut out of the file; the mini stream
                // and mini FAT take two.
                EXPECT_EQ(fileSize, lastSize - 512 * (10 - 2));
                EXPECT_LT(storage.Entries()[1]->start, 2u) << "now a mini sector index";
            }
            lastSize = fileSize;
            ExpectNoGap(path);
            CompoundStorage reader;
            ASSERT_TRUE(reader.Open(path, SectorFile::kRead)) << reader.LastError();
            Bytes back;
            ASSERT_EQ(reader.ReadStream(u"Workbook", back), 1) << reader.LastError();
            EXPECT_TRUE(back == data);
        }
        const Bytes file = ReadAll(path);
        const std::size_t last = c.sizes.back();
        if (last == 4095) {
            // 4095 bytes need 64 mini sectors, so the root's mini stream is 64 * 64 = 4096 bytes.
            EXPECT_EQ(At<std::uint32_t>(file, 1024 + 0x78), 64u * 64);
        }
        if (last == 4096) {
            // 4096 bytes go to 8 regular sectors with no mini stream: header, FAT, directory and 8
            // sectors make 11 blocks.
            EXPECT_EQ(file.size(), 512u * (1 + 2 + 8));
        }
        if (last == 70000) {
            // 70000 bytes take 137 sectors; with the directory and FAT that is more than the 128
            // entries one FAT sector holds, so the header counts two.
            EXPECT_EQ(At<std::uint32_t>(file, 0x2C), 2u);
        }
        if (last == 7'500'000) {
            // About 14,650 stream sectors need more than 109 FAT sectors, the most the header
            // lists, so one DIFAT sector is used (count at 0x48, first sector at 0x44).
            EXPECT_GT(At<std::uint32_t>(file, 0x2C), 109u);
            EXPECT_EQ(At<std::uint32_t>(file, 0x48), 1u);
            const std::uint32_t difat = At<std::uint32_t>(file, 0x44);
            CompoundStorage reader;
            ASSERT_TRUE(reader.Open(folder / (std::string(c.name) + ".bin"), SectorFile::kRead));
            EXPECT_EQ(reader.Fat().at(difat), 0xFFFFFFFCu) << "marked DIFSECT";
            // Its last four bytes link to the next DIFAT sector; there is none, so end of chain.
            // The offset adds one sector for the header.
            EXPECT_EQ(At<std::uint32_t>(file, 512 * (difat + 1) + 508), kEnd);
        }
    }
}

TEST(CompoundStorage, NamesAndPaths)
{
    CompoundStorage storage;
    ASSERT_TRUE(storage.Create(TestFolder() / "names.bin"));
    // 31 units plus the terminating NUL fill the 64-byte name field, so 32 units are refused with
    // -5, a duplicate with -6, and an empty last name after a backslash with -1.
    EXPECT_EQ(storage.MakeStream(std::u16string(31, u'a')), 1);
    EXPECT_EQ(storage.MakeStream(std::u16string(32, u'b')), -5);
    EXPECT_EQ(storage.MakeStream(std::u16string(31, u'a')), -6);
    EXPECT_EQ(storage.MakeStream(u"sub\\"), -1);
    EXPECT_EQ(storage.MakeStream(u"sub\\inner"), 1) << "creates the storage on its way";
    // Root, the 31-character stream, the storage sub and its stream inner make four entries.
    EXPECT_EQ(storage.Entries().size(), 4u);
    const DirectoryNode* root = storage.Current();
    // ".." at the root stays at the root.
    EXPECT_EQ(storage.ChangeDirectory(u".."), 1);
    EXPECT_EQ(storage.Current(), root);
    EXPECT_EQ(storage.ChangeDirectory(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), -2) << "a stream is no storage";
    EXPECT_EQ(storage.ChangeDirectory(u"missing"), -2);
    EXPECT_EQ(storage.Current(), root);
    EXPECT_EQ(storage.ChangeDirectory(u"sub"), 1);
    EXPECT_NE(storage.Current(), root);
    // size starts at 1 so the check proves the call set it to 0 for the empty stream.
    std::uint32_t size = 1;
    EXPECT_EQ(storage.GetStreamSize(u"inner", size), 1);
    EXPECT_EQ(size, 0u);
    // A leading backslash starts from the root, where no such name exists: -4.
    EXPECT_EQ(storage.GetStreamSize(u"\\nothing", size), -4);
    EXPECT_EQ(storage.ChangeDirectory(u"\\"), 1);
    EXPECT_EQ(storage.Current(), root);
}

TEST(CompoundStorage, DamagedFilesFailWithAReason)
{
    // Each case patches a copy of a sound file and expects its reason text in LastError, whether
    // Open refuses or the read that follows fails; ExcelBook must refuse the same file too.
    const fs::path folder = TestFolder();
    const fs::path sound = folder / "sound.bin";
    WriteStreamFile(sound, {Pattern(5000, 3)});
    const fs::path small = folder / "small.bin";
    WriteStreamFile(small, {Pattern(700, 4)});
    const fs::path wide = folder / "wide.bin";
    WriteStreamFile(wide, {Pattern(130'000, 5)});
    // sound.bin: sector 0 FAT, 1 directory, 2..11 the stream.
    struct Case {
        const char* name;
        fs::path base;
        std::function<void(Bytes&)> patch;
        const char* reason;
    };
    // The Workbook entry, second in the directory sector.
    const std::size_t entry1 = 1024 + 128;
    const std::vector<Case> cases{
        {"FAT loop", sound, [](Bytes& f) { Put<std::uint32_t>(f, 512 + 4 * 11, 2); }, "loop"},
        {"chain into FREESECT", sound, [](Bytes& f) { Put<std::uint32_t>(f, 512 + 4 * 5, kFree); }, "free sector"},
        {"stream size above its chain", sound, [&](Bytes& f) { Put<std::uint32_t>(f, entry1 + 0x78, 5121); }, "above its chain"},
        {"directory cycle", sound, [&](Bytes& f) { Put<std::uint32_t>(f, entry1 + 0x44, 1); }, "reached twice"},
        {"link past the entries", sound, [&](Bytes& f) { Put<std::uint32_t>(f, entry1 + 0x48, 50); }, "beyond"},
        // A name of 32 units fills its field with no NUL; written back it
        // would lose its last unit.
        {"name without an end, its length past the field", sound, [&](Bytes& f) {
             // Sets all 32 units to 'n' with no NUL, and a name length far past the 64-byte field.
             for (std::size_t i = 0; i < 32; ++i)
                 Put<std::uint16_t>(f, entry1 + 2 * i, u'n');
             Put<std::uint16_t>(f, entry1 + 0x40, 65531);
         }, "32 units without an end"},
        {"name without an end, its length the field's", sound, [&](Bytes& f) {
             for (std::size_t i = 8; i < 32; ++i)
                 Put<std::uint16_t>(f, entry1 + 2 * i, u'n');
             Put<std::uint16_t>(f, entry1 + 0x40, 64);
         }, "32 units without an end"},
        {"sector shift 12", sound, [](Bytes& f) { Put<std::uint16_t>(f, 0x1E, 12); }, "sector shift"},
        {"200 FAT sectors, no DIFAT", wide, [](Bytes& f) { Put<std::uint32_t>(f, 0x2C, 200); }, "DIFAT"},
        {"DIFAT loop", wide, [](Bytes& f) {
             // Claims 237 FAT sectors, so 128 beyond the header's 109, with two DIFAT sectors
             // starting at sector 5, and points sector 5's next link back to itself.
             Put<std::uint32_t>(f, 0x2C, 109 + 128);
             Put<std::uint32_t>(f, 0x44, 5);
             Put<std::uint32_t>(f, 0x48, 2);
             Put<std::uint32_t>(f, 512 * 6 + 508, 5);
         }, "DIFAT chain loop"},
        {"mini sector past the mini stream", small, [&](Bytes& f) { Put<std::uint32_t>(f, entry1 + 0x74, 40); }, "beyond"},
        {"root size past its chain", small, [](Bytes& f) { Put<std::uint32_t>(f, 1024 + 0x78, 4096); }, "mini stream size"},
        {"too short", sound, [](Bytes& f) { f.resize(300); }, "too short"},
        // The stream's last sector needs 392 bytes; the file ends 300 bytes
        // into it.
        {"cut inside the last sector", sound, [](Bytes& f) { f.resize(512 * 12 + 300); }, "runs past the end"},
        // small.bin: sector 0 FAT, 1 directory, 2 and 4 the mini stream, 3
        // the mini FAT.
        {"mini FAT in the directory's sector", small, [](Bytes& f) { Put<std::uint32_t>(f, 0x3C, 1); }, "also belongs"},
        {"mini FAT in the mini stream's sector", small, [](Bytes& f) { Put<std::uint32_t>(f, 0x3C, 2); }, "also belongs"},
        {"stream in the directory's sector", sound, [&](Bytes& f) {
             Put<std::uint32_t>(f, entry1 + 0x74, 1);
             Put<std::uint32_t>(f, entry1 + 0x78, 4096);
         }, "also belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = ReadAll(c.base);
        c.patch(file);
        const fs::path path = folder / "damaged.bin";
        WriteAll(path, file);
        CompoundStorage storage;
        Bytes back;
        const bool opened = storage.Open(path, SectorFile::kRead);
        if (opened) {
            // When Open accepts the damage, the failure must come from reading the stream.
            EXPECT_NE(storage.ReadStream(u"Workbook", back), 1);
        }
        EXPECT_NE(storage.LastError().find(c.reason), std::string::npos) << storage.LastError();
        ExcelBook book;
        EXPECT_FALSE(book.Load(path));
        EXPECT_FALSE(book.LastError().empty());
    }
}

// Writing into a file another program wrote must never touch what belongs
// to another stream: two streams sharing mini sectors are refused at load,
// an empty stream whose start names a sector in use owns nothing.
TEST(CompoundStorage, WritingIntoALoadedFileLeavesOtherStreamsWhole)
{
    const fs::path folder = TestFolder();
    const fs::path base = folder / "two.bin";
    const Bytes book = Pattern(700, 6), other = Pattern(300, 7);
    {
        CompoundStorage storage;
        ASSERT_TRUE(storage.Create(base));
        ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
        ASSERT_EQ(storage.MakeStream(u"Empty"), 1);
        ASSERT_EQ(storage.MakeStream(u"Other"), 1);
        ASSERT_EQ(storage.WriteStream(u"Workbook", book.data(), std::uint32_t(book.size())), 1);
        ASSERT_EQ(storage.WriteStream(u"Other", other.data(), std::uint32_t(other.size())), 1);
    }
    // The directory is sector 1; the entry of a name, found by its name.
    auto entryAt = [](const Bytes& f, const std::u16string& name) {
        // Scans the four 128-byte entries of sector 1, comparing the name and then requiring a NUL
        // right after it.
        for (std::size_t at = 1024; at < 1024 + 512; at += 128) {
            std::u16string read;
            for (std::size_t i = 0; i < name.size(); ++i)
                read += char16_t(At<std::uint16_t>(f, at + 2 * i));
            if (read == name && At<std::uint16_t>(f, at + 2 * name.size()) == 0)
                return at;
        }
        ADD_FAILURE() << "no entry";
        return std::size_t(1024);
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> patch;
        const char* refused; // null: loads, and the write leaves the others whole
    };
    // The first case points the empty stream at Workbook's first mini sector and must still load.
    // The second starts Other one mini sector into Workbook's chain, which must be refused.
    const Case cases[] = {
        {"empty stream naming mini sector 0", [&](Bytes& f) { Put<std::uint32_t>(f, entryAt(f, u"Empty") + 0x74, 0); },
         nullptr},
        {"two streams sharing mini sectors",
         [&](Bytes& f) { Put<std::uint32_t>(f, entryAt(f, u"Other") + 0x74, At<std::uint32_t>(f, entryAt(f, u"Workbook") + 0x74) + 1); },
         "also belongs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = ReadAll(base);
        c.patch(file);
        const fs::path path = folder / "shared.bin";
        WriteAll(path, file);
        CompoundStorage storage;
        const bool opened = storage.Open(path, SectorFile::kRead | SectorFile::kWrite);
        if (c.refused) {
            EXPECT_FALSE(opened);
            EXPECT_NE(storage.LastError().find(c.refused), std::string::npos) << storage.LastError();
            continue;
        }
        ASSERT_TRUE(opened) << storage.LastError();
        const Bytes written = Pattern(200, 8);
        ASSERT_EQ(storage.WriteStream(u"Empty", written.data(), std::uint32_t(written.size())), 1);
        // Closed before reopening, so the second storage reads what the first one wrote.
        storage.Close();
        CompoundStorage again;
        ASSERT_TRUE(again.Open(path, SectorFile::kRead)) << again.LastError();
        Bytes back;
        ASSERT_EQ(again.ReadStream(u"Workbook", back), 1);
        EXPECT_EQ(back, book);
        ASSERT_EQ(again.ReadStream(u"Other", back), 1);
        EXPECT_EQ(back, other);
        ASSERT_EQ(again.ReadStream(u"Empty", back), 1);
        EXPECT_EQ(back, written);
    }
}

TEST(CompoundStorage, NotACompoundFileIsRefusedAfterTheHeader)
{
    Bytes file = ReadAll([] {
        const fs::path path = TestFolder() / "sound.bin";
        WriteStreamFile(path, {Pattern(5000, 3)});
        return path;
    }());
    // A wrong first byte of the signature.
    file[0] = 0xD1;
    auto counts = std::make_shared<ProbeSource::Counts>();
    CompoundStorage storage;
    EXPECT_FALSE(storage.Open(std::make_unique<ProbeSource>(std::make_unique<MemoryByteSource>(file), -1, counts)));
    EXPECT_EQ(storage.LastError(), "not a compound file");
    // The counting source shows Open refused after one read of the header block.
    EXPECT_EQ(counts->reads, 1) << "only the header block";
}

TEST(CompoundStorage, AFailedWriteFailsTheCallAndTheStorage)
{
    const fs::path path = TestFolder() / "fail.bin";
    CompoundStorage storage;
    ASSERT_TRUE(storage.Create(path));
    ASSERT_EQ(storage.MakeStream(u"Workbook"), 1);
    // The wrapper applies at the next Open, which is why the storage is closed first.
    storage.Close();
    storage.File().SetSourceWrapper([](std::unique_ptr<ByteSource> inner) {
        return std::make_unique<ProbeSource>(std::move(inner), 3);
    });
    ASSERT_TRUE(storage.Open(path, SectorFile::kRead | SectorFile::kWrite));
    const Bytes data = Pattern(20000, 9);
    EXPECT_EQ(storage.WriteStream(u"Workbook", data.data(), std::uint32_t(data.size())), 0);
    EXPECT_FALSE(storage.LastError().empty());
    // After the failed write, both MakeStream and ReadStream return 0 on this storage.
    EXPECT_EQ(storage.MakeStream(u"Other"), 0) << "refuses work until closed";
    Bytes back;
    EXPECT_EQ(storage.ReadStream(u"Workbook", back), 0);
}

TEST(CompoundStorage, BlocksMoveWhenInsertedAndRemoved)
{
    auto memory = std::make_unique<MemoryByteSource>(Bytes{}, true);
    MemoryByteSource* bytes = memory.get();
    SectorFile file;
    ASSERT_TRUE(file.Open(std::move(memory)));
    auto block = [](std::uint8_t fill) { return Bytes(512, fill); };
    // Writing at BlockCount() appends, giving A, B, C at blocks 0 to 2.
    for (std::uint8_t fill : {'A', 'B', 'C'})
        ASSERT_TRUE(file.WriteBlock(file.BlockCount(), block(fill).data()));
    ASSERT_TRUE(file.InsertBlock(1, block('X').data()));
    ASSERT_TRUE(file.InsertBlock(9, block('Z').data())) << "past the end: a plain write";
    // Reads the first byte of every 512-byte block straight from memory, so it shows the true
    // order on disk.
    auto order = [&] {
        std::string seen;
        for (std::size_t i = 0; i * 512 < bytes->Bytes().size(); ++i)
            seen.push_back(char(bytes->Bytes()[i * 512]));
        return seen;
    };
    EXPECT_EQ(order().substr(0, 4), "AXBC");
    EXPECT_EQ(file.BlockCount(), 10u);
    // After the inserts the blocks are A0 X1 B2 C3, then 4 to 8, then Z9. Removing 0, 2 and 4 to 8
    // leaves X, C, Z in three blocks, 1536 bytes.
    ASSERT_TRUE(file.RemoveBlocks({0, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(order(), "XCZ");
    EXPECT_EQ(file.BlockCount(), 3u);
    EXPECT_EQ(file.FileSize(), 1536u);
    Bytes out(512);
    // Block 3 now lies past the end, so the read fails.
    EXPECT_FALSE(file.ReadBlock(3, out.data()));
    EXPECT_TRUE(file.SwapBlocks(0, 2));
    EXPECT_EQ(order(), "ZCX");
}
