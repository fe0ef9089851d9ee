// The writing side of CompoundStorage: creating a file, adding entries,
// rewriting streams, and the sector allocation that goes with it.
#include "excel/workbook/CompoundStorage.h"

#include "excel/workbook/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace YExcel {

namespace {


// Values from kDifSect upward are the four special markers (kDifSect, kFatSect, kEndOfChain,
// kFreeSect); everything below is a sector or mini sector index.
bool IsIndex(std::uint32_t value)
{
    return value < CompoundStorage::kDifSect;
}

// `removed` must be sorted and free of duplicates, because lower_bound counts the removed
// positions below the value. For example, with removed {2, 5}, index 7 becomes 5 and index 3
// becomes 2.
std::uint32_t ShiftedDown(std::uint32_t value, const std::vector<std::uint32_t>& removed)
{
    if (!IsIndex(value))
        return value;
    return value - std::uint32_t(std::lower_bound(removed.begin(), removed.end(), value) - removed.begin());
}

// The table with the removed positions cut out: an entry that named a
// removed position takes over that position's own entry, later indices move
// down, and free entries are appended so the length stays.
std::vector<std::uint32_t> CutTable(const std::vector<std::uint32_t>& table, const std::vector<std::uint32_t>& removed)
{
    std::vector<std::uint32_t> result;
    result.reserve(table.size());
    std::size_t r = 0;
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        if (r < removed.size() && removed[r] == i) {
            ++r;
            continue;
        }
        std::uint32_t value = table[i];
        // Follows a link through removed positions to the first kept one, so a chain closes over
        // the gap. With table [1, 2, EOC] and removed {1}, entry 0 follows 1 to 2, which then
        // shifts down to 1. The hop bound stops a loop among removed entries.
        for (std::size_t hops = 0; IsIndex(value) && value < table.size() && hops <= removed.size()
             && std::binary_search(removed.begin(), removed.end(), value); ++hops)
            value = table[value];
        result.push_back(ShiftedDown(value, removed));
    }
    // The freed tail is marked kFreeSect, so the table still covers every FAT (or mini FAT) sector
    // it had. TailIsFree can then find a last sector that describes nothing.
    result.resize(table.size(), CompoundStorage::kFreeSect);
    return result;
}

// Drops values at or past the table's end, which also drops the special markers, then sorts and
// removes duplicates. ShiftedDown and CutTable depend on that order.
std::vector<std::uint32_t> SortedIndices(std::vector<std::uint32_t> values, std::size_t limit)
{
    values.erase(std::remove_if(values.begin(), values.end(), [&](std::uint32_t v) { return v >= limit; }),
                 values.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// True when the last 128 entries, which are exactly what one table sector describes, are all free.
// That sector can then be dropped.
bool TailIsFree(const std::vector<std::uint32_t>& table)
{
    return table.size() >= CompoundStorage::kEntriesPerSector
        && std::all_of(table.end() - CompoundStorage::kEntriesPerSector, table.end(),
                       [](std::uint32_t v) { return v == CompoundStorage::kFreeSect; });
}

// Rounds up, so Ceil(513, 512) is 2 and Ceil(0, 512) is 0.
std::uint32_t Ceil(std::uint64_t size, std::uint32_t unit)
{
    return std::uint32_t((size + unit - 1) / unit);
}

} // namespace

// Marks the storage broken before recording the reason, so later calls refuse work until the
// storage is closed.
bool CompoundStorage::WriteFailed()
{
    broken_ = true;
    return Fail("cannot write to the file");
}

bool CompoundStorage::Create(const std::filesystem::path& path, bool exclusive)
{
    Close();
    error_.clear();
    if (!file_.Create(path, exclusive))
        return Fail("cannot create the file");
    file_.SetBlockSize(kSectorSize);
    header_.fill(0);
    std::memcpy(header_.data(), kCompoundFileSignature, sizeof kCompoundFileSignature);
    // Header fields in the compound file layout: minor version, major version 3, byte order mark,
    // sector shift 9 (2^9 = 512), and mini sector shift 6 (2^6 = 64).
    WriteLE(header_.data(), std::uint16_t(0x003B), 0x18);
    WriteLE(header_.data(), std::uint16_t(3), 0x1A);
    WriteLE(header_.data(), std::uint16_t(0xFFFE), 0x1C);
    WriteLE(header_.data(), std::uint16_t(9), 0x1E);
    WriteLE(header_.data(), std::uint32_t(6), 0x20);
    WriteLE(header_.data(), kMiniCutoff, 0x38);
    // Sector 0 is the FAT's own sector and sector 1 is the one-sector directory chain. Every
    // sector s is stored at file block s + 1, after the header block.
    fat_.assign(kEntriesPerSector, kFreeSect);
    fat_[0] = kFatSect;
    fat_[1] = kEndOfChain;
    fatSectors_ = {0};
    dirStart_ = 1;
    auto root = std::make_unique<DirectoryEntry>();
    root->SetName(u"Root Entry");
    root->type = DirectoryEntry::Root;
    entries_.push_back(std::move(root));
    root_ = std::make_unique<DirectoryNode>();
    current_ = root_.get();
    if (Flush())
        return true;
    // The reason is copied before Close, so LastError still reports why the first flush failed.
    const std::string reason = error_;
    Close();
    return Fail(reason);
}

// --- tables ---------------------------------------------------------------

std::uint32_t CompoundStorage::AllocSector()
{
    // Scans from freeHint_ so earlier, already-taken entries are not searched again. When no entry
    // is free, GrowFat adds 128 entries, and the next pass finds one past the new FAT sector.
    for (;;) {
        for (std::size_t i = freeHint_; i < fat_.size(); ++i) {
            if (fat_[i] == kFreeSect) {
                // Marks the sector as a one-sector chain; callers link it to the rest of the chain
                // themselves.
                fat_[i] = kEndOfChain;
                freeHint_ = i + 1;
                return std::uint32_t(i);
            }
        }
        freeHint_ = fat_.size();
        GrowFat();
    }
}

void CompoundStorage::GrowFat()
{
    // The new FAT sector is the first one the FAT could not describe.
    const std::uint32_t b = std::uint32_t(fat_.size());
    if (std::uint64_t(b) + 1 < file_.BlockCount()) {
        // Blocks beyond what the FAT describes (left by another writer) move
        // up to make room.
        const std::vector<std::uint8_t> zeros(kSectorSize, 0);
        if (!file_.InsertBlock(std::uint64_t(b) + 1, zeros.data()))
            WriteFailed();
        // Every stored index outside the FAT that is at or past b moves up by one, matching the
        // block inserted at b + 1.
        Renumber([b](std::uint32_t v) { return v >= b ? v + 1 : v; }, nullptr);
    }
    // The new sector b is recorded as a FAT sector in its own first entry. EnsureDifat may then
    // need a DIFAT sector, once there are more than 109 FAT sectors.
    fat_.resize(std::size_t(b) + kEntriesPerSector, kFreeSect);
    fat_[b] = kFatSect;
    fatSectors_.push_back(b);
    EnsureDifat();
}

bool CompoundStorage::EnsureDifat()
{
    // The header holds 109 FAT sector locations and each DIFAT sector holds 127 more. So 110 to
    // 236 FAT sectors need one DIFAT sector, and 237 need two.
    auto needed = [this]() -> std::size_t {
        return fatSectors_.size() > kHeaderSlots ? Ceil(fatSectors_.size() - kHeaderSlots, kSlotsPerDifat) : 0;
    };
    // needed() is evaluated again on each pass, because AllocSector may call GrowFat. That adds a
    // FAT sector, can raise the count, and re-enters EnsureDifat.
    while (difatSectors_.size() < needed()) {
        const std::uint32_t sector = AllocSector();
        fat_[sector] = kDifSect;
        difatSectors_.push_back(sector);
    }
    return true;
}

template <class Map>
void CompoundStorage::Renumber(Map&& map, std::uint32_t* extra)
{
    // Gathers every sector index stored outside the FAT itself: the FAT, DIFAT and mini FAT sector
    // lists, and the directory start.
    std::vector<std::uint32_t*> fields;
    for (auto& v : fatSectors_)
        fields.push_back(&v);
    for (auto& v : difatSectors_)
        fields.push_back(&v);
    for (auto& v : miniFatSectors_)
        fields.push_back(&v);
    fields.push_back(&dirStart_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        DirectoryEntry& e = *entries_[i];
        // Entry 0's start is the mini stream, and large streams start in the FAT. Small streams
        // are left out because their starts index the mini FAT.
        if (i == 0 || (e.type == DirectoryEntry::Stream && e.size >= kMiniCutoff))
            fields.push_back(&e.start);
    }
    if (extra)
        fields.push_back(extra);
    // Pointers are deduplicated because `extra` may alias an entry's start. Mapping it twice would
    // shift it twice, for example taking 7 down to 5 instead of 6 when one sector below it is
    // removed.
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    for (std::uint32_t* field : fields) {
        if (IsIndex(*field))
            *field = map(*field);
    }
}

bool CompoundStorage::FreeSectors(std::vector<std::uint32_t> sectors, std::uint32_t* extra)
{
    // Removes positions from the FAT, the file and every stored index together. The file stays
    // without gaps, and later sectors move down.
    const std::vector<std::uint32_t> removed = SortedIndices(std::move(sectors), fat_.size());
    if (removed.empty())
        return true;
    // CutTable keeps chains closed over the removed sectors before the indices outside the FAT are
    // shifted to match.
    fat_ = CutTable(fat_, removed);
    Renumber([&](std::uint32_t v) { return ShiftedDown(v, removed); }, extra);
    // Sector s is block s + 1, so the header block is never removed.
    std::vector<std::uint64_t> blocks;
    for (std::uint32_t s : removed)
        blocks.push_back(std::uint64_t(s) + 1);
    if (!file_.RemoveBlocks(blocks))
        return WriteFailed();
    // Indices have moved, so the hint is reset and the next allocation scans from the start.
    freeHint_ = 0;
    // A FAT sector whose entries are all free is dropped too, and with it a
    // DIFAT sector no longer needed.
    while (fatSectors_.size() > 1 && TailIsFree(fat_)) {
        const std::uint32_t sector = fatSectors_.back();
        fatSectors_.pop_back();
        fat_.resize(fat_.size() - kEntriesPerSector);
        // Removing the dropped FAT sector itself renumbers everything again. `extra` is passed on
        // so the caller's start index keeps up with the new numbers.
        if (!FreeSectors({sector}, extra))
            return false;
        // This is the same DIFAT count as in EnsureDifat, recomputed after the FAT sector count
        // fell.
        const std::size_t needed =
            fatSectors_.size() > kHeaderSlots ? Ceil(fatSectors_.size() - kHeaderSlots, kSlotsPerDifat) : 0;
        while (difatSectors_.size() > needed) {
            const std::uint32_t difat = difatSectors_.back();
            difatSectors_.pop_back();
            if (!FreeSectors({difat}, extra))
                return false;
        }
    }
    return true;
}

bool CompoundStorage::WriteTables()
{
    EnsureDifat();
    std::uint8_t* h = header_.data();
    // Header fields, in order: FAT sector count, directory start, mini FAT start and count, DIFAT
    // start and count. The first 109 FAT sector locations follow from 0x4C, and unused slots are
    // kFreeSect.
    WriteLE(h, std::uint32_t(fatSectors_.size()), 0x2C);
    WriteLE(h, dirStart_, 0x30);
    WriteLE(h, miniFatSectors_.empty() ? kEndOfChain : miniFatSectors_.front(), 0x3C);
    WriteLE(h, std::uint32_t(miniFatSectors_.size()), 0x40);
    WriteLE(h, difatSectors_.empty() ? kEndOfChain : difatSectors_.front(), 0x44);
    WriteLE(h, std::uint32_t(difatSectors_.size()), 0x48);
    for (std::size_t i = 0; i < kHeaderSlots; ++i)
        WriteLE(h, i < fatSectors_.size() ? fatSectors_[i] : kFreeSect, 0x4C + 4 * i);
    if (!file_.WriteBlock(0, h))
        return WriteFailed();

    std::vector<std::uint8_t> block(kSectorSize);
    // Writes each table sector at the location listed in `where`, and pads past the table's end
    // with kFreeSect.
    auto writeTable = [&](const std::vector<std::uint32_t>& table, const std::vector<std::uint32_t>& where) {
        for (std::size_t i = 0; i < where.size(); ++i) {
            for (std::size_t j = 0; j < kEntriesPerSector; ++j) {
                const std::size_t at = i * kEntriesPerSector + j;
                WriteLE(block.data(), at < table.size() ? table[at] : kFreeSect, 4 * j);
            }
            if (!file_.WriteBlock(std::uint64_t(where[i]) + 1, block.data()))
                return false;
        }
        return true;
    };
    if (!writeTable(fat_, fatSectors_))
        return WriteFailed();
    // Each DIFAT sector carries the 127 FAT locations after the header's 109 and those already
    // written. Its last four bytes link to the next DIFAT sector or end the chain.
    for (std::size_t k = 0; k < difatSectors_.size(); ++k) {
        for (std::size_t j = 0; j < kSlotsPerDifat; ++j) {
            const std::size_t at = kHeaderSlots + k * kSlotsPerDifat + j;
            WriteLE(block.data(), at < fatSectors_.size() ? fatSectors_[at] : kFreeSect, 4 * j);
        }
        WriteLE(block.data(), k + 1 < difatSectors_.size() ? difatSectors_[k + 1] : kEndOfChain,
                4 * kSlotsPerDifat);
        if (!file_.WriteBlock(std::uint64_t(difatSectors_[k]) + 1, block.data()))
            return WriteFailed();
    }
    // Mini FAT sectors are written where miniFatSectors_ lists them. They are not found by walking
    // their FAT chain.
    if (!writeTable(miniFat_, miniFatSectors_))
        return WriteFailed();
    return true;
}

bool CompoundStorage::WriteDirectory()
{
    // Rounds up to whole 512-byte sectors of four 128-byte entries. For example, 5 entries become
    // 8 slots, or 1024 bytes, and the unused slots stay zero.
    const std::size_t slots = (entries_.size() + 3) / 4 * 4;
    std::vector<std::uint8_t> bytes(slots * 128, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        entries_[i]->Encode(bytes.data() + i * 128);
    return WriteChain(bytes.data(), bytes.size(), &dirStart_);
}

bool CompoundStorage::Flush()
{
    // The directory goes first, because rewriting its chain can allocate or free sectors. The
    // tables written after it then match.
    return WriteDirectory() && WriteTables();
}

// --- chains ---------------------------------------------------------------

bool CompoundStorage::WriteChain(const std::uint8_t* data, std::uint64_t size, std::uint32_t* start)
{
    std::uint64_t taken = 0;
    // Hands successive slices of `data` to the filling overload.
    return WriteChain(
        [&](std::uint8_t* dst, std::size_t n) {
            std::memcpy(dst, data + taken, n);
            taken += n;
            return true;
        },
        size, start);
}

bool CompoundStorage::WriteChain(const std::function<bool(std::uint8_t* dst, std::size_t n)>& fill,
                                 std::uint64_t size, std::uint32_t* start)
{
    std::vector<std::uint32_t> chain;
    // Reuses the chain already at *start, so a rewrite changes only the sectors whose count
    // differs.
    if (!Walk(*start, fat_, fat_.size(), chain, "own")) {
        broken_ = true;
        return false;
    }
    const std::uint32_t need = Ceil(size, kSectorSize);
    // The shrinking case: the chain is cut after `need` sectors and the rest is freed. `start`
    // goes along as the extra index so it is renumbered with everything else.
    if (chain.size() > need) {
        std::vector<std::uint32_t> surplus(chain.begin() + need, chain.end());
        if (need == 0)
            *start = kEndOfChain;
        else
            fat_[chain[need - 1]] = kEndOfChain;
        if (!FreeSectors(std::move(surplus), start))
            return false;
        // The earlier chain holds indices from before the renumbering, so it is walked again.
        if (!Walk(*start, fat_, fat_.size(), chain, "own")) {
            broken_ = true;
            return false;
        }
    }
    std::vector<std::uint8_t> block(kSectorSize);
    // Growing happens sector by sector, linking each new sector after the previous one or making
    // it the start.
    for (std::uint32_t i = 0; i < need; ++i) {
        if (i == chain.size()) {
            const std::uint32_t sector = AllocSector();
            if (i == 0)
                *start = sector;
            else
                fat_[chain[i - 1]] = sector;
            chain.push_back(sector);
        }
        // The last sector gets only the remaining bytes and zero padding. For size 1000, the
        // second sector takes 488 bytes and 24 zeros.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kSectorSize, size - std::uint64_t(i) * kSectorSize));
        if (n > 0 && !fill(block.data(), n))
            return Fail("the stream's bytes could not be made");
        std::memset(block.data() + n, 0, kSectorSize - n);
        if (!file_.WriteBlock(std::uint64_t(chain[i]) + 1, block.data()))
            return WriteFailed();
    }
    // AllocSector returns no error, but GrowFat can fail inside it and set broken_. Checking
    // broken_ here reports that failure.
    return !broken_;
}

std::uint32_t CompoundStorage::AllocMiniSector()
{
    for (;;) {
        for (std::size_t i = miniFreeHint_; i < miniFat_.size(); ++i) {
            if (miniFat_[i] == kFreeSect) {
                // The mini FAT counterpart of AllocSector.
                miniFat_[i] = kEndOfChain;
                miniFreeHint_ = i + 1;
                return std::uint32_t(i);
            }
        }
        miniFreeHint_ = miniFat_.size();
        // Mini FAT sectors form a FAT chain like any other.
        const std::uint32_t sector = AllocSector();
        // The new mini FAT sector is linked after the previous one in the FAT. AllocSector already
        // ended its own entry.
        if (!miniFatSectors_.empty())
            fat_[miniFatSectors_.back()] = sector;
        miniFatSectors_.push_back(sector);
        // One more mini FAT sector describes 128 more mini sectors.
        miniFat_.resize(miniFat_.size() + kEntriesPerSector, kFreeSect);
    }
}

bool CompoundStorage::FreeMiniSectors(std::vector<std::uint32_t> sectors, std::uint32_t* extra)
{
    const std::vector<std::uint32_t> removed = SortedIndices(std::move(sectors), miniFat_.size());
    if (removed.empty())
        return true;
    // The whole mini stream is read and rebuilt without the removed mini sectors. The data then
    // moves down exactly as ShiftedDown moves the indices.
    std::vector<std::uint8_t> image;
    if (!ReadMiniStream(image)) {
        broken_ = true;
        return false;
    }
    std::vector<std::uint8_t> kept;
    kept.reserve(image.size());
    for (std::size_t m = 0; m * kMiniSectorSize < image.size(); ++m) {
        if (std::binary_search(removed.begin(), removed.end(), std::uint32_t(m)))
            continue;
        const std::size_t from = m * kMiniSectorSize;
        kept.insert(kept.end(), image.begin() + std::ptrdiff_t(from),
                    image.begin() + std::ptrdiff_t(std::min(image.size(), from + kMiniSectorSize)));
    }
    miniFat_ = CutTable(miniFat_, removed);
    // Only small streams' starts index the mini FAT. Entry 0 is skipped because its start is a FAT
    // index.
    std::vector<std::uint32_t*> fields;
    for (std::size_t i = 1; i < entries_.size(); ++i) {
        DirectoryEntry& e = *entries_[i];
        if (e.type == DirectoryEntry::Stream && e.size < kMiniCutoff)
            fields.push_back(&e.start);
    }
    if (extra)
        fields.push_back(extra);
    // Deduplicated for the same reason as in Renumber: `extra` may be one of these starts.
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    for (std::uint32_t* field : fields)
        *field = ShiftedDown(*field, removed);
    miniFreeHint_ = 0;
    // Mini FAT sectors that describe nothing are dropped from the end. The one left before them
    // ends the chain.
    while (!miniFatSectors_.empty() && TailIsFree(miniFat_)) {
        const std::uint32_t sector = miniFatSectors_.back();
        miniFatSectors_.pop_back();
        miniFat_.resize(miniFat_.size() - kEntriesPerSector);
        if (!miniFatSectors_.empty())
            fat_[miniFatSectors_.back()] = kEndOfChain;
        // No extra is passed here, since `extra` is a mini index and must not move with FAT
        // removals.
        if (!FreeSectors({sector}))
            return false;
    }
    DirectoryEntry& root = *entries_[0];
    // The root's size is set to the kept image, and WriteChain resizes the mini stream's chain to
    // fit it. An empty image frees the whole chain.
    root.size = std::uint32_t(kept.size());
    return WriteChain(kept.data(), kept.size(), &root.start);
}

bool CompoundStorage::WriteMini(DirectoryEntry& entry, const std::uint8_t* data, std::uint32_t size)
{
    DirectoryEntry& root = *entries_[0];
    if (size > 0 && root.start == kEndOfChain) {
        // The mini stream's first sector comes before the mini FAT's.
        const std::uint32_t sector = AllocSector();
        const std::vector<std::uint8_t> zeros(kSectorSize, 0);
        if (!file_.WriteBlock(std::uint64_t(sector) + 1, zeros.data()))
            return WriteFailed();
        root.start = sector;
        root.size = 0;
    }
    std::vector<std::uint32_t> chain;
    // Walks the stream's present mini chain, which is empty for a new or emptied stream.
    if (!Walk(entry.start, miniFat_, miniFat_.size(), chain, "own mini")) {
        broken_ = true;
        return false;
    }
    const std::uint32_t need = Ceil(size, kMiniSectorSize);
    if (chain.size() > need) {
        std::vector<std::uint32_t> surplus(chain.begin() + need, chain.end());
        if (need == 0)
            entry.start = kEndOfChain;
        else
            miniFat_[chain[need - 1]] = kEndOfChain;
        // FreeMiniSectors rewrites the mini stream and renumbers entry.start. The chain is
        // therefore walked again afterwards.
        if (!FreeMiniSectors(std::move(surplus), &entry.start))
            return false;
        if (!Walk(entry.start, miniFat_, miniFat_.size(), chain, "own mini")) {
            broken_ = true;
            return false;
        }
    }
    // The size is set before the empty case returns, so a stream written with nothing keeps no
    // mini sectors and size 0.
    entry.size = size;
    if (size == 0)
        return true;
    // The mini stream is read after any shrinking, so it reflects the compacted layout.
    std::vector<std::uint8_t> image;
    if (!ReadMiniStream(image)) {
        broken_ = true;
        return false;
    }
    while (chain.size() < need) {
        const std::uint32_t m = AllocMiniSector();
        if (chain.empty())
            entry.start = m;
        else
            miniFat_[chain.back()] = m;
        chain.push_back(m);
    }
    // The image is sized to end at the last mini sector in use. If mini FAT entries up to index 9
    // are taken, it is 640 bytes, whether that trims or pads the old image.
    std::size_t inUse = miniFat_.size();
    while (inUse > 0 && miniFat_[inUse - 1] == kFreeSect)
        --inUse;
    image.resize(inUse * kMiniSectorSize, 0);
    for (std::uint32_t i = 0; i < need; ++i) {
        const std::size_t n = std::min<std::size_t>(kMiniSectorSize, size - std::size_t(i) * kMiniSectorSize);
        std::uint8_t* to = image.data() + std::size_t(chain[i]) * kMiniSectorSize;
        std::memcpy(to, data + std::size_t(i) * kMiniSectorSize, n);
        std::memset(to + n, 0, kMiniSectorSize - n);
    }
    // The whole mini stream is rewritten through the root's chain. Its new size may grow or shrink
    // the number of FAT sectors it uses.
    root.size = std::uint32_t(image.size());
    return WriteChain(image.data(), image.size(), &root.start);
}

int CompoundStorage::WriteStream(const std::u16string& path, std::uint32_t size,
                                 const std::function<bool(std::uint8_t* dst, std::size_t n)>& fill)
{
    // A stream below the cutoff lives in the mini stream, written whole.
    if (size < kMiniCutoff) {
        // Under 4096 bytes the data is buffered whole, so the data overload can place it in the
        // mini stream.
        std::vector<std::uint8_t> bytes(size);
        if (size > 0 && !fill(bytes.data(), size)) {
            Fail("the stream's bytes could not be made");
            return kFailed;
        }
        return WriteStream(path, bytes.data(), size);
    }
    int code = kOk;
    DirectoryEntry* entry = StreamToWrite(path, code);
    if (!entry)
        return code;
    // A stream that was small gives back its mini sectors first, by writing it empty. Its start is
    // then cleared so WriteChain begins a new FAT chain.
    bool ok = entry->size >= kMiniCutoff || WriteMini(*entry, nullptr, 0);
    if (ok && entry->size < kMiniCutoff)
        entry->start = kEndOfChain;
    ok = ok && WriteChain(fill, size, &entry->start);
    // The size changes only after the chain is written in full.
    if (ok)
        entry->size = size;
    // Every successful write is followed by a flush of directory and tables, so the file on disk
    // matches the tables in memory.
    return ok && Flush() ? kOk : kFailed;
}

int CompoundStorage::WriteStream(const std::u16string& path, const std::uint8_t* data, std::uint32_t size)
{
    // Large data goes through the filling overload, with a callback that copies successive slices.
    if (size >= kMiniCutoff) {
        std::size_t taken = 0;
        return WriteStream(path, size, [&](std::uint8_t* dst, std::size_t n) {
            std::memcpy(dst, data + taken, n);
            taken += n;
            return true;
        });
    }
    int code = kOk;
    DirectoryEntry* entry = StreamToWrite(path, code);
    if (!entry)
        return code;
    bool ok = true;
    if (entry->size >= kMiniCutoff) {
        // A stream that was large frees all its FAT sectors: a zero-sized chain frees everything
        // from entry->start. Start and size are then reset so WriteMini sees an empty small
        // stream.
        ok = WriteChain(static_cast<const std::uint8_t*>(nullptr), 0, &entry->start);
        entry->start = kEndOfChain;
        entry->size = 0;
    }
    ok = ok && WriteMini(*entry, data, size);
    return ok && Flush() ? kOk : kFailed;
}

// --- entries --------------------------------------------------------------

int CompoundStorage::AddEntry(const std::u16string& name, std::uint8_t type)
{
    // Checks run in order: an empty name gives kNoName, a name that is too long gives
    // kNameTooLong, and an exact name already in the current storage gives kExists.
    if (name.empty())
        return kNoName;
    if (name.size() > DirectoryEntry::kMaxNameLength)
        return kNameTooLong;
    if (FindChild(current_, name, true))
        return kExists;
    auto entry = std::make_unique<DirectoryEntry>();
    entry->SetName(name);
    entry->type = type;
    // The directory stays in name order over all storages together.
    std::uint32_t at = 1;
    // Index 0, the root, never moves. Each new entry goes before the first entry that does not
    // sort below it.
    while (at < entries_.size() && *entries_[at] < *entry)
        ++at;
    // Inserting at `at` moves every later entry up by one. Every stored link and node index at or
    // past `at` must follow. For example, with root, A and C, adding B makes links to 2 point to
    // 3.
    if (at < entries_.size()) {
        auto shift = [at](std::uint32_t& link) {
            if (link != DirectoryEntry::kNoStream && link >= at)
                ++link;
        };
        for (auto& e : entries_) {
            shift(e->left);
            shift(e->right);
            shift(e->child);
        }
        // Every node in the tree is visited, not only the current storage, because indices are
        // shared across all storages.
        std::vector<DirectoryNode*> stack{root_.get()};
        while (!stack.empty()) {
            DirectoryNode* node = stack.back();
            stack.pop_back();
            if (node->index >= at)
                ++node->index;
            for (auto& child : node->children)
                stack.push_back(child.get());
        }
    }
    entries_.insert(entries_.begin() + at, std::move(entry));
    auto node = std::make_unique<DirectoryNode>();
    node->parent = current_;
    node->index = at;
    auto& children = current_->children;
    // Children stay ordered by directory index.
    auto place = std::find_if(children.begin(), children.end(), [at](const auto& c) { return c->index > at; });
    children.insert(place, std::move(node));
    ApplySiblingShape(current_);
    return kOk;
}

DirectoryEntry* CompoundStorage::StreamToWrite(const std::u16string& path, int& code)
{
    if (!IsWritable()) {
        Fail("the storage is not open for writing");
        code = kFailed;
        return nullptr;
    }
    DirectoryEntry* entry = FindEntry(path);
    // A storage found at the path counts as not found.
    if (!entry || entry->type != DirectoryEntry::Stream) {
        code = kNotFound;
        return nullptr;
    }
    return entry;
}

int CompoundStorage::MakeEntry(const std::u16string& path, std::uint8_t type)
{
    if (!IsWritable()) {
        Fail("the storage is not open for writing");
        return kFailed;
    }
    // The last path component must be non-empty. For example, "a\\" gives kNoName.
    const auto cut = path.rfind(u'\\');
    if ((cut == std::u16string::npos ? path : path.substr(cut + 1)).empty())
        return kNoName;
    const std::size_t before = entries_.size();
    // current_ is saved on a stack because the new entry is added relative to the target storage.
    // The caller's current storage comes back from saved_ whatever the outcome.
    saved_.push_back(current_);
    int code = kOk;
    std::u16string name;
    // Missing storages on the way are created. The last component comes back in `name` for
    // AddEntry.
    DirectoryNode* storage = WalkStorages(path, true, true, code, &name);
    if (storage) {
        current_ = storage;
        code = AddEntry(name, type);
    }
    current_ = saved_.back();
    saved_.pop_back();
    // Any new entry, including intermediate storages created before AddEntry refused the name, is
    // flushed. A failed flush replaces the code with kFailed.
    if (entries_.size() != before && !Flush())
        return kFailed;
    return code;
}

int CompoundStorage::MakeStorage(const std::u16string& path)
{
    return MakeEntry(path, DirectoryEntry::Storage);
}

int CompoundStorage::MakeStream(const std::u16string& path)
{
    return MakeEntry(path, DirectoryEntry::Stream);
}

} // namespace YExcel
