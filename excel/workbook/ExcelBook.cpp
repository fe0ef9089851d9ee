/*
 * Holds a workbook as parsed globals and worksheets over a compound storage, keeping three
 * parallel lists in step: the globals' bound-sheet records, worksheets_, and the ExcelSheet
 * handles in sheets_, each of which stores its own index. Load opens the storage and parses its
 * Workbook stream. Save rewrites that stream, producing it piece by piece through a callback that
 * the storage pulls from. SaveAs saves into a temporary storage beside the target, syncs it, then
 * renames it over the target. Failures store a message through Fail and return false.
 */
#include "excel/workbook/ExcelBook.h"

#include "excel/workbook/Latin1.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace YExcel {

namespace {
bool SameSheetName(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    // Only ASCII letters fold, so "sheet1" matches "SHEET1" while other characters must match
    // exactly.
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}
} // namespace

std::size_t ExcelBook::CellTextLength(const char16_t* text, std::size_t length)
{
    if (length <= kMaxCellText)
        return length;
    // When the cut would fall just after a high surrogate, one more unit is dropped so that no
    // half pair is kept.
    const bool splitsPair = text[kMaxCellText - 1] >= 0xD800 && text[kMaxCellText - 1] <= 0xDBFF;
    return splitsPair ? kMaxCellText - 1 : kMaxCellText;
}

ExcelBook::ExcelBook() = default;

ExcelBook::~ExcelBook()
{
    storage_.Close();
}

bool ExcelBook::Fail(std::string reason)
{
    error_ = std::move(reason);
    return false;
}

void ExcelBook::Reset()
{
    globals_ = Workbook();
    worksheets_.clear();
    sheets_.clear();
    pool_.Clear();
}

void ExcelBook::New(int sheets)
{
    globals_ = Workbook();
    // A new workbook starts with 4 fonts, 21 XF records, 6 styles and one bound sheet with its
    // worksheet, all default-constructed.
    globals_.fonts.assign(4, Workbook::Font());
    globals_.xfs.assign(21, Workbook::XF());
    globals_.styles.assign(6, Workbook::Style());
    globals_.boundSheets.assign(1, Workbook::BoundSheet());
    worksheets_.clear();
    worksheets_.emplace_back();
    pool_.Clear();
    RebuildSheets();
    // Extra sheets get generated names; any count below 2 still leaves exactly one sheet.
    for (int i = 1; i < sheets; ++i)
        AddWorksheet(-1);
}

std::u16string ExcelBook::SheetName(int index) const
{
    if (index < 0 || std::size_t(index) >= globals_.boundSheets.size())
        return {};
    return globals_.boundSheets[std::size_t(index)].name.Text();
}

bool ExcelBook::NameTaken(const std::u16string& name, int except) const
{
    for (std::size_t i = 0; i < globals_.boundSheets.size(); ++i) {
        // Skipping except lets a sheet keep its own name, for example with only its case changed.
        if (int(i) != except && SameSheetName(globals_.boundSheets[i].name.Text(), name))
            return true;
    }
    return false;
}

ExcelSheet* ExcelBook::AddWorksheet(const std::string& name, int index)
{
    const int count = int(sheets_.size());
    // Index -1 and index == count both append. The length limit applies to the Latin-1 bytes.
    if (index < -1 || index > count || name.empty() || name.size() > kMaxSheetName)
        return nullptr;
    // The name is widened so that narrow and wide names compare in one form.
    if (NameTaken(WidenLatin1(name), -1))
        return nullptr;
    const std::size_t at = index == -1 ? std::size_t(count) : std::size_t(index);
    Workbook::BoundSheet bound;
    bound.name.SetNarrow(name);
    globals_.boundSheets.insert(globals_.boundSheets.begin() + std::ptrdiff_t(at), bound);
    Worksheet sheet;
    // An added sheet starts unselected, so the selection among existing sheets is unchanged.
    sheet.window2.options &= std::uint16_t(~Worksheet::Window2::kSelected);
    worksheets_.insert(worksheets_.begin() + std::ptrdiff_t(at), std::move(sheet));
    sheets_.insert(sheets_.begin() + std::ptrdiff_t(at), std::make_unique<ExcelSheet>(this, int(at)));
    // Handles after the insertion point move up one place, and their stored index must follow.
    for (std::size_t i = at + 1; i < sheets_.size(); ++i)
        sheets_[i]->index_ = int(i);
    return sheets_[at].get();
}

ExcelSheet* ExcelBook::AddWorksheet(int index)
{
    const int count = int(sheets_.size());
    if (index < -1 || index > count)
        return nullptr;
    // At most count names can be taken, so this ends.
    for (int n = count + 1; n <= 2 * count + 2; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "Sheet%d", n);
        if (ExcelSheet* sheet = AddWorksheet(name, index))
            return sheet;
    }
    return nullptr;
}

ExcelSheet* ExcelBook::GetWorksheet(int index)
{
    if (index < 0 || std::size_t(index) >= sheets_.size())
        return nullptr;
    return sheets_[std::size_t(index)].get();
}

bool ExcelBook::RenameWorksheet(int index, const std::u16string& name)
{
    if (index < 0 || std::size_t(index) >= sheets_.size() || name.empty() || name.size() > kMaxSheetName)
        return false;
    if (NameTaken(name, index))
        return false;
    // The new name is stored wide even when it is plain Latin-1.
    globals_.boundSheets[std::size_t(index)].name.SetWide(name);
    return true;
}

// --- files ----------------------------------------------------------------

bool ExcelBook::Load(const std::filesystem::path& path)
{
    storage_.Close();
    error_.clear();
    if (!storage_.Open(path, SectorFile::kRead))
        return Fail(storage_.LastError());
    return LoadStorage();
}

bool ExcelBook::Load(std::unique_ptr<ByteSource> source)
{
    storage_.Close();
    error_.clear();
    if (!storage_.Open(std::move(source)))
        return Fail(storage_.LastError());
    return LoadStorage();
}

bool ExcelBook::LoadStorage()
{
    // The workbook is cleared before parsing and cleared again if parsing fails, so no partial
    // workbook is left.
    Reset();
    std::vector<std::uint8_t> stream;
    const int read = storage_.ReadStream(u"\\Workbook", stream);
    bool ok = false;
    if (read == CompoundStorage::kNotFound)
        Fail("the file has no Workbook stream");
    else if (read != CompoundStorage::kOk)
        Fail(storage_.LastError());
    else if (stream.empty())
        Fail("the Workbook stream is empty");
    else if (ParseWorkbookStream(stream.data(), stream.size()) < 0)
        Reset();
    else
        ok = true;
    // Any failure also closes the storage, so a later Save reports that no file is attached.
    if (!ok) {
        storage_.Close();
        return false;
    }
    RebuildSheets();
    return true;
}

bool ExcelBook::Save()
{
    if (!storage_.IsOpen())
        return Fail("no file is attached");
    if (!storage_.ReopenForWriting())
        return Fail(storage_.LastError());
    // Sheet contents and stream positions are brought up to date before any size is taken, so the
    // sizes and the stream agree.
    SyncWorksheets();
    UpdateStreamPositions();
    std::uint64_t size = globals_.RecordSize();
    for (auto& sheet : worksheets_)
        size += sheet.RecordSize();
    // The stream length is passed to WriteStream as 32 bits.
    if (size > 0xFFFFFFFFull)
        return Fail("the workbook is too large");
    // Made a piece at a time as the file takes it (the globals' first
    // records, each piece of the shared strings, each row block of each
    // sheet): only one piece is ever held, never a whole sheet or table,
    // and the one buffer is reused for all of them.
    std::vector<std::uint8_t> part;
    std::size_t partAt = 0;
    // Group runs from 0 up to the number of sheets; once it passes that count, the pieces are used
    // up.
    std::size_t group = 0; // 0 the globals, then each sheet
    std::size_t piece = 0;
    const auto next = [&]() {
        for (;;) {
            if (group > worksheets_.size())
                return false;
            const std::size_t count = group == 0 ? globals_.PieceCount() : worksheets_[group - 1].PieceCount();
            // A group with no pieces moves straight on to the next group.
            if (piece == count) {
                ++group;
                piece = 0;
                continue;
            }
            if (group == 0) {
                part.resize(globals_.PieceSize(piece));
                // The buffer is sized to PieceSize first, then shrunk to the bytes actually
                // written.
                part.resize(globals_.WritePiece(piece, part.data()));
            } else {
                Worksheet& sheet = worksheets_[group - 1];
                part.resize(sheet.PieceSize(piece));
                part.resize(sheet.WritePiece(piece, part.data()));
            }
            ++piece;
            partAt = 0;
            return true;
        }
    };
    const auto fill = [&](std::uint8_t* dst, std::size_t n) {
        while (n > 0) {
            if (partAt == part.size()) {
                // Returning false tells WriteStream that the pieces ran out before n bytes were
                // supplied.
                if (!next())
                    return false;
                // A piece that comes out empty just leads on to the next one.
                continue;
            }
            const std::size_t take = std::min(n, part.size() - partAt);
            std::memcpy(dst, part.data() + partAt, take);
            partAt += take;
            dst += take;
            n -= take;
        }
        return true;
    };
    // WriteStream pulls the stream's bytes through fill, asking for no more than size in total.
    const int written = storage_.WriteStream(u"\\Workbook", std::uint32_t(size), fill);
    if (written == CompoundStorage::kNotFound)
        return Fail("the file has no Workbook stream");
    if (written != CompoundStorage::kOk)
        return Fail(storage_.LastError());
    return true;
}

bool ExcelBook::SaveAs(const std::filesystem::path& path)
{
    storage_.Close();
    error_.clear();
    // The counter is shared by every book in the process, so concurrent saves from the same
    // process get distinct names.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::path temporary;
    bool created = false;
    // Up to 16 names are tried, each built from the process id, the counter and the low 24 bits of
    // a clock tick. The leading dot keeps the file hidden in the target's folder.
    for (int attempt = 0; attempt < 16 && !created; ++attempt) {
        const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.tmp", long(::getpid()), counter++,
                      static_cast<unsigned long long>(tick) & 0xFFFFFF);
        temporary = folder / ("." + path.filename().string() + suffix);
        created = storage_.Create(temporary, true);
    }
    if (!created)
        return Fail(storage_.LastError());
    // The empty Workbook stream is created first so that Save's WriteStream finds it.
    bool ok = storage_.MakeStream(u"Workbook") == CompoundStorage::kOk;
    if (!ok)
        Fail(storage_.LastError());
    ok = ok && Save();
    // On the disk before it takes the older file's name: a disk that refuses
    // the bytes only now, or a crash after the rename, would otherwise leave
    // a short file where the older one was.
    if (ok && !storage_.File().Sync())
        ok = Fail("the new file could not be written to the disk: " + std::string(std::strerror(errno)));
    std::error_code failed;
    if (ok) {
        // The temporary file sits in the same folder as the target, so the rename stays on one
        // filesystem.
        std::filesystem::rename(temporary, path, failed);
        if (failed)
            ok = Fail("cannot rename the new file over " + path.string());
    }
    if (ok) {
        // The new name must survive a crash too; the file is in place
        // whatever this answers.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    if (!ok) {
        storage_.Close();
        std::error_code ignored;
        // On any failure the temporary file is removed and the target is left untouched.
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    // The storage now names the target, so a later Save writes to that name.
    storage_.File().SetPath(path);
    return true;
}

} // namespace YExcel
