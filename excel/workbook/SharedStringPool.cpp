/*
 * Stores each distinct string once as its SST bytes, copied into fixed-size blocks, and finds
 * repeats through an open-addressing hash table over those bytes. AddWide and AddNarrow build the
 * bytes in scratch_, then Add hashes them and probes slots_. It either returns the number already
 * held or appends the bytes and records their place. Grow rebuilds the slot table at double size
 * before it would become more than half full.
 */
#include "excel/workbook/SharedStringPool.h"

#include <cstring>

namespace YExcel {

const std::uint8_t* SharedStringPool::Bytes(std::uint32_t i) const
{
    const std::uint32_t place = places_[i];
    // A place splits into the block number in the high bits and the offset in the low 17 bits:
    // place 0x20010 is block 1, offset 0x10.
    return blocks_[place >> kBlockBits].get() + (place & (kBlockSize - 1));
}

std::uint32_t SharedStringPool::Length(std::uint32_t i) const
{
    const std::uint8_t* b = Bytes(i);
    const std::uint32_t count = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8);
    // Three header bytes plus the characters: a count of 5 gives 13 bytes when wide and 8 when
    // narrow.
    return 3 + ((b[2] & 0x01) ? 2 * count : count);
}

std::uint32_t SharedStringPool::AddWide(const char16_t* text, std::size_t length)
{
    scratch_.resize(3 + 2 * length);
    scratch_[0] = std::uint8_t(length & 0xFF);
    scratch_[1] = std::uint8_t(length >> 8);
    scratch_[2] = 1;
    for (std::size_t k = 0; k < length; ++k) {
        scratch_[3 + 2 * k] = std::uint8_t(text[k] & 0xFF);
        scratch_[4 + 2 * k] = std::uint8_t(text[k] >> 8);
    }
    return Add();
}

std::uint32_t SharedStringPool::AddNarrow(const char* text, std::size_t length)
{
    scratch_.resize(3 + length);
    scratch_[0] = std::uint8_t(length & 0xFF);
    scratch_[1] = std::uint8_t(length >> 8);
    scratch_[2] = 0;
    if (length)
        std::memcpy(scratch_.data() + 3, text, length);
    return Add();
}

std::uint64_t SharedStringPool::Hash(const std::uint8_t* bytes, std::size_t length) const
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (std::size_t k = 0; k < length; ++k) {
        h ^= bytes[k];
        h *= 1099511628211ull;
    }
    return h;
}

std::uint32_t SharedStringPool::Add()
{
    // Grows before the table passes half full, so probing always meets a free slot; on the first
    // call slots_ is empty and becomes 1024 slots.
    if (2 * (places_.size() + 1) > slots_.size())
        Grow();
    // The slot count starts at 1024 and only doubles, so it stays a power of two and the mask
    // replaces a modulo.
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::size_t(Hash(scratch_.data(), scratch_.size())) & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t i = slots_[slot] - 1;
        // The lengths are compared first so memcmp never reads past a shorter stored string; a
        // narrow and a wide copy of the same text differ in the option byte and stay two strings.
        if (Length(i) == scratch_.size() && std::memcmp(Bytes(i), scratch_.data(), scratch_.size()) == 0)
            return i;
    }
    // A string never straddles two blocks: when it does not fit in what is left, a new block
    // starts. used_ starts at kBlockSize, so the first Add allocates the first block.
    if (kBlockSize - used_ < scratch_.size()) {
        blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlockSize));
        used_ = 0;
    }
    std::memcpy(blocks_.back().get() + used_, scratch_.data(), scratch_.size());
    places_.push_back(std::uint32_t(((blocks_.size() - 1) << kBlockBits) | used_));
    used_ += scratch_.size();
    // Holds the number plus one, since 0 marks a free slot.
    slots_[slot] = std::uint32_t(places_.size());
    return std::uint32_t(places_.size() - 1);
}

void SharedStringPool::Grow()
{
    std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t i = 0; i < places_.size(); ++i) {
        // Rehashes from the stored bytes, because the old slots were placed under the smaller
        // mask.
        std::size_t slot = std::size_t(Hash(Bytes(i), Length(i))) & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = i + 1;
    }
    slots_.swap(slots);
}

void SharedStringPool::Clear()
{
    blocks_.clear();
    // Setting used_ to the block size makes the next Add allocate a fresh block.
    used_ = kBlockSize;
    places_.clear();
    slots_.clear();
    scratch_.clear();
}

} // namespace YExcel
