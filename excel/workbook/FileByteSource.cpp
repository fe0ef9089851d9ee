/*
 * Adapts a POSIX file descriptor to ByteSource: Open maps the mode to open() flags and accepts
 * only regular files, and the destructor closes the descriptor. Reads and writes use pread and
 * pwrite at explicit offsets, so no file position is shared, and they loop until every byte is
 * moved.
 */
#include "excel/workbook/FileByteSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace YExcel {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::filesystem::path& path, Mode mode)
{
    // O_CLOEXEC keeps the descriptor out of programs started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Every mode except Read opens for writing, so only Read yields a read-only source.
    return std::unique_ptr<FileByteSource>(new FileByteSource(fd, mode != Mode::Read));
}

FileByteSource::~FileByteSource()
{
    ::close(fd_);
}

std::uint64_t FileByteSource::Size() const
{
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

bool FileByteSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd_, out, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A zero from pread means the end of the file came before n bytes; bytes already copied
        // stay in out.
        if (got <= 0)
            return false;
        out += got;
        offset += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

bool FileByteSource::WriteAt(std::uint64_t offset, const std::uint8_t* in, std::size_t n)
{
    if (!writable_)
        return false;
    while (n > 0) {
        const ssize_t put = ::pwrite(fd_, in, n, off_t(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        in += put;
        offset += std::uint64_t(put);
        n -= std::size_t(put);
    }
    return true;
}

bool FileByteSource::Truncate(std::uint64_t size)
{
    return writable_ && ::ftruncate(fd_, off_t(size)) == 0;
}

bool FileByteSource::Sync()
{
    // fsync is retried for as long as it is interrupted by a signal.
    while (::fsync(fd_) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace YExcel
