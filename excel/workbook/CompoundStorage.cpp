/*
 * Reads a compound file, the structured storage that holds an .xls workbook, with 512-byte sectors
 * and 64-byte mini sectors. Open checks the header, loads the FAT, DIFAT and mini FAT into memory,
 * decodes the directory, rebuilds each storage's node tree and checks that no sector has two
 * owners. Format sector n is block n+1 of the SectorFile, because block 0 is the header. After a
 * successful open, paths resolve through the node tree from the root or from current_. ReadStream
 * then returns a stream's bytes from its FAT chain or, below the mini cutoff, from the mini
 * stream. A failed open records its reason through Fail and closes everything again.
 */
#include "excel/workbook/CompoundStorage.h"

#include "excel/workbook/LittleEndian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace YExcel {

namespace {

constexpr std::uint32_t kNoStream = DirectoryEntry::kNoStream;

// Both arguments are unsigned long long through the parameter types, so every %llu matches
// whatever integer a caller passes. snprintf cuts text longer than the buffer.
std::string Format(const char* format, unsigned long long a, unsigned long long b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

bool IsSpecial(std::uint32_t value)
{
    // Values from kDifSect upward are the format's markers, not sector numbers.
    return value >= CompoundStorage::kDifSect;
}

char16_t FoldLatin(char16_t c)
{
    // Only ASCII a-z is folded to upper case. Other characters must match exactly, so names that
    // differ only in non-ASCII case count as different.
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

bool SameName(const std::u16string& a, const std::u16string& b, bool exact)
{
    if (exact)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldLatin(a[i]) != FoldLatin(b[i]))
            return false;
    }
    return true;
}

// An iterative depth-first walk with an explicit stack, so a deep tree cannot overflow the call
// stack. Each node is visited before its children, and children are taken in reverse order.
template <class F>
void ForEachNode(DirectoryNode* root, F&& f)
{
    if (!root)
        return;
    std::vector<DirectoryNode*> stack{root};
    while (!stack.empty()) {
        DirectoryNode* node = stack.back();
        stack.pop_back();
        f(*node);
        for (auto& child : node->children)
            stack.push_back(child.get());
    }
}

} // namespace

CompoundStorage::CompoundStorage() = default;

CompoundStorage::~CompoundStorage()
{
    Close();
}

// Keeps the reason and returns false, so a check can end with return Fail(...).
bool CompoundStorage::Fail(std::string reason)
{
    error_ = std::move(reason);
    return false;
}

bool CompoundStorage::IsOpen() const
{
    return file_.IsOpen();
}

bool CompoundStorage::IsWritable() const
{
    // broken_ is set when the file changed between reading and reopening for writing.
    return file_.IsWritable() && !broken_;
}

// Resets every table and the tree. error_ is kept, so a failed Open still reports its reason after
// closing.
void CompoundStorage::Close()
{
    fat_.clear();
    fatSectors_.clear();
    difatSectors_.clear();
    miniFat_.clear();
    miniFatSectors_.clear();
    entries_.clear();
    root_.reset();
    current_ = nullptr;
    saved_.clear();
    dirStart_ = kEndOfChain;
    freeHint_ = 0;
    miniFreeHint_ = 0;
    broken_ = false;
    file_.Close();
}

std::uint64_t CompoundStorage::SectorCount() const
{
    // Block 0 is the header, so the sector count is one less than the block count. An empty file
    // counts zero sectors.
    return file_.BlockCount() > 0 ? file_.BlockCount() - 1 : 0;
}

// --- opening --------------------------------------------------------------

bool CompoundStorage::Open(const std::filesystem::path& path, int mode)
{
    // Closing first drops any earlier file's state. The three readers run in order, each needing
    // the tables the previous one filled.
    Close();
    error_.clear();
    if (!file_.Open(path, mode))
        return Fail("cannot open the file");
    if (ReadTables() && ReadDirectory() && BuildTree())
        return true;
    Close();
    return false;
}

bool CompoundStorage::Open(std::unique_ptr<ByteSource> source)
{
    Close();
    error_.clear();
    if (!file_.Open(std::move(source)))
        return Fail("no source");
    if (ReadTables() && ReadDirectory() && BuildTree())
        return true;
    Close();
    return false;
}

bool CompoundStorage::ReopenForWriting()
{
    if (!file_.IsOpen())
        return Fail("no file is open");
    if (file_.IsWritable())
        return true;
    const std::filesystem::path path = file_.Path();
    const std::uint64_t size = file_.FileSize();
    // A source opened from memory has no path and so cannot be reopened.
    if (path.empty())
        return Fail("the source cannot be written");
    // The tables stay as read; only the handle changes.
    if (!file_.Open(path, SectorFile::kRead | SectorFile::kWrite)) {
        // When the writable open fails, the read-only handle is restored and its block size set
        // again, so reading goes on as before.
        file_.Open(path, SectorFile::kRead);
        file_.SetBlockSize(kSectorSize);
        return Fail("cannot open the file for writing");
    }
    file_.SetBlockSize(kSectorSize);
    // A size change means the tables in memory may no longer describe the file. broken_ then makes
    // IsWritable false and makes ReadStream fail.
    if (file_.FileSize() != size) {
        broken_ = true;
        return Fail("the file changed since it was read");
    }
    return true;
}

bool CompoundStorage::Walk(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t limit,
                           std::vector<std::uint32_t>& chain, const char* what)
{
    // Follows table from start to the end-of-chain marker, collecting sector numbers. Each number
    // must lie below both the table size and limit, must not repeat, and must not lead to any
    // other marker. Example: start 3, table[3] = 7 and table[7] = end of chain give {3, 7}. A
    // start equal to end of chain gives an empty chain and true.
    chain.clear();
    const std::uint64_t bound = std::min<std::uint64_t>(table.size(), limit);
    std::vector<bool> visited(bound, false);
    std::uint32_t at = start;
    while (at != kEndOfChain) {
        if (at >= bound) {
            // A marker such as the free-sector value arrives here as an out-of-range number.
            if (IsSpecial(at))
                return Fail(std::string(what) + Format(" chain runs into a free sector after %llu sectors", chain.size()));
            return Fail(std::string(what) + Format(" chain names sector %llu beyond the table", at));
        }
        if (visited[at])
            return Fail(std::string(what) + Format(" chain loop at sector %llu", at));
        visited[at] = true;
        chain.push_back(at);
        at = table[at];
        if (at != kEndOfChain && IsSpecial(at))
            return Fail(std::string(what) + Format(" chain runs into a free sector at sector %llu", chain.back()));
    }
    return true;
}

bool CompoundStorage::ReadTables()
{
    // A file shorter than one sector cannot hold the header.
    if (file_.FileSize() < kSectorSize)
        return Fail("file too short for a compound file header");
    if (!file_.ReadBlock(0, header_.data()))
        return Fail("cannot read the header");
    if (std::memcmp(header_.data(), kCompoundFileSignature, sizeof kCompoundFileSignature) != 0)
        return Fail("not a compound file");
    std::uint16_t byteOrder = 0, sectorShift = 0, miniShift = 0;
    // These are compound file header offsets, and 0xFFFE is its little-endian byte-order mark.
    // Sector shift 9 and mini shift 6 are the only sizes accepted.
    ReadLE(header_.data(), byteOrder, 0x1C);
    ReadLE(header_.data(), sectorShift, 0x1E);
    ReadLE(header_.data(), miniShift, 0x20);
    if (byteOrder != 0xFFFE)
        return Fail("unsupported byte order");
    if (sectorShift != 9)
        return Fail(Format("unsupported sector shift %llu", sectorShift));
    if (miniShift != 6)
        return Fail(Format("unsupported mini sector shift %llu", miniShift));
    // The block size is set only once the sector size is known. SectorCount depends on it, so it
    // must not be called before this line.
    file_.SetBlockSize(kSectorSize);
    const std::uint64_t sectors = SectorCount();

    std::uint32_t fatCount = 0, difatStart = 0, difatCount = 0, miniFatStart = 0;
    ReadLE(header_.data(), fatCount, 0x2C);
    ReadLE(header_.data(), difatStart, 0x44);
    ReadLE(header_.data(), difatCount, 0x48);
    ReadLE(header_.data(), miniFatStart, 0x3C);
    ReadLE(header_.data(), dirStart_, 0x30);
    // Counts above the file's sector count are rejected before any vector is sized from them.
    if (fatCount == 0 || fatCount > sectors)
        return Fail(Format("FAT sector count %llu does not fit the file's %llu sectors", fatCount, sectors));
    if (difatCount > sectors)
        return Fail(Format("DIFAT sector count %llu does not fit the file's %llu sectors", difatCount, sectors));

    // The header holds up to kHeaderSlots FAT sector numbers, and the DIFAT supplies the rest.
    for (std::size_t i = 0; i < std::min<std::size_t>(fatCount, kHeaderSlots); ++i) {
        std::uint32_t slot = 0;
        ReadLE(header_.data(), slot, 0x4C + 4 * i);
        fatSectors_.push_back(slot);
    }
    std::vector<std::uint8_t> block(kSectorSize);
    if (fatCount == kHeaderSlots && difatCount != 0) {
        // An older writer kept 109 FAT sectors in the header and the rest
        // as one contiguous run named by the DIFAT fields.
        for (std::uint32_t i = 0; i < difatCount; ++i) {
            // Each sector of the run from difatStart onward must lie inside the file.
            const std::uint64_t sector = std::uint64_t(difatStart) + i;
            if (sector >= sectors)
                return Fail(Format("extra FAT sector %llu beyond the file", sector));
            fatSectors_.push_back(std::uint32_t(sector));
        }
    } else if (fatCount > kHeaderSlots) {
        // need counts the FAT sector numbers still missing after the header slots. Each DIFAT
        // sector gives up to kSlotsPerDifat of them and ends with the number of the next DIFAT
        // sector. The walk stops once need is zero, without following that last link. It fails on
        // a loop, a link outside the file, or more DIFAT sectors than the header counts.
        std::size_t need = fatCount - kHeaderSlots;
        std::vector<bool> visited(sectors, false);
        std::uint32_t at = difatStart;
        while (need > 0) {
            if (at >= sectors)
                return Fail(Format("DIFAT chain ends with %llu FAT sectors missing", need));
            if (visited[at])
                return Fail(Format("DIFAT chain loop at sector %llu", at));
            if (difatSectors_.size() >= difatCount)
                return Fail("DIFAT chain longer than its count");
            visited[at] = true;
            difatSectors_.push_back(at);
            if (!file_.ReadBlock(std::uint64_t(at) + 1, block.data()))
                return Fail(Format("cannot read DIFAT sector %llu", at));
            for (std::size_t j = 0; j < kSlotsPerDifat && need > 0; ++j, --need) {
                std::uint32_t slot = 0;
                ReadLE(block.data(), slot, 4 * j);
                fatSectors_.push_back(slot);
            }
            ReadLE(block.data(), at, 4 * kSlotsPerDifat);
        }
    }

    std::vector<bool> seen(sectors, false);
    // The FAT is the FAT sectors' contents laid end to end: entry i*kEntriesPerSector+j comes from
    // FAT sector i, slot j. A FAT sector listed twice fails.
    fat_.assign(fatSectors_.size() * kEntriesPerSector, kFreeSect);
    for (std::size_t i = 0; i < fatSectors_.size(); ++i) {
        const std::uint32_t sector = fatSectors_[i];
        if (sector >= sectors)
            return Fail(Format("FAT sector %llu beyond the file", sector));
        if (seen[sector])
            return Fail(Format("FAT sector %llu listed twice", sector));
        seen[sector] = true;
        if (!file_.ReadBlock(std::uint64_t(sector) + 1, block.data()))
            return Fail(Format("cannot read FAT sector %llu", sector));
        for (std::size_t j = 0; j < kEntriesPerSector; ++j)
            ReadLE(block.data(), fat_[i * kEntriesPerSector + j], 4 * j);
    }

    // A mini FAT start equal to the free marker means there is no mini FAT, and an end-of-chain
    // start gives an empty chain. In both cases miniFat_ stays empty.
    if (miniFatStart != kFreeSect && !Walk(miniFatStart, fat_, sectors, miniFatSectors_, "mini FAT"))
        return false;
    miniFat_.assign(miniFatSectors_.size() * kEntriesPerSector, kFreeSect);
    for (std::size_t i = 0; i < miniFatSectors_.size(); ++i) {
        if (!file_.ReadBlock(std::uint64_t(miniFatSectors_[i]) + 1, block.data()))
            return Fail("cannot read the mini FAT");
        for (std::size_t j = 0; j < kEntriesPerSector; ++j)
            ReadLE(block.data(), miniFat_[i * kEntriesPerSector + j], 4 * j);
    }
    return true;
}

bool CompoundStorage::ReadDirectory()
{
    std::vector<std::uint32_t> chain;
    // The directory chain is read whole, and each 512-byte sector holds four 128-byte entries.
    if (!Walk(dirStart_, fat_, SectorCount(), chain, "directory"))
        return false;
    if (chain.empty())
        return Fail("the directory is empty");
    std::vector<std::uint8_t> block(kSectorSize);
    entries_.clear();
    entries_.reserve(chain.size() * 4);
    for (std::uint32_t sector : chain) {
        if (!file_.ReadBlock(std::uint64_t(sector) + 1, block.data()))
            return Fail("cannot read the directory");
        // Every slot is kept, so entry numbers equal directory positions.
        for (std::size_t slot = 0; slot < 4; ++slot) {
            auto entry = std::make_unique<DirectoryEntry>();
            entry->Decode(block.data() + slot * 128);
            entries_.push_back(std::move(entry));
        }
    }
    // Unused entries at the end are dropped, but one entry is always kept, so BuildTree's root
    // check has an entry to read.
    while (entries_.size() > 1 && entries_.back()->type == DirectoryEntry::Unused)
        entries_.pop_back();
    return true;
}

bool CompoundStorage::BuildTree()
{
    // Turns the directory's sibling trees into a node tree. For each storage, starting at the
    // root, its child link and every left and right link beneath it are followed on an explicit
    // stack, and each entry reached becomes a child node. visited spans all entries, so an entry
    // linked twice anywhere, including through a loop, fails the open.
    const std::uint32_t count = std::uint32_t(entries_.size());
    if (entries_[0]->type != DirectoryEntry::Root)
        return Fail("the first directory entry is not the root");
    root_ = std::make_unique<DirectoryNode>();
    root_->index = 0;
    std::vector<bool> visited(count, false);
    visited[0] = true;
    std::vector<DirectoryNode*> storages{root_.get()};
    while (!storages.empty()) {
        DirectoryNode* storage = storages.back();
        storages.pop_back();
        std::vector<std::uint32_t> pending;
        if (entries_[storage->index]->child != kNoStream)
            pending.push_back(entries_[storage->index]->child);
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            if (at >= count)
                return Fail(Format("directory link %llu beyond the %llu entries", at, count));
            if (visited[at])
                return Fail(Format("directory entry %llu reached twice", at));
            visited[at] = true;
            const DirectoryEntry& entry = *entries_[at];
            // Links may name only storages and streams, so a second root or an unused slot fails.
            if (entry.type != DirectoryEntry::Storage && entry.type != DirectoryEntry::Stream)
                return Fail(Format("directory link names entry %llu of type %llu", at, entry.type));
            // A name that fills its field with no NUL cannot be written back
            // whole: the first write would rename the entry.
            if (entry.name.size() > DirectoryEntry::kMaxNameLength)
                return Fail(Format("directory entry %llu has a name of %llu units without an end", at, entry.name.size()));
            auto node = std::make_unique<DirectoryNode>();
            node->parent = storage;
            node->index = at;
            if (entry.type == DirectoryEntry::Storage)
                storages.push_back(node.get());
            storage->children.push_back(std::move(node));
            if (entry.left != kNoStream)
                pending.push_back(entry.left);
            if (entry.right != kNoStream)
                pending.push_back(entry.right);
        }
        // Children are sorted by entry number, and ApplySiblingShape then rewrites their links in
        // memory. Whatever shape the file stored, the entries now hold one derived from this
        // order.
        std::sort(storage->children.begin(), storage->children.end(),
                  [](const auto& a, const auto& b) { return a->index < b->index; });
        ApplySiblingShape(storage);
    }
    // The mini stream must fit its own chain.
    std::vector<std::uint32_t> chain;
    const DirectoryEntry& root = *entries_[0];
    // The root entry's start and size describe the mini stream, which must fit both its chain and
    // the file.
    if (!Walk(root.start, fat_, SectorCount(), chain, "mini stream"))
        return false;
    if (root.size > chain.size() * std::uint64_t(kSectorSize) || root.size > file_.FileSize())
        return Fail(Format("mini stream size %llu above its chain of %llu sectors", root.size, chain.size()));
    if (!CheckSectorOwners())
        return false;
    // current_ is set last, so path lookups start at the root only after every check has passed.
    current_ = root_.get();
    return true;
}

bool CompoundStorage::CheckSectorOwners()
{
    // Writing frees and reuses whole chains, so a sector shared by two
    // chains (or by a chain and the tables) would be overwritten under the
    // other owner. Every sector, and every mini sector, has one owner.
    const std::uint64_t sectors = SectorCount();
    std::vector<bool> owned(sectors, false);
    // Fails on a sector outside the file or one claimed before, and otherwise marks it claimed.
    auto claim = [&](std::uint32_t sector, const char* what) {
        if (sector >= sectors)
            return Fail(std::string(what) + Format(" sector %llu beyond the file", sector));
        if (owned[sector])
            return Fail(std::string(what) + Format(" sector %llu also belongs to another chain", sector));
        owned[sector] = true;
        return true;
    };
    // Walks one FAT chain and claims each of its sectors.
    auto claimChain = [&](std::uint32_t start, const char* what) {
        std::vector<std::uint32_t> chain;
        if (!Walk(start, fat_, sectors, chain, what))
            return false;
        for (std::uint32_t sector : chain)
            if (!claim(sector, what))
                return false;
        return true;
    };
    // Some writers leave the FAT's and DIFAT's own sectors marked free in
    // the FAT; taken at their word, the next write would put a stream there.
    for (std::uint32_t sector : fatSectors_) {
        if (!claim(sector, "FAT"))
            return false;
        // This changes only fat_ in memory: these sectors become FAT or DIFAT markers there, so no
        // allocation picks them.
        if (sector < fat_.size() && fat_[sector] == kFreeSect)
            fat_[sector] = kFatSect;
    }
    for (std::uint32_t sector : difatSectors_) {
        if (!claim(sector, "DIFAT"))
            return false;
        if (sector < fat_.size() && fat_[sector] == kFreeSect)
            fat_[sector] = kDifSect;
    }
    for (std::uint32_t sector : miniFatSectors_)
        if (!claim(sector, "mini FAT"))
            return false;
    if (!claimChain(dirStart_, "directory") || !claimChain(entries_[0]->start, "mini stream"))
        return false;

    // The mini sector count is the mini stream size rounded up. Example: 6000 bytes gives
    // (6000+63)/64 = 94 mini sectors, which is then bounded by the mini FAT's entry count.
    const std::uint64_t miniSectors = (std::uint64_t(entries_[0]->size) + kMiniSectorSize - 1) / kMiniSectorSize;
    std::vector<bool> miniOwned(std::min<std::uint64_t>(miniSectors, miniFat_.size()), false);
    bool ok = true;
    // The lambda cannot stop the traversal, so once ok is false every later node returns at once,
    // and the first failure's reason is kept.
    ForEachNode(root_.get(), [&](DirectoryNode& node) {
        DirectoryEntry& entry = *entries_[node.index];
        if (!ok || entry.type != DirectoryEntry::Stream)
            return;
        // An empty stream has no chain, whatever its start says; a start
        // left behind by another writer would otherwise be freed with it.
        if (entry.size == 0) {
            entry.start = kEndOfChain;
            return;
        }
        // Streams at or above the mini cutoff live in FAT sectors. Smaller ones live in mini
        // sectors, walked through the mini FAT and bounded by miniOwned's size.
        if (entry.size >= kMiniCutoff) {
            ok = claimChain(entry.start, "stream");
            return;
        }
        std::vector<std::uint32_t> chain;
        if (!Walk(entry.start, miniFat_, miniOwned.size(), chain, "mini")) {
            ok = false;
            return;
        }
        for (std::uint32_t mini : chain) {
            if (miniOwned[mini]) {
                ok = Fail(Format("mini sector %llu also belongs to another stream", mini));
                return;
            }
            miniOwned[mini] = true;
        }
    });
    return ok;
}

void CompoundStorage::ApplySiblingShape(DirectoryNode* storage)
{
    // Rebuilds the sibling links of one storage's children, already sorted by entry number. The
    // middle child k/2 becomes the storage's child; each child before it links left to the
    // previous one, and each child after it links right to the next. Example with five children
    // c0..c4: child c2, c2.left c1, c1.left c0, c2.right c3, c3.right c4. With no children, the
    // child link is left empty.
    const std::size_t k = storage->children.size();
    auto entry = [&](std::size_t j) -> DirectoryEntry& { return *entries_[storage->children[j]->index]; };
    auto index = [&](std::size_t j) { return storage->children[j]->index; };
    entries_[storage->index]->child = k ? index(k / 2) : kNoStream;
    for (std::size_t j = 0; j < k; ++j) {
        DirectoryEntry& e = entry(j);
        e.left = kNoStream;
        e.right = kNoStream;
        if (j == 0)
            continue;
        if (j <= k / 2)
            e.left = index(j - 1);
        else if (j < k - 1)
            e.right = index(j + 1);
    }
    if (k / 2 + 1 < k)
        entry(k / 2).right = index(k / 2 + 1);
}

// --- paths ----------------------------------------------------------------

DirectoryNode* CompoundStorage::FindChild(const DirectoryNode* node, const std::u16string& name, bool exact) const
{
    // A linear search in child order, where the first matching name wins.
    for (auto& child : node->children) {
        if (SameName(entries_[child->index]->name, name, exact))
            return child.get();
    }
    return nullptr;
}

DirectoryNode* CompoundStorage::WalkStorages(const std::u16string& path, bool dropLast, bool create, int& code,
                                             std::u16string* last)
{
    // Splits path at backslashes and walks storages from the root when the path starts with a
    // backslash, else from current_. With dropLast, the last part goes into *last and only the
    // rest is walked: "\A\B" gives last "B" and walks the root, then A. Empty parts and "." are
    // skipped, and ".." moves to the parent but stays put at the root.
    code = kOk;
    std::u16string storagePath = path;
    if (dropLast) {
        // last must be non-null whenever dropLast is set.
        const auto cut = path.rfind(u'\\');
        *last = cut == std::u16string::npos ? path : path.substr(cut + 1);
        storagePath = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
    }
    if (!root_) {
        code = kPathNotFound;
        return nullptr;
    }
    DirectoryNode* node = (!storagePath.empty() && storagePath[0] == u'\\') ? root_.get() : current_;
    std::size_t from = 0;
    while (from <= storagePath.size()) {
        std::size_t to = storagePath.find(u'\\', from);
        if (to == std::u16string::npos)
            to = storagePath.size();
        const std::u16string part = storagePath.substr(from, to - from);
        from = to + 1;
        if (part.empty() || part == u".")
            continue;
        if (part == u"..") {
            if (node->parent)
                node = node->parent;
            continue;
        }
        DirectoryNode* child = FindChild(node, part, false);
        if (!child && create) {
            // AddEntry is called with current_ pointing at node so the new storage goes under
            // node, and current_ is restored afterwards.
            DirectoryNode* keep = current_;
            current_ = node;
            code = AddEntry(part, DirectoryEntry::Storage);
            current_ = keep;
            if (code != kOk)
                return nullptr;
            // The new entry is found by exact name, as AddEntry stored it.
            child = FindChild(node, part, true);
        }
        // A stream in the middle of a path fails the same way a missing name does.
        if (!child || entries_[child->index]->type != DirectoryEntry::Storage) {
            code = kPathNotFound;
            return nullptr;
        }
        node = child;
    }
    return node;
}

DirectoryEntry* CompoundStorage::FindEntry(const std::u16string& path)
{
    if (!root_)
        return nullptr;
    // The bare root path names entry 0 directly, because splitting it leaves no last part.
    if (path == u"\\")
        return entries_[0].get();
    int code = kOk;
    std::u16string name;
    DirectoryNode* storage = WalkStorages(path, true, false, code, &name);
    // A path ending in a backslash has an empty last part and names nothing.
    if (!storage || name.empty())
        return nullptr;
    DirectoryNode* node = FindChild(storage, name, false);
    return node ? entries_[node->index].get() : nullptr;
}

int CompoundStorage::ChangeDirectory(const std::u16string& path)
{
    int code = kOk;
    DirectoryNode* node = WalkStorages(path, false, false, code, nullptr);
    // On failure, current_ is left as it was.
    if (!node)
        return kPathNotFound;
    current_ = node;
    return kOk;
}

// --- reading streams ------------------------------------------------------

bool CompoundStorage::ReadChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out,
                                const char* what)
{
    std::vector<std::uint32_t> chain;
    if (!Walk(start, fat_, SectorCount(), chain, what))
        return false;
    // The size must fit both the chain and the file before out is sized, so a damaged size field
    // cannot request a huge buffer.
    if (size > chain.size() * std::uint64_t(kSectorSize) || size > file_.FileSize())
        return Fail(std::string(what) + Format(" size %llu above its chain of %llu sectors", size, chain.size()));
    out.assign(std::size_t(size), 0);
    // Sectors that follow each other in the file are read at once: a stream
    // written in one go is one read, not one per sector.
    for (std::size_t i = 0; i * kSectorSize < size;) {
        std::size_t bytes = 0;
        std::size_t k = i;
        do {
            const std::size_t n = std::min<std::uint64_t>(kSectorSize, size - k * kSectorSize);
            // A file cut inside a sector the stream needs is damaged: the
            // missing bytes must not read as zeros.
            if ((std::uint64_t(chain[k]) + 1) * kSectorSize + n > file_.FileSize())
                return Fail(std::string(what) + Format(" sector %llu runs past the end of the file", chain[k]));
            bytes += n;
            ++k;
        } while (k * kSectorSize < size && chain[k] == chain[k - 1] + 1);
        // Example: chain {4,5,6,9} with size 1800 reads sectors 4-6 as one run of 1536 bytes from
        // block 5. Sector 9 then gives the last 264 bytes from block 10.
        if (!file_.ReadSpan(std::uint64_t(chain[i]) + 1, out.data() + i * kSectorSize, bytes))
            return Fail(std::string("cannot read ") + what);
        i = k;
    }
    return true;
}

bool CompoundStorage::ReadMiniStream(std::vector<std::uint8_t>& out)
{
    // The mini stream is the root entry's chain in the FAT.
    const DirectoryEntry& root = *entries_[0];
    return ReadChain(root.start, root.size, out, "mini stream");
}

int CompoundStorage::GetStreamSize(const std::u16string& path, std::uint32_t& size)
{
    const DirectoryEntry* entry = FindEntry(path);
    // The root is accepted too, and its size is the mini stream's size.
    if (!entry || (entry->type != DirectoryEntry::Stream && entry->type != DirectoryEntry::Root))
        return kNotFound;
    size = entry->size;
    return kOk;
}

int CompoundStorage::ReadStream(const std::u16string& path, std::vector<std::uint8_t>& out)
{
    out.clear();
    // Once ReopenForWriting has found the file changed, nothing more is read.
    if (broken_)
        return kFailed;
    const DirectoryEntry* entry = FindEntry(path);
    if (!entry || (entry->type != DirectoryEntry::Stream && entry->type != DirectoryEntry::Root))
        return kNotFound;
    // Reading the root path returns the mini stream itself.
    if (entry->type == DirectoryEntry::Root)
        return ReadMiniStream(out) ? kOk : kFailed;
    if (entry->size >= kMiniCutoff)
        return ReadChain(entry->start, entry->size, out, "stream") ? kOk : kFailed;
    // A small stream is copied out of the whole mini stream, which is read again on every call.
    std::vector<std::uint8_t> mini;
    if (!ReadMiniStream(mini))
        return kFailed;
    std::vector<std::uint32_t> chain;
    const std::uint64_t miniSectors = (mini.size() + kMiniSectorSize - 1) / kMiniSectorSize;
    // Bounding the walk by the mini stream's sector count keeps every chain entry inside mini, so
    // from below never passes its end.
    if (!Walk(entry->start, miniFat_, miniSectors, chain, "mini"))
        return kFailed;
    if (entry->size > chain.size() * std::uint64_t(kMiniSectorSize)) {
        Fail(Format("stream size %llu above its chain of %llu mini sectors", entry->size, chain.size()));
        return kFailed;
    }
    out.assign(entry->size, 0);
    for (std::size_t i = 0; i * kMiniSectorSize < entry->size; ++i) {
        const std::size_t from = std::size_t(chain[i]) * kMiniSectorSize;
        // The last piece is cut to the stream size and to what the mini stream holds. Example:
        // size 100 with chain {2,5} copies 64 bytes from offset 128, then 36 bytes from offset
        // 320.
        const std::size_t n = std::min<std::size_t>({kMiniSectorSize, entry->size - i * kMiniSectorSize, mini.size() - from});
        std::memcpy(out.data() + i * kMiniSectorSize, mini.data() + from, n);
    }
    return kOk;
}

} // namespace YExcel
