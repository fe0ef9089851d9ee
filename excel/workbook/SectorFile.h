#pragma once
// Whole blocks of a compound file: block 0 is the header, sector n is block
// n + 1.
#include "excel/workbook/ByteSource.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace YExcel {

class SectorFile {
public:
    enum : int { kRead = 1, kWrite = 2 };
    // Wraps every file source this object opens (tests use it to make
    // writes fail). Kept across Close.
    using SourceWrapper = std::function<std::unique_ptr<ByteSource>(std::unique_ptr<ByteSource>)>;

    static constexpr std::uint32_t kDefaultBlockSize = 512;

    // Opens the file with mode kRead and/or kWrite; false when it does not
    // open or mode has neither.
    bool Open(const std::filesystem::path& path, int mode);
    // Takes a source that is already open (memory, for instance).
    bool Open(std::unique_ptr<ByteSource> source);
    // Creates or truncates the file, open for reading and writing. With
    // exclusive, fails when the path already exists.
    bool Create(const std::filesystem::path& path, bool exclusive = false);
    void Close();
    bool IsOpen() const { return source_ != nullptr; }
    bool IsWritable() const { return source_ && (mode_ & kWrite) && source_->Writable(); }
    const std::filesystem::path& Path() const { return path_; }
    // After the open file was renamed.
    void SetPath(const std::filesystem::path& path) { path_ = path; }

    void SetBlockSize(std::uint32_t size);
    std::uint32_t BlockSize() const { return blockSize_; }
    std::uint64_t BlockCount() const { return blockCount_; }
    std::uint64_t FileSize() const { return fileSize_; }

    // Reads one block; the part of a last, short block past the end of the
    // file reads as zeros. False outside the file or without read mode.
    bool ReadBlock(std::uint64_t index, std::uint8_t* out);
    // The first bytes of the blocks from index on, which must lie inside the
    // file, read at once.
    bool ReadSpan(std::uint64_t index, std::uint8_t* out, std::size_t bytes);
    // Writes one block, growing the file when index is at or past the end.
    bool WriteBlock(std::uint64_t index, const std::uint8_t* in);
    bool SwapBlocks(std::uint64_t a, std::uint64_t b);
    // Moves a block by swaps with its neighbours, shifting those between.
    bool MoveBlock(std::uint64_t from, std::uint64_t to);
    // Writes the block at index, moving every block from index on up by one.
    bool InsertBlock(std::uint64_t index, const std::uint8_t* in);
    // Cuts the listed blocks out of the file; later blocks move down.
    bool RemoveBlocks(std::vector<std::uint64_t> blocks);
    // What was written, put on the disk (ByteSource::Sync).
    bool Sync() { return source_ && source_->Sync(); }

    void SetSourceWrapper(SourceWrapper wrapper) { wrapper_ = std::move(wrapper); }

private:
    bool Attach(std::unique_ptr<ByteSource> source, int mode);

    std::filesystem::path path_;
    int mode_ = 0;
    std::unique_ptr<ByteSource> source_;
    std::uint32_t blockSize_ = kDefaultBlockSize;
    std::uint64_t blockCount_ = 0;
    std::uint64_t fileSize_ = 0;
    SourceWrapper wrapper_;
};

} // namespace YExcel
