/*
 * Treats a ByteSource as an array of fixed-size blocks, tracking the file size and the block count
 * rounded up from it. Each Open and Create closes what was attached first, and Close resets the
 * block size to the default, so SetBlockSize must follow the open. Block writes extend the count,
 * and swap, move, insert and remove are built from whole-block reads and writes.
 */
#include "excel/workbook/SectorFile.h"

#include "excel/workbook/FileByteSource.h"

#include <algorithm>
#include <cstring>

namespace YExcel {

bool SectorFile::Attach(std::unique_ptr<ByteSource> source, int mode)
{
    if (!source)
        return false;
    // When a wrapper is set, the source is replaced by what it returns before use.
    if (wrapper_)
        source = wrapper_(std::move(source));
    source_ = std::move(source);
    mode_ = mode;
    fileSize_ = source_->Size();
    // For example, a 1,000-byte file with 512-byte blocks counts 2 blocks, and the last one is
    // partial.
    blockCount_ = (fileSize_ + blockSize_ - 1) / blockSize_;
    return true;
}

bool SectorFile::Open(const std::filesystem::path& path, int mode)
{
    Close();
    if (!(mode & (kRead | kWrite)))
        return false;
    path_ = path;
    const auto how = (mode & kWrite) ? FileByteSource::Mode::ReadWrite : FileByteSource::Mode::Read;
    // Write mode implies read, so the source is always readable here.
    return Attach(FileByteSource::Open(path, how), mode | kRead);
}

bool SectorFile::Open(std::unique_ptr<ByteSource> source)
{
    Close();
    path_.clear();
    if (!source)
        return false;
    const int mode = kRead | (source->Writable() ? kWrite : 0);
    source_ = std::move(source);
    mode_ = mode;
    fileSize_ = source_->Size();
    blockCount_ = (fileSize_ + blockSize_ - 1) / blockSize_;
    return true;
}

bool SectorFile::Create(const std::filesystem::path& path, bool exclusive)
{
    Close();
    path_ = path;
    const auto how = exclusive ? FileByteSource::Mode::CreateExclusive : FileByteSource::Mode::CreateTruncate;
    return Attach(FileByteSource::Open(path, how), kRead | kWrite);
}

void SectorFile::Close()
{
    source_.reset();
    mode_ = 0;
    blockSize_ = kDefaultBlockSize;
    blockCount_ = 0;
    fileSize_ = 0;
}

void SectorFile::SetBlockSize(std::uint32_t size)
{
    blockSize_ = size;
    blockCount_ = (fileSize_ + blockSize_ - 1) / blockSize_;
}

bool SectorFile::ReadBlock(std::uint64_t index, std::uint8_t* out)
{
    if (!source_ || !(mode_ & kRead) || index >= blockCount_)
        return false;
    const std::uint64_t offset = index * blockSize_;
    // In the 1,000-byte example, block 1 starts at 512 and reads 488 bytes; the remaining 24 are
    // zeroed below.
    const std::size_t n = std::size_t(std::min<std::uint64_t>(blockSize_, fileSize_ - offset));
    if (!source_->ReadAt(offset, out, n))
        return false;
    std::memset(out + n, 0, blockSize_ - n);
    return true;
}

bool SectorFile::ReadSpan(std::uint64_t index, std::uint8_t* out, std::size_t bytes)
{
    if (!source_ || !(mode_ & kRead) || index >= blockCount_)
        return false;
    const std::uint64_t offset = index * blockSize_;
    // Unlike ReadBlock, the span must lie wholly inside the file, and it is not padded.
    if (offset + bytes > fileSize_)
        return false;
    return source_->ReadAt(offset, out, bytes);
}

bool SectorFile::WriteBlock(std::uint64_t index, const std::uint8_t* in)
{
    if (!IsWritable())
        return false;
    if (!source_->WriteAt(index * blockSize_, in, blockSize_))
        return false;
    if (index >= blockCount_)
        blockCount_ = index + 1;
    // The size grows in whole blocks, so a partial last block becomes full-sized once it is
    // rewritten.
    fileSize_ = std::max(fileSize_, (index + 1) * blockSize_);
    return true;
}

bool SectorFile::SwapBlocks(std::uint64_t a, std::uint64_t b)
{
    if (!IsWritable() || a >= blockCount_ || b >= blockCount_)
        return false;
    std::vector<std::uint8_t> first(blockSize_), second(blockSize_);
    return ReadBlock(a, first.data()) && ReadBlock(b, second.data()) && WriteBlock(a, second.data())
        && WriteBlock(b, first.data());
}

// Moves by adjacent swaps, so the blocks in between shift by one: moving 5 to 2 turns old 2, 3, 4
// into 3, 4, 5, at the cost of one swap per step.
bool SectorFile::MoveBlock(std::uint64_t from, std::uint64_t to)
{
    while (from > to) {
        if (!SwapBlocks(from, from - 1))
            return false;
        --from;
    }
    while (from < to) {
        if (!SwapBlocks(from, from + 1))
            return false;
        ++from;
    }
    return true;
}

bool SectorFile::InsertBlock(std::uint64_t index, const std::uint8_t* in)
{
    if (index >= blockCount_)
        return WriteBlock(index, in);
    const std::uint64_t last = blockCount_;
    // Appends the new block at the end, then moves it down to index, which shifts the blocks from
    // index onward up by one.
    return WriteBlock(last, in) && MoveBlock(last, index);
}

bool SectorFile::RemoveBlocks(std::vector<std::uint64_t> blocks)
{
    if (!IsWritable())
        return false;
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    // The list is sorted, duplicates are dropped and indexes past the end are ignored, so the
    // compaction below can walk it in step with from.
    while (!blocks.empty() && blocks.back() >= blockCount_)
        blocks.pop_back();
    if (blocks.empty())
        return true;
    // Compact in place: each kept block after the first removed one moves
    // down over the gap, then the file is cut to its new length.
    std::vector<std::uint8_t> buffer(blockSize_);
    std::uint64_t to = blocks.front();
    std::size_t r = 0;
    // For example, with 6 blocks and {1, 3} removed, 2 moves to 1, 4 to 2 and 5 to 3, which leaves
    // 4 blocks.
    for (std::uint64_t from = blocks.front(); from < blockCount_; ++from) {
        if (r < blocks.size() && blocks[r] == from) {
            ++r;
            continue;
        }
        if (!ReadBlock(from, buffer.data()) || !WriteBlock(to, buffer.data()))
            return false;
        ++to;
    }
    // The file is cut to whole blocks, which drops the now-duplicated tail.
    if (!source_->Truncate(to * blockSize_))
        return false;
    blockCount_ = to;
    fileSize_ = to * blockSize_;
    return true;
}

} // namespace YExcel
