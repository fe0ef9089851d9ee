/*
 * Reads and writes the workbook-globals records with variable layouts (FONT, STYLE, BOUNDSHEET,
 * EXTSST) and writes the whole group in stream order. Each Write calls PrepareData, puts the
 * fields at fixed offsets in data, and hands the bytes to Record::Write; each Read takes them from
 * the same offsets after Record::Read. The group goes out whole or as pieces: piece 0 holds every
 * record before the SST, then one piece per SST piece, then the EOF.
 */
#include "excel/workbook/Workbook.h"

namespace YExcel {

// --- FONT -----------------------------------------------------------------

Workbook::Font::Font()
{
    code = kCode;
    // Sizes the record for its default name, so a new record already has a right dataSize.
    Font::DataSize();
}

std::uint32_t Workbook::Font::DataSize()
{
    // Fourteen fixed bytes come before the name.
    SetDataSize(14 + name.DataSize());
    return dataSize;
}

std::uint32_t Workbook::Font::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, height, 0);
    ReadLE(data, options, 2);
    ReadLE(data, colourIndex, 4);
    ReadLE(data, weight, 6);
    ReadLE(data, escapement, 8);
    ReadLE(data, underline, 10);
    ReadLE(data, family, 11);
    ReadLE(data, characterSet, 12);
    ReadLE(data, reserved, 13);
    // A missing or unreadable name becomes an empty CountedText8 instead of keeping the default
    // name.
    if (data.size() <= 14 || name.Read(data.data() + 14, data.size() - 14) == 0)
        name = CountedText8();
    return consumed;
}

std::uint32_t Workbook::Font::Write(std::uint8_t* out)
{
    PrepareData();
    // Fields go to the same offsets Read takes them from.
    WriteLE(data, height, 0);
    WriteLE(data, options, 2);
    WriteLE(data, colourIndex, 4);
    WriteLE(data, weight, 6);
    WriteLE(data, escapement, 8);
    WriteLE(data, underline, 10);
    WriteLE(data, family, 11);
    WriteLE(data, characterSet, 12);
    WriteLE(data, reserved, 13);
    name.Write(data.data() + 14);
    return Record::Write(out);
}

// --- STYLE ----------------------------------------------------------------

Workbook::Style::Style()
{
    code = kCode;
    Style::DataSize();
}

std::uint32_t Workbook::Style::DataSize()
{
    // Bit 15 of xfIndex picks the form: a built-in style (e.g. 0x8000) has a 1-byte id and a
    // 1-byte outline level, a user style its name.
    SetDataSize(IsBuiltIn() ? 4 : 2 + name.DataSize());
    return dataSize;
}

std::uint32_t Workbook::Style::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, xfIndex, 0);
    // Cleared first, so a built-in style read into a record that held a user style keeps no old
    // name.
    name = CountedText16();
    if (IsBuiltIn()) {
        ReadLE(data, builtInId, 2);
        ReadLE(data, outlineLevel, 3);
    } else if (data.size() <= 2 || name.Read(data.data() + 2, data.size() - 2) == 0) {
        name = CountedText16();
    }
    return consumed;
}

std::uint32_t Workbook::Style::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, xfIndex, 0);
    if (IsBuiltIn()) {
        WriteLE(data, builtInId, 2);
        WriteLE(data, outlineLevel, 3);
    } else {
        name.Write(data.data() + 2);
    }
    return Record::Write(out);
}

// --- BOUNDSHEET -----------------------------------------------------------

Workbook::BoundSheet::BoundSheet()
{
    code = kCode;
    BoundSheet::DataSize();
}

std::uint32_t Workbook::BoundSheet::DataSize()
{
    SetDataSize(6 + name.DataSize());
    return dataSize;
}

std::uint32_t Workbook::BoundSheet::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, position, 0);
    ReadLE(data, visibility, 4);
    ReadLE(data, sheetType, 5);
    if (data.size() <= 6 || name.Read(data.data() + 6, data.size() - 6) == 0)
        name = CountedText8(std::string());
    return consumed;
}

std::uint32_t Workbook::BoundSheet::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, position, 0);
    WriteLE(data, visibility, 4);
    WriteLE(data, sheetType, 5);
    name.Write(data.data() + 6);
    return Record::Write(out);
}

// --- EXTSST ---------------------------------------------------------------

Workbook::ExtSST::ExtSST()
{
    code = kCode;
    ExtSST::DataSize();
}

std::uint32_t Workbook::ExtSST::DataSize()
{
    // Two bytes for the bucket count, then 8 per bucket: a 4-byte position and two 2-byte fields.
    SetDataSize(std::uint32_t(2 + 8 * streamPositions.size()));
    return dataSize;
}

std::uint32_t Workbook::ExtSST::Read(const std::uint8_t* source, std::size_t left)
{
    const std::uint32_t consumed = Record::Read(source, left);
    if (consumed == 0)
        return 0;
    ReadLE(data, stringsPerBucket, 0);
    // The bucket count comes from the data size: 26 bytes give 3 buckets.
    const std::size_t buckets = dataSize >= 2 ? (dataSize - 2) / 8 : 0;
    streamPositions.resize(buckets);
    pieceOffsets.resize(buckets);
    reserved.resize(buckets);
    for (std::size_t i = 0; i < buckets; ++i) {
        ReadLE(data, streamPositions[i], 2 + 8 * i);
        ReadLE(data, pieceOffsets[i], 6 + 8 * i);
        ReadLE(data, reserved[i], 8 + 8 * i);
    }
    return consumed;
}

std::uint32_t Workbook::ExtSST::Write(std::uint8_t* out)
{
    PrepareData();
    WriteLE(data, stringsPerBucket, 0);
    for (std::size_t i = 0; i < streamPositions.size(); ++i) {
        WriteLE(data, streamPositions[i], 2 + 8 * i);
        // streamPositions sets the bucket count; shorter pieceOffsets or reserved vectors write
        // zeros.
        WriteLE(data, i < pieceOffsets.size() ? pieceOffsets[i] : std::uint16_t(0), 6 + 8 * i);
        WriteLE(data, i < reserved.size() ? reserved[i] : std::uint16_t(0), 8 + 8 * i);
    }
    return Record::Write(out);
}

// --- the group ------------------------------------------------------------

Workbook::Workbook()
{
    bof.SetDefaults(BOF::kGlobals);
}

template <class F>
void Workbook::ForEachHeadRecord(F&& f)
{
    f(bof);
    f(window1);
    for (auto& r : fonts)
        f(r);
    for (auto& r : xfs)
        f(r);
    for (auto& r : styles)
        f(r);
    for (auto& r : boundSheets)
        f(r);
}

// extSST is left out of both the size and Write.
std::uint32_t Workbook::RecordSize()
{
    std::uint32_t size = 0;
    ForEachHeadRecord([&](Record& r) { size += r.RecordSize(); });
    return size + sst.RecordSize() + eof.RecordSize();
}

// With an SST of 2 pieces there are 4: piece 0 is the head records, 1 and 2 the SST pieces, 3 the
// EOF.
std::uint32_t Workbook::PieceSize(std::size_t i)
{
    if (i == 0) {
        std::uint32_t size = 0;
        ForEachHeadRecord([&](Record& r) { size += r.RecordSize(); });
        return size;
    }
    if (i <= sst.PieceCount())
        return sst.PieceSize(i - 1);
    return eof.RecordSize();
}

std::uint32_t Workbook::WritePiece(std::size_t i, std::uint8_t* out)
{
    if (i == 0) {
        std::uint32_t at = 0;
        ForEachHeadRecord([&](Record& r) { at += r.Write(out + at); });
        return at;
    }
    if (i <= sst.PieceCount())
        return sst.WritePiece(i - 1, out);
    return eof.Write(out);
}

std::uint32_t Workbook::Write(std::uint8_t* out)
{
    // DataSize runs first so PieceCount and each SST piece match the current strings.
    sst.DataSize();
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < PieceCount(); ++i)
        at += WritePiece(i, out + at);
    return at;
}

} // namespace YExcel
