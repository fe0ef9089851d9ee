#pragma once
// A file opened through its descriptor.
#include "excel/workbook/ByteSource.h"

#include <filesystem>
#include <memory>

namespace YExcel {

class FileByteSource : public ByteSource {
public:
    enum class Mode { Read, ReadWrite, CreateTruncate, CreateExclusive };

    // Null when the file cannot be opened in that mode. A created file gets
    // the mode any new file gets (0666 under the umask).
    static std::unique_ptr<FileByteSource> Open(const std::filesystem::path& path, Mode mode);
    ~FileByteSource() override;

    std::uint64_t Size() const override;
    bool Writable() const override { return writable_; }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override;
    bool WriteAt(std::uint64_t offset, const std::uint8_t* in, std::size_t n) override;
    bool Truncate(std::uint64_t size) override;
    bool Sync() override;

private:
    FileByteSource(int fd, bool writable) : fd_(fd), writable_(writable) {}
    int fd_;
    bool writable_;
};

} // namespace YExcel
