// Writing into a loaded compound file, arbitrary bytes: a file the reader
// accepts gets each of its streams rewritten in turn (emptied, moved across
// the mini-stream cut-off, grown and shrunk, sizes taken from the input's
// last bytes). After every write the file must load again, the rewritten
// stream must read back as written and every other stream as it was.
#include "excel/workbook/CompoundStorage.h"
#include "excel/workbook/MemoryByteSource.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using Streams = std::map<std::u16string, std::vector<std::uint8_t>>;

// Every stream of the root storage by name, or false when one cannot be read.
bool ReadAll(YExcel::CompoundStorage& storage, Streams& out)
{
    out.clear();
    const YExcel::DirectoryNode* root = storage.Root();
    if (!root)
        return false;
    for (const auto& child : root->children) {
        const YExcel::DirectoryEntry& entry = *storage.Entries()[child->index];
        if (entry.type != YExcel::DirectoryEntry::Stream)
            continue;
        const std::u16string path = u"\\" + entry.name;
        if (storage.ReadStream(path, out[path]) != YExcel::CompoundStorage::kOk)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20) || size < 4)
        return 0;
    // The last four bytes choose the sizes written; the rest is the file.
    const std::uint8_t* choice = data + size - 4;
    std::vector<std::uint8_t> bytes(data, data + size - 4);

    Streams before;
    {
        YExcel::CompoundStorage storage;
        if (!storage.Open(std::make_unique<YExcel::MemoryByteSource>(bytes)) || !ReadAll(storage, before))
            return 0;
    }
    if (before.empty())
        return 0;
    const std::uint32_t sizes[4] = {0, 100u * choice[0], 4096u + 37u * choice[1], 64u * choice[2] + choice[3]};
    int step = 0;
    for (const auto& entry : before) {
        const std::u16string& path = entry.first;
        const std::uint32_t newSize = sizes[step++ % 4];
        std::vector<std::uint8_t> written(newSize);
        for (std::uint32_t i = 0; i < newSize; ++i)
            written[i] = std::uint8_t(i * 31 + step);

        auto source = std::make_unique<YExcel::MemoryByteSource>(bytes, true);
        YExcel::MemoryByteSource* memory = source.get();
        YExcel::CompoundStorage storage;
        if (!storage.Open(std::move(source)))
            std::abort(); // it loaded before
        if (storage.WriteStream(path, written.data(), newSize) != YExcel::CompoundStorage::kOk)
            return 0; // refused, e.g. a file the writer does not handle; nothing to compare
        bytes = memory->Bytes();
        storage.Close();

        YExcel::CompoundStorage again;
        Streams after;
        if (!again.Open(std::make_unique<YExcel::MemoryByteSource>(bytes)) || !ReadAll(again, after))
            std::abort();
        before[path] = written;
        if (after != before)
            std::abort();
    }
    return 0;
}
