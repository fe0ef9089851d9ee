#pragma once
// A compound document file (512-byte sectors, a FAT, a mini FAT with 64-byte
// mini sectors, a directory rooted in "Root Entry"): created, opened, and
// its streams read and rewritten. The file never has gaps: sectors no longer
// needed are cut out and every stored index renumbered.
//
// Reading trusts nothing in the file: every chain is walked with a visited
// set and must end at ENDOFCHAIN inside the file; sizes must fit their
// chains, and the bytes a stream needs must be in the file; no sector or
// mini sector may belong to two chains. A damaged file fails with a reason
// in LastError().
#include "excel/workbook/DirectoryEntry.h"
#include "excel/workbook/DirectoryNode.h"
#include "excel/workbook/SectorFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace YExcel {

// The first eight bytes of every compound file.
inline constexpr std::uint8_t kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

class CompoundStorage {
public:
    // Results of the path operations.
    enum : int {
        kOk = 1,
        kFailed = 0, // a damaged file, a failed write, or a storage that refuses work
        kNoName = -1,
        kPathNotFound = -2,
        kNotFound = -4,
        kNameTooLong = -5,
        kExists = -6,
    };
    static constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
    static constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
    static constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
    static constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
    static constexpr std::uint32_t kSectorSize = 512;
    static constexpr std::uint32_t kMiniSectorSize = 64;
    static constexpr std::uint32_t kMiniCutoff = 4096;
    static constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
    static constexpr std::size_t kHeaderSlots = 109;
    static constexpr std::size_t kSlotsPerDifat = 127;

    CompoundStorage();
    ~CompoundStorage();
    CompoundStorage(const CompoundStorage&) = delete;
    CompoundStorage& operator=(const CompoundStorage&) = delete;

    // Opens a file with SectorFile::kRead and/or kWrite.
    bool Open(const std::filesystem::path& path, int mode);
    bool Open(std::unique_ptr<ByteSource> source);
    // Reopens the open file for reading and writing.
    bool ReopenForWriting();
    // Creates (or, unless exclusive, truncates) a file holding only the
    // root entry.
    bool Create(const std::filesystem::path& path, bool exclusive = false);
    void Close();
    bool IsOpen() const;
    bool IsWritable() const;
    // Why the last call failed, in a few English words.
    const std::string& LastError() const { return error_; }

    int ChangeDirectory(const std::u16string& path);
    int GetStreamSize(const std::u16string& path, std::uint32_t& size);
    int ReadStream(const std::u16string& path, std::vector<std::uint8_t>& out);
    int MakeStorage(const std::u16string& path);
    int MakeStream(const std::u16string& path);
    int WriteStream(const std::u16string& path, const std::uint8_t* data, std::uint32_t size);
    // The same with the stream's bytes asked for in order, so the caller
    // never holds them all: fill(dst, n) writes the next n bytes at dst and
    // returns false to give up (kFailed).
    int WriteStream(const std::u16string& path, std::uint32_t size,
                    const std::function<bool(std::uint8_t* dst, std::size_t n)>& fill);

    SectorFile& File() { return file_; }

    // Read-only views for checks.
    const std::vector<std::uint32_t>& Fat() const { return fat_; }
    const std::vector<std::uint32_t>& MiniFat() const { return miniFat_; }
    const std::vector<std::unique_ptr<DirectoryEntry>>& Entries() const { return entries_; }
    const DirectoryNode* Root() const { return root_.get(); }
    const DirectoryNode* Current() const { return current_; }

private:
    bool Fail(std::string reason);
    bool ReadTables();
    bool ReadDirectory();
    bool BuildTree();
    bool CheckSectorOwners();
    bool Walk(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t limit,
              std::vector<std::uint32_t>& chain, const char* what);
    bool ReadChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out, const char* what);
    bool ReadMiniStream(std::vector<std::uint8_t>& out);
    std::uint64_t SectorCount() const;

    DirectoryNode* FindChild(const DirectoryNode* node, const std::u16string& name, bool exact) const;
    // Walks the storages named by components [0, count); creates missing
    // ones when create is set. Sets code on failure.
    DirectoryNode* WalkStorages(const std::u16string& path, bool dropLast, bool create, int& code,
                                std::u16string* last);
    DirectoryEntry* FindEntry(const std::u16string& path);
    // The stream at path when the storage is open for writing; null with
    // code set (kFailed, kNotFound) otherwise.
    DirectoryEntry* StreamToWrite(const std::u16string& path, int& code);
    int AddEntry(const std::u16string& name, std::uint8_t type);
    int MakeEntry(const std::u16string& path, std::uint8_t type);
    void ApplySiblingShape(DirectoryNode* storage);

    // Writing.
    bool Flush();
    bool WriteTables();
    bool WriteDirectory();
    bool WriteChain(const std::uint8_t* data, std::uint64_t size, std::uint32_t* start);
    bool WriteChain(const std::function<bool(std::uint8_t* dst, std::size_t n)>& fill, std::uint64_t size,
                    std::uint32_t* start);
    bool WriteMini(DirectoryEntry& entry, const std::uint8_t* data, std::uint32_t size);
    std::uint32_t AllocSector();
    std::uint32_t AllocMiniSector();
    void GrowFat();
    bool EnsureDifat();
    bool FreeSectors(std::vector<std::uint32_t> sectors, std::uint32_t* extra = nullptr);
    bool FreeMiniSectors(std::vector<std::uint32_t> sectors, std::uint32_t* extra);
    template <class Map>
    void Renumber(Map&& map, std::uint32_t* extra);
    bool WriteFailed();

    SectorFile file_;
    std::array<std::uint8_t, kSectorSize> header_{};
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> fatSectors_;   // the DIFAT: where each FAT sector lies
    std::vector<std::uint32_t> difatSectors_; // sectors holding DIFAT entries beyond the header's 109
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint32_t> miniFatSectors_;
    std::uint32_t dirStart_ = kEndOfChain;
    std::vector<std::unique_ptr<DirectoryEntry>> entries_;
    std::unique_ptr<DirectoryNode> root_;
    DirectoryNode* current_ = nullptr;
    std::vector<DirectoryNode*> saved_;
    std::size_t freeHint_ = 0;
    std::size_t miniFreeHint_ = 0;
    bool broken_ = false; // a write failed: refuse work until closed
    std::string error_;
};

} // namespace YExcel
