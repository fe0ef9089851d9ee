#pragma once
// Base of every BIFF8 record: a 4-byte header (identifier, data size) and
// data that may continue in CONTINUE records of at most 8,224 bytes each.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace YExcel {

class Record {
public:
    static constexpr std::uint16_t kContinue = 0x003C;
    static constexpr std::uint32_t kMaxPiece = 8224;

    Record();
    virtual ~Record();
    Record(const Record&) = default;
    Record& operator=(const Record&) = default;
    Record(Record&&) noexcept = default;
    Record& operator=(Record&&) noexcept = default;

    // Reads the record whose header starts at source, with bytes left in
    // the buffer; CONTINUE pieces that follow are joined to the data.
    // Returns the bytes consumed, or 0 when a header or data runs past the
    // end of the buffer.
    virtual std::uint32_t Read(const std::uint8_t* source, std::size_t left);
    // Writes header, data and CONTINUE pieces; returns the bytes written,
    // which always equal RecordSize(). The caller provides the room.
    virtual std::uint32_t Write(std::uint8_t* out);
    virtual std::uint32_t DataSize();
    virtual std::uint32_t RecordSize();

    // The bytes the record at source occupies with its CONTINUE pieces,
    // without copying it; 0 when it runs past left.
    static std::size_t Span(const std::uint8_t* source, std::size_t left);

    std::uint16_t code = 0;
    std::vector<std::uint8_t> data;
    std::uint32_t dataSize = 0;
    std::uint32_t recordSize = 4;
    // Offsets within data at which a CONTINUE piece begins; empty means the
    // data is split by size.
    std::vector<std::uint32_t> continuePositions;

protected:
    // Sets a computed data size. A size that differs from the stored one
    // drops a split that was read from a file: it no longer fits the data.
    void SetDataSize(std::uint32_t size);
    // Record size of the data as the base Write splits it.
    std::uint32_t SplitRecordSize() const;
    // For subclasses of fixed size.
    void SetFixedSize(std::uint32_t size);
    // Resizes data to DataSize(), zero-filled, before fields are stored.
    void PrepareData();
};

} // namespace YExcel
