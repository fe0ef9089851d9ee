#pragma once
// Helpers the workbook tests share: a private folder per test, whole-file
// reads and writes, and the stream checker every saved workbook goes through.
#include "excel/workbook/CellRecords.h"
#include "excel/workbook/CompoundStorage.h"
#include "excel/workbook/ExcelBook.h"
#include "excel/workbook/LittleEndian.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace wbtest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder under TMPDIR, named after the running test.
inline fs::path TestFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const fs::path folder = fs::temp_directory_path() / "wb" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

template <class T>
T At(const Bytes& bytes, std::size_t pos)
{
    T value{};
    YExcel::ReadLE(bytes, value, pos);
    return value;
}

template <class T>
void Put(Bytes& bytes, std::size_t pos, T value)
{
    YExcel::WriteLE(bytes, value, pos);
}

inline Bytes WorkbookStream(const fs::path& path)
{
    YExcel::CompoundStorage storage;
    Bytes stream;
    if (!storage.Open(path, YExcel::SectorFile::kRead) || storage.ReadStream(u"Workbook", stream) != 1)
        ADD_FAILURE() << "cannot read the Workbook stream of " << path << ": " << storage.LastError();
    return stream;
}

// Walks a written workbook stream record by record: the sizes must add up
// to the stream, every BOUNDSHEET position must hit a worksheet BOF, every
// INDEX entry a DBCELL, and the SST counts must match the LABELSST records.
inline void CheckStream(const Bytes& s)
{
    std::set<std::uint32_t> starts;
    std::vector<std::uint32_t> sheetPositions, dbcellPositions;
    std::uint32_t sstTotal = 0, sstUnique = 0, labels = 0, maxIndex = 0;
    bool sawSst = false;
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t span = YExcel::Record::Span(s.data() + at, s.size() - at);
        ASSERT_NE(span, 0u) << "record at " << at << " runs past the end";
        starts.insert(std::uint32_t(at));
        const auto code = At<std::uint16_t>(s, at);
        if (code == 0x0085)
            sheetPositions.push_back(At<std::uint32_t>(s, at + 4));
        if (code == 0x020B) {
            const auto size = At<std::uint16_t>(s, at + 2);
            for (std::size_t i = 16; i + 4 <= size; i += 4)
                dbcellPositions.push_back(At<std::uint32_t>(s, at + 4 + i));
        }
        if (code == 0x00FC) {
            sawSst = true;
            sstTotal = At<std::uint32_t>(s, at + 4);
            sstUnique = At<std::uint32_t>(s, at + 8);
        }
        if (code == 0x00FD) {
            ++labels;
            maxIndex = std::max(maxIndex, At<std::uint32_t>(s, at + 10) + 1);
        }
        at += span;
    }
    EXPECT_EQ(at, s.size()) << "record sizes do not sum to the stream size";
    for (std::uint32_t p : sheetPositions) {
        ASSERT_TRUE(starts.count(p)) << "BOUNDSHEET position " << p << " is no record";
        EXPECT_EQ(At<std::uint16_t>(s, p), 0x0809);
        EXPECT_EQ(At<std::uint16_t>(s, p + 6), 0x0010);
    }
    for (std::uint32_t p : dbcellPositions) {
        ASSERT_TRUE(starts.count(p)) << "INDEX entry " << p << " is no record";
        EXPECT_EQ(At<std::uint16_t>(s, p), 0x00D7);
    }
    EXPECT_TRUE(sawSst);
    EXPECT_EQ(sstTotal, labels);
    EXPECT_LE(maxIndex, sstUnique);
}

// Saves through SaveAs and checks the written stream.
inline void SaveChecked(YExcel::ExcelBook& book, const fs::path& path)
{
    ASSERT_TRUE(book.SaveAs(path)) << book.LastError();
    CheckStream(WorkbookStream(path));
}

} // namespace wbtest
